#pragma once

#include <functional>

#include "bases/MainPart.h"
#include "core/Ref.h"
#include "modes/live/LiveRules.h"

class FadeGlowLayer;
class PartSTD;
class Renderer;
class ScreenFilter1;

// Mode 1, the live show: played from a MIDI keyboard and controllers, or replayed from their
// recording. Twelve key slots choose which of the twelve scene parts (PartSTD1 to PartSTD12)
// is shown; controllers 10 to 17 drive the overlay layers drawn over it; slot 5 arms an end
// screen, slot 23 shows the greetings, and with waitForFader the screen stays black until
// controller 13 is first raised. The parts and layers read the keys and controllers through
// this mode, their owner.
class LivePart : public MainPart {
public:
    static constexpr int keyCount = 50;
    using Layer = LiveRules::Layer;

    explicit LivePart(Renderer* renderer);
    // Releases the glow filter, the layers and the parts, in reverse order.
    ~LivePart() override;
    LivePart(const LivePart&) = delete;
    LivePart& operator=(const LivePart&) = delete;

    // One pass of the frame: the rules of the keys and controllers, then the selected part (or
    // a black clear), the layers and, in the normal frame while slot 23 is held, the greetings.
    void render(Object* caller, int passFlags) override;
    // Every part, shown or not, then every layer.
    void update(double seconds) override;

    int getLastKey() override { return lastKey; }
    // 0 outside the 50 slots.
    int getKey(int index) override;
    // 0 for a controller that has not arrived yet.
    float getController(int index) override;
    // Nothing in mode 1 sets it: it stays 0.
    float getFloatValue() override { return floatValue; }
    Renderer* getRenderer() override { return renderer; }

    // The picture of the current target, 512 x 512, as "screenShot" in the program folder at JPEG
    // quality 25.
    void screenShot() override;
    // Window keys and the mouse do nothing in mode 1.
    void onKey(int key, int released) override;
    void setController(int index, float value) override;
    void setLastKey(int key) override { lastKey = key; }
    // Ignored outside the 50 slots.
    void setKey(int index, int velocity) override;
    void onMouseMove(float x, float y) override;
    void onLeftButton(int up) override;
    void onMiddleButton(int up) override;
    void onRightButton(int up) override;
    // Off releases the glow filter for good. The filter, or nothing, goes to the parts that
    // take it (PartSTD2 to PartSTD8 and PartSTD12).
    void setGlow(bool on) override;
    // The loading screen, the twelve parts, the eleven layers (each made active), the glow
    // filter; part 0 selected; waitForFader from the configuration.
    void init() override;
    // Every part and layer warmed up under the loading screen, then a black frame.
    void preload() override;

    // Part index 0 to 11 (0 is PartSTD1); empty where that class is not part of the program.
    PartSTD* getPart(int index) const;
    PartSTD* getLayer(Layer layer) const;
    ScreenFilter1* getGlowFilter() const { return glowFilter.get(); }
    bool isGlowOn() const { return glowOn; }
    const LiveRules& getRules() const { return rules; }
    int getCurrentPart() const { return rules.getCurrentPart(); }

private:
    // A part with the operations its class has besides the common ones.
    struct PartSlot {
        Ref<PartSTD> part;
        std::function<void()> warmUp;
        // Only in the parts that take the glow filter.
        std::function<void(Ref<ScreenFilter1>)> setGlowFilter;
    };
    // A layer with its amount setter (none for the greetings).
    struct LayerSlot {
        Ref<PartSTD> layer;
        std::function<void()> warmUp;
        std::function<void(float)> setAmount;
    };
    template <class T, class... Arguments>
    void makePart(int index, Arguments... arguments);
    template <class T, class... Arguments>
    void makeLayer(Layer layer, Arguments... arguments);
    bool fadeGlowActive() const;
    void clearToBlack();

    Renderer* renderer;
    int lastKey = 0;
    int keys[keyCount] = {};
    bool glowOn = false;
    PartSlot parts[LiveRules::partCount];
    LayerSlot layers[LiveRules::layerCount];
    // The pixel-fade layer as its own class: whether it is active decides what pass 1 draws.
    FadeGlowLayer* fadeGlow = nullptr;
    Ref<ScreenFilter1> glowFilter;
    float floatValue = 0.0f;
    LiveRules rules;
};
