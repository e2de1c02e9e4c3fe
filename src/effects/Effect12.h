#pragma once

#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/String.h"
#include "effects/Effect.h"

class CubeTexture;
class MeshContainer;

// A kaleidoscope of a scene object: the object tumbles and drifts inside a slowly turning
// frame and is drawn eight times, mirrored into the frame's eight octants, each copy cut to
// its octant by three clip planes (neighbouring copies overlap by 0.03 frame units). It is
// drawn with a cube texture of the picture "TRONIC" in stage 0. The object "colorama" (in any
// letter case) is drawn lit and three times larger, every other object unlit.
class Effect12 : public Effect {
public:
    explicit Effect12(Renderer* renderer);
    ~Effect12() override;

    // Loads the scene and the cube texture and switches the scene's lights off; time 0.
    void init(const String& objectName);

    // Passes 1, 4, 8 and 16.
    void render(Object* caller, int pass) override;
    // Turns the frame and moves the object for the new time.
    void advanceTime(double seconds) override;

    const Matrix& getFrame() const { return frame; }
    const Matrix& getPlacement() const { return placement; }
    const String& getName() const { return name; }
    MeshContainer* getScene() const { return scene.get(); }
    CubeTexture* getCube() const { return cube.get(); }

private:
    void place();
    bool isColorama() const;

    Ref<CubeTexture> cube;
    Ref<MeshContainer> scene;
    Matrix frame;
    Matrix placement;
    String name;
};
