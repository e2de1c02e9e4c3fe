#pragma once

#include "core/Color.h"
#include "effects/Effect.h"

// The fog switch: draws nothing; each time it is rendered it sets the Renderer's linear vertex
// fog from its colour and range, or switches the fog off while disabled. Every frame and every
// re-render starts from the default states, so owners render it before the fogged geometry of
// each pass. On a device without vertex fog it leaves the fog states alone.
class Effect20 : public Effect {
public:
    explicit Effect20(Renderer* renderer);

    // Time 0, colour (0.3, 0.5, 0.6, 1), fog from 2000 to 3000 world units.
    void init();
    void setFogColor(const Color& colour) { fogColor = colour; }
    // Passed to the device as given, also with start beyond end.
    void setFogRange(float start, float end);
    Color getFogColor() const { return fogColor; }
    float getFogStart() const { return fogStart; }
    float getFogEnd() const { return fogEnd; }

    // In every pass; the screen-filter pass gets black fog (alpha 0), so that a filter's
    // texture fades to black in the distance.
    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

private:
    Color fogColor{0, 0, 0, 1};
    float fogStart = 0;
    float fogEnd = 0;
};
