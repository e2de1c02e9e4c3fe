#pragma once

#include "bases/PartSTD.h"
#include "core/Ref.h"

class Mesh;
class RenderTarget;

// A coarse, jittering copy of the scene added over the picture: the scene drawn again at 64 x 64
// is added on a grid of 64 thin rows whose vertices sample it with a fresh random horizontal
// offset every frame, so the copy shivers like a bad video signal. Its brightness is the eased
// amount. The offsets come from the program's shared random generator, which render-out seeds,
// so rendered frames stay reproducible.
class GridMeshLayer : public PartSTD {
public:
    static constexpr int gridColumns = 2;
    static constexpr int gridRows = 64;
    static constexpr int targetSize = 64;
    // The largest offset, in texture widths.
    static constexpr float jitterRange = 0.078125f;

    explicit GridMeshLayer(PartSTDFunctions* owner);
    ~GridMeshLayer() override;

    // Eases on every call; while active in the normal frame re-renders the scene (pass 16) and
    // adds the jittered copy.
    void render(Object* caller, int passFlags) override;
    void update(double seconds) override;
    virtual void setActive(bool on) { active = on; }

    // The grid and the 64 x 64 scene target; time and amounts back to 0.
    void init();
    // Active from 1e-7 on, inactive below it.
    void setAmount(float value);

    bool isActive() const { return active; }
    double getTime() const { return time; }
    float getTargetAmount() const { return targetAmount; }
    float getCurrentAmount() const { return currentAmount; }
    Mesh* getGrid() const { return grid.get(); }
    RenderTarget* getSceneTarget() const { return sceneTarget.get(); }

private:
    Ref<Mesh> grid;
    Ref<RenderTarget> sceneTarget;
    float z = 50;
    int columns = gridColumns;
    int rows = gridRows;
    float halfWidth = 0.5f;
    float halfHeight = 0.5f;
    float textureScale = 1;
    double time = 0;
    bool active = false;
    float targetAmount = 0;
    float currentAmount = 0;
};
