#pragma once

#include <cstdint>

#include "core/Matrix.h"
#include "core/Ref.h"
#include "render/BaseTexture.h"
#include "render/IndexBuffer.h"
#include "render/RenderMaterial.h"
#include "render/RenderStates.h"
#include "render/VertexBuffer.h"

// The records of deferred drawing: what the Renderer keeps of each recorded call until the
// end of the pass.

// A snapshot of everything a recorded call was made with.
class RenderStateBlock : public Object {
public:
    // World matrix 0 as sent (the object pre-transform included) and the camera matrix.
    Matrix world;
    Matrix camera;
    // References keep the textures alive while a snapshot names them.
    Ref<BaseTexture> textures[8];
    int32_t renderStates[RS::count] = {};
    int32_t stageStates[8][TSS::count] = {};
    // The material of the call: deferred geometry is drawn after later calls have sent theirs.
    RenderMaterial material;
};

// One recorded call: its state block and its vertex buffer (kept alive until the lists go).
struct VertexGroup {
    int32_t stateBlock = -1;
    Ref<VertexBuffer> vertices;
};

// One recorded triangle of deferred mode 1.
struct DeferredTriangle {
    int32_t group = 0;
    int32_t indices[3] = {0, 0, 0};
    // View-space depth of the third vertex, at least 0.
    float depth = 0;
};

// One recorded call of deferred mode 2.
struct DeferredDraw {
    int32_t group = 0;
    Ref<IndexBuffer> indices;
    int32_t first = 0;
    int32_t count = 0;
};
