#pragma once

#include "core/Matrix.h"
#include "core/Projection.h"
#include "core/Ref.h"

class Color;
class Mesh;
class Renderer;
class RenderTarget;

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
KeptView setIdentityScreenSpace(Renderer* renderer);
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
