#pragma once

#include <cstdint>

#include "bases/PartSTD.h"
#include "core/Array.h"
#include "core/Ref.h"

class Mesh;
class Texture;

// Darkens the picture through a computed cloud pattern: a grey texture whose alpha holds the
// pattern is multiplied onto the screen five times, scaled and gently tilting, and an alpha
// test driven by the eased amount picks which parts of the pattern darken: below 0.5 the
// texels of low alpha (the centre), from 0.5 on those above a rising threshold (the edges).
class AlphaMapLayer : public PartSTD {
public:
    static constexpr int patternSize = 512;

    explicit AlphaMapLayer(PartSTDFunctions* owner);
    ~AlphaMapLayer() override;

    // Eases on every call; draws while active in the normal frame.
    void render(Object* caller, int passFlags) override;
    // While active the time, and with it the tilt, moves on.
    void update(double seconds) override;
    virtual void setActive(bool on) { active = on; }

    // The quad, the pattern and its texture; time and amounts back to 0.
    void init();
    // Writes the pattern into the texture's level (grey 0.55, alpha the value) and uploads it.
    // The argument is not used.
    void fillTexture(int ignored);
    // Active from 1e-7 on, inactive below it.
    void setAmount(float value);

    bool isActive() const { return active; }
    double getTime() const { return time; }
    float getTargetAmount() const { return targetAmount; }
    float getCurrentAmount() const { return currentAmount; }
    Texture* getTexture() const { return texture.get(); }
    const Array<int32_t>& getValues() const { return values; }
    Mesh* getQuad() const { return quad.get(); }

private:
    Ref<Mesh> quad;
    Ref<Texture> texture;
    double time = 0;
    bool active = false;
    float targetAmount = 0;
    float currentAmount = 0;
    int32_t width = patternSize;
    int32_t height = patternSize;
    Array<int32_t> values;
};

// The cloud pattern's value at row r and column c of a width x height pattern, 0 to 65535:
// the cloud term times the distance from the centre.
int32_t cloudPatternValue(int r, int c, int width, int height);

// The alpha test of the amount c: below 0.5 the reference c x 127.5 with LESSEQUAL, from 0.5 on
// (c - 0.5) x 255 with GREATER (references truncated).
struct CloudAlphaTest {
    int reference;
    int function;
};
CloudAlphaTest cloudAlphaTest(float amount);
