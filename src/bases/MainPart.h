#pragma once

#include "bases/PartSTDFunctions.h"
#include "core/Array.h"

// The interface of an application mode: the Application calls a mode only through it, for
// loading, the per-frame update and drawing, MIDI values, keys, mouse and screen shots. Every
// default logs "MainPart - function not implemented" and does nothing else.
class MainPart : public PartSTDFunctions {
public:
    // The Renderer is not kept here: each mode keeps its own.
    explicit MainPart(Renderer* renderer);

    void render(Object* caller, int passFlags) override;
    void update(double seconds) override;

    virtual void screenShot();
    // key: a Windows virtual-key code; released: 0 pressed, 1 released.
    virtual void onKey(int key, int released);
    virtual void setController(int index, float value);
    virtual void setLastKey(int key);
    virtual void setKey(int index, int velocity);
    // Position in units of the client size.
    virtual void onMouseMove(float x, float y);
    virtual void onLeftButton(int up);
    virtual void onMiddleButton(int up);
    virtual void onRightButton(int up);
    virtual void setGlow(bool on);
    virtual void init();
    virtual void preload();

    // Every mode constructor registers itself as the current mode; effects, filters and layers
    // re-render the scene through it.
    void setCurrent();
    static MainPart* getCurrent();
};

// The mode most recently constructed; null before the first one.
extern MainPart* currentMode;

// The float parameters that MIDI controllers and the show's script write and that parts and
// layers read through their owner. Writing grows the array; new slots hold 0, and reading
// beyond what was written gives 0.
class ControllerParameters : public Object {
public:
    // Indices at or above this are refused: they come from scripts, and a huge one would
    // allocate without bound. MIDI uses 0 to 254.
    static constexpr int maximumIndex = 4096;

    void set(int index, float value);
    float get(int index) const;
    int getCount() const { return values.getCount(); }

private:
    Array<float> values;
};

extern ControllerParameters controllerParameters;
