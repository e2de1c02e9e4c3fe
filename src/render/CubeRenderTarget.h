#pragma once

#include <memory>

class Renderer;
class GfxCubeTexture;
class GfxSurface;

// The cube-map counterpart of a render target: six faces to render into, rebuilt around a
// device reset like the other targets. It enters the Renderer's list of cube render targets
// when made and leaves it when destroyed.
class CubeRenderTarget {
public:
    explicit CubeRenderTarget(Renderer* renderer);
    ~CubeRenderTarget();
    CubeRenderTarget(const CubeRenderTarget&) = delete;
    CubeRenderTarget& operator=(const CubeRenderTarget&) = delete;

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
