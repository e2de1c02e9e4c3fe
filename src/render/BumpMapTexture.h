#pragma once

#include <cstdint>

#include "render/Texture.h"

// A du/dv map for bump environment mapping: each pixel holds an offset that the device adds
// to the texture coordinates of the next stage, which carries an environment texture. On a
// device without bump environment mapping it is a grey picture that darkens what is below.
class BumpMapTexture : public Texture {
public:
    explicit BumpMapTexture(Renderer* renderer);

    void bindToStage(int stage) override;
    void unbindFromStage(int stage) override;
    void updateStage(int stage) override;

    void create(int width, int height, bool mipmap);
    // Turns every level's height picture into du/dv offsets, then uploads.
    void buildBumpMap();
    void buildLevel(int level);
    // Element 0-3: m00, m01, m10, m11; the next bind sends it.
    void setBumpMatrixElement(int index, float value);
    float getBumpMatrixElement(int index) const { return index >= 0 && index < 4 ? bumpMatrix[index] : 0.0f; }
    bool isBumpSupported() const { return bumpSupported; }

    // The bump texture on the stage, the environment texture on the next, which modulates it
    // with the result so far.
    static void setStages(Renderer* renderer, int stage, BaseTexture* bump, BaseTexture* environment);

private:
    void setCoordinates(int stage);

    bool bumpSupported = false;
    int32_t savedColorOp = 0;
    int32_t savedColorArg1 = 0;
    int32_t savedColorArg2 = 0;
    float bumpMatrix[4] = {1, 0, 0, 1};
    bool sphereMapped = false;
};
