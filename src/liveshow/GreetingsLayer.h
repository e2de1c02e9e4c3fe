#pragma once

#include <cstdint>

#include "bases/PartSTD.h"
#include "core/Ref.h"

class Effect13;

// The greetings of the live show: pages of greeted names that the performer steps through with
// a key. On every page step the new page's names arrive large and trembling and settle into
// place while the previous page's names shrink and scatter. Two text printers swap the roles
// of the arriving and the leaving names on every step. It has no amount and draws in whatever
// pass it is called in.
class GreetingsLayer : public PartSTD {
public:
    static constexpr int pageKeySlot = 24;
    static constexpr int pageCountInTable = 12;
    static constexpr int copiesPerName = 7;

    explicit GreetingsLayer(PartSTDFunctions* owner);
    ~GreetingsLayer() override;

    void render(Object* caller, int passFlags) override;
    // While active: the time and both printers move on; the step is kept for the next render.
    void update(double seconds) override;
    virtual void setActive(bool on) { active = on; }

    // The two printers (fonts of variants 1 and 2) and page 0 with both phases at 0.
    void init();

    bool isActive() const { return active; }
    double getTime() const { return time; }
    int getPage() const { return page; }
    int getPageCount() const { return pageCount; }
    float getIncomingPhase() const { return incomingPhase; }
    float getOutgoingPhase() const { return outgoingPhase; }
    Effect13* getPrinterA() const { return printerA.get(); }
    Effect13* getPrinterB() const { return printerB.get(); }

private:
    double time = 0;
    bool active = false;
    Ref<Effect13> printerA;
    Ref<Effect13> printerB;
    bool stepLatch = false;
    int32_t page = 0;
    float incomingPhase = 0;
    float outgoingPhase = 0;
    float lastStep = 0;
    int32_t pageCount = 0;
};

// The names arriving on a page (one to three); the names leaving it are the previous page's
// (none for page 0).
struct GreetingsPage {
    int count;
    const char* names[3];
};
extern const GreetingsPage greetingsPages[GreetingsLayer::pageCountInTable];

// The character height of the arriving names at a phase (0 to 255), for a longest name of
// length longest: five times the final 0.4 / longest at phase 0, just over it at 255.
float greetingsIncomingSize(float phase, int longest);
// The leaving names' height at a phase (0 to 140): the final size shrinking towards 0.
float greetingsOutgoingSize(float phase, int longest);
