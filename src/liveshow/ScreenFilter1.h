#pragma once

#include "liveshow/TapScreenFilter.h"

// The glow: once per frame, after its owner has drawn the picture, the current mode draws the
// scene again (pass 4) into a small texture, which is blurred horizontally and then vertically
// with four taps summed through four texture stages, and the result is added over the picture.
// width is the spread of the taps in texture units, of which a third is used.
class ScreenFilter1 : public TapScreenFilter {
public:
    explicit ScreenFilter1(Renderer* renderer);
    ~ScreenFilter1() override;

    void render(Object* caller, int passFlags) override;
};
