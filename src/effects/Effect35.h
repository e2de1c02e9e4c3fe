#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector3.h"
#include "effects/Effect.h"
#include "effects/chainTrails.h"

class IndexBuffer;
class MeshContainer;
class OneMesh;
class VertexBuffer;

// ---- vertex trails

// The trails of the vertices of one scene node: behind every vertex of the node's mesh a chain
// of trail-length links of 25 units that follows the vertex. The points are world positions;
// they move in the normal pass and are drawn, glowing orange at the head and fading to black
// at the tail, in the normal and the glow pass.
class TrailSet : public Object {
public:
    TrailSet(Renderer* renderer, const Ref<OneMesh>& node, int trailLength);
    ~TrailSet() override;

    // Moves every head onto its vertex placed by the node's world matrix x objectTransform and
    // lets the chains follow.
    void update(const Matrix& objectTransform);
    void fillVertices();
    // In the normal pass moves the trails by the current world matrix 0 first; draws in the
    // normal and the glow pass with an identity world matrix; puts world matrix 0 back.
    void render(Object* caller, int pass);

    const Array<Array<Vector3>>& getTrails() const { return trails; }
    int getLineCount() const { return buffers.lineCount; }
    int getBufferVertexCount() const { return buffers.bufferVertexCount; }
    VertexBuffer* getVertexBuffer() const { return buffers.vertices.get(); }
    IndexBuffer* getIndexBuffer() const { return buffers.indices.get(); }
    OneMesh* getNode() const { return node.get(); }

    // The ARGB colour of point j of a trail of pointCount points: (f, 0.6 f, 0.3 f) with
    // f = 1 - j / pointCount.
    static uint32_t pointColour(int point, int pointCount);

private:
    Ref<OneMesh> node;
    TrailBuffers buffers;
    Array<Array<Vector3>> trails;
    Renderer* renderer;
    float followFactor = 0.95f;
    float linkLength = 25.0f;
};

// An animated scene object with a trail set behind the vertices of every node that has faces.
// The object is drawn lit by its own lights in the normal, the screen-filter and the glow pass;
// the trails are added on top (blend ONE / INVSRCCOLOR, no depth writes), moved in the normal
// pass and drawn in the normal and the glow pass.
class Effect35 : public Effect {
public:
    static constexpr int trailLength = 15;

    explicit Effect35(Renderer* renderer);
    ~Effect35() override;

    // Time 0; loads the scene and builds the trail sets at the scene's rest pose.
    void init(const String& objectName);
    void setTransform(const Matrix& matrix) { transform = matrix; }

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    int getTrailSetCount() const { return trailSets.getCount(); }
    TrailSet* getTrailSet(int index) const { return trailSets[index].get(); }
    MeshContainer* getObject() const { return object.get(); }
    const Matrix& getTransform() const { return transform; }

private:
    Array<Ref<TrailSet>> trailSets;
    Matrix transform;
    Ref<MeshContainer> object;
};
