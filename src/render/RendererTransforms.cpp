#include <cmath>

#include "core/diagnostics.h"
#include "render/Renderer.h"
#include "render/mirroredCull.h"

// Callers give object matrices and a camera placement; the Renderer multiplies in the two
// pre-transforms, inverts the camera, builds the projection with the viewport's aspect ratio
// and keeps copies of everything so that a component can read them back and restore them.

namespace {

bool validWorld(int index) { return index >= 0 && index < Renderer::worldCount; }

bool finiteMatrix(const Matrix& m)
{
    for (int i = 0; i < 16; i++)
        if (!std::isfinite(m.data()[i])) return false;
    return true;
}

} // namespace

void Renderer::setObjectTransform(const Matrix& matrix, int index)
{
    if (!validWorld(index)) return;
    Matrix world = matrix * objectPreTransform;
    callerWorlds[index] = matrix;
    worlds[index] = world;
    if (device && device->setTransform(worldTransform(static_cast<uint32_t>(index)), world) != GfxResult::Ok)
        fatalError("Renderer::setObjectTransform - unknown errrrrrooorrr");
}

Matrix Renderer::getObjectTransform(int index) const { return validWorld(index) ? worlds[index] : Matrix(); }

Matrix Renderer::getCallerObjectTransform(int index) const
{
    return validWorld(index) ? callerWorlds[index] : Matrix();
}

void Renderer::setObjectPreTransform(const Matrix& matrix) { objectPreTransform = matrix; }

void Renderer::setViewTransform(const Matrix& camera)
{
    Matrix t = camera * viewPreTransform;
    if (flipViewY) {
        t.m12 = -t.m12;
        t.m22 = -t.m22;
        t.m32 = -t.m32;
        t.m42 = -t.m42;
    }
    t.invert();
    if (device) device->setTransform(TransformKind::View, t);
    cameraMatrix = camera;
}

void Renderer::setViewPreTransform(const Matrix& matrix) { viewPreTransform = matrix; }

void Renderer::setProjection(const Projection& p)
{
    Matrix m;
    m.setProjection(p, aspectRatio);
    // The empty frustum a Renderer starts with has no matrix; the device keeps its own until
    // the first real projection arrives.
    if (device && finiteMatrix(m)) device->setTransform(TransformKind::Projection, m);
    projection = p;
}

void Renderer::setViewport(const Viewport& v)
{
    int x = static_cast<int>(v.x), y = static_cast<int>(v.y);
    int w = static_cast<int>(v.width), h = static_cast<int>(v.height);
    GfxViewport d;
    d.x = static_cast<uint32_t>(x < 0 ? 0 : x);
    d.y = static_cast<uint32_t>(y < 0 ? 0 : y);
    d.width = static_cast<uint32_t>(w < 0 ? 0 : w);
    d.height = static_cast<uint32_t>(h < 0 ? 0 : h);
    d.minZ = v.minZ;
    d.maxZ = v.maxZ;
    if (device) device->setViewport(d);
    viewport = v;
    // An empty viewport has no aspect ratio; the last one stays.
    if (w > 0) aspectRatio = static_cast<float>(h) / static_cast<float>(w);
    setProjection(projection);
}

void Renderer::setTextureTransform(const Matrix& matrix, int stage)
{
    if (stage < 0 || stage >= stageCount || !device) return;
    device->setTransform(textureTransform(static_cast<uint32_t>(stage)), matrix);
}

void Renderer::setMirror(bool on)
{
    mirror = on;
    if (on && lockFlags[RS::cullMode]) wantedStates[RS::cullMode] = mirroredCull(wantedStates[RS::cullMode]);
}

void Renderer::setClipPlane(int index, Vector4 plane)
{
    GfxResult result = GfxResult::InvalidCall;
    if (device && index >= 0)
        result = device->setClipPlane(static_cast<uint32_t>(index), plane.x, plane.y, plane.z, plane.w);
    if (result != GfxResult::Ok) fatalError("Renderer::setClipPlane - failed dunno why");
}
