#pragma once

#include <memory>

class Renderer;
class GfxCubeTexture;
class GfxSurface;

// The cube-map counterpart of a render target: six faces to render into, rebuilt around a
// device reset like the other targets.
class CubeRenderTarget {
public:
    explicit CubeRenderTarget(Renderer* renderer) : renderer(renderer) {}

    // Makes the cube texture and its depth-stencil surface at the requested edge, in the
    // formats of the current target.
    void create();
    void release();

    std::shared_ptr<GfxCubeTexture> cubeTexture;
    std::shared_ptr<GfxSurface> depthSurface;
    std::shared_ptr<GfxSurface> surface;
    Renderer* renderer;
    int edge = 0;
    int requestedEdge = 0;
};
