#pragma once

#include "core/Matrix.h"
#include "core/Object.h"
#include "core/Projection.h"
#include "core/Ref.h"

class Color;
class Mesh;
class Renderer;
class RenderTarget;

// The glow: once per frame, after its owner has drawn the picture, the current mode draws the
// scene again (pass 4) into a small texture, which is blurred horizontally and then vertically
// with four taps summed through four texture stages, and the result is added over the picture.
// Targets it is not handed are made at 128 x 128. Draws only when the pass has the bit of the
// normal frame, so the re-render it asks for never reaches it.
class ScreenFilter1 : public Object {
public:
    explicit ScreenFilter1(Renderer* renderer);
    ~ScreenFilter1() override;

    virtual void render(Object* caller, int passFlags);
    virtual void update(double seconds);

    // Shared targets, taken before init; any of them may be empty (init then makes it).
    void setTargets(Ref<RenderTarget> a, Ref<RenderTarget> b, Ref<RenderTarget> scene);
    // The int is ignored: the filter always uses four taps. width is the spread of the taps
    // in texture units, of which a third is used.
    void init(int ignored, float width);
    void setIntensity(float value) { intensity = value; }

    float getIntensity() const { return intensity; }
    float getWidth() const { return width; }
    RenderTarget* getTargetA() const { return targetA.get(); }
    RenderTarget* getTargetB() const { return targetB.get(); }
    RenderTarget* getSceneTarget() const { return sceneTarget.get(); }

private:
    Ref<Mesh> quad;
    Ref<RenderTarget> targetA;
    Ref<RenderTarget> targetB;
    Ref<RenderTarget> sceneTarget;
    Renderer* renderer;
    int halfTaps = 2;
    float width = 0;
    float intensity = 0.2f;
};

// The frame the four screen filters share.
namespace screenFilter {

// The size of the targets a filter makes for itself when none was handed in.
constexpr int targetSize = 128;

// The quad that covers the whole target under the screen-space set-up: four vertices at
// z 0 with half extent 0.5 (vertex 0 top left), one colour, two faces, and the given number of
// texture channels, each with the unit square's coordinates ((0, 0) at the top left). Its
// display is built static.
Ref<Mesh> makeQuad(Renderer* renderer, int channels);
// Corner coordinates of one channel, for vertices 0 to 3.
void setCoordinates(Mesh& quad, int channel, float u0, float v0, float u1, float v1, float u2, float v2, float u3,
                    float v3);
// The unit square's coordinates on one channel.
void setUnitCoordinates(Mesh& quad, int channel);
// Vertices back to the screen quad's, channel 0 back to the unit square.
void resetQuad(Mesh& quad);
// The quad's colour, limited to 0..1: the vertex colour word holds no more, and a value
// outside would spill into the neighbouring channels.
void setColor(Mesh& quad, const Color& colour);
// Rebuilds the display from the changed coordinates or colour and draws it.
void draw(Mesh& quad, Renderer* renderer);

// The camera and projection a filter replaces while it draws.
struct KeptView {
    Matrix camera;
    Projection projection;
};
// Object transform 0 and the camera become the identity, the projection the orthographic
// one from -1 to 1, near 1, far 1000, without aspect correction.
KeptView setScreenSpace(Renderer* renderer);
// Stage 0 addressing WRAP, the kept projection, z-write on, z compare LESSEQUAL, alpha
// blending off, depth-sorted drawing and the kept camera.
void restore(Renderer* renderer, const KeptView& kept);
// Makes each target that is still empty at size x size.
void createMissing(Renderer* renderer, Ref<RenderTarget>& target, int size);
// The four-stage tap set-up: every stage adds its texel times the current alpha
// (MODULATEALPHA_ADDCOLOR of CURRENT and TEXTURE), keeps the current alpha, and addresses BORDER.
void setTapStages(Renderer* renderer);
// The texture on stages 0 to 3.
void bindTapStages(Renderer* renderer, RenderTarget* texture);

} // namespace screenFilter
