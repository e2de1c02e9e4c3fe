#pragma once

#include "liveshow/TapScreenFilter.h"

// The radial blur: the scene is drawn again into a texture, smeared towards the centre of the
// screen in eight passes of four zoomed taps, bouncing between two textures, and the result is
// added over the picture. The second target and the scene target may be the same texture:
// the scene is read by the first pass only. A third of init's width is the inset step of the
// taps (tap i shows the texture inset by i x width / 4 on every side).
class ScreenFilter4 : public TapScreenFilter {
public:
    static constexpr int passCount = 8;

    explicit ScreenFilter4(Renderer* renderer);
    ~ScreenFilter4() override;

    void render(Object* caller, int passFlags) override;
};
