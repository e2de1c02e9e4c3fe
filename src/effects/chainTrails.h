#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/Vector3.h"

class IndexBuffer;
class Renderer;
class VertexBuffer;

// Chains of points that follow a moving head, drawn as line lists: the vertex trails of
// Effect35 and the orbit streaks of Effect36.

// Puts points 0 and 1 of the trail on the head and lets every further point follow the one
// before it: its link keeps the length and turns by the follow factor from the previous link's
// direction towards where the point was.
void followTrail(Array<Vector3>& trail, const Vector3& head, float follow, float linkLength);

// The device buffers of a set of equal trails drawn as one indexed line list: one vertex per
// trail point (position and diffuse colour), one line per link. Both counts are clamped to the
// device's limits and to 16-bit indices; lines that would reach beyond the vertices become
// degenerate lines at vertex 0.
struct TrailBuffers {
    Ref<VertexBuffer> vertices;
    Ref<IndexBuffer> indices;
    int lineCount = 0;
    int bufferVertexCount = 0;

    // Makes both buffers and fills the indices; no buffers when there is nothing to draw.
    void build(Renderer* renderer, int trailCount, int trailLength);
    bool isBuilt() const { return !vertices.isEmpty() && !indices.isEmpty(); }
    // Writes the trail points, trail after trail and each from head to tail, up to the buffer's
    // vertex count; point j of a trail takes the colour that colourOf(j, points per trail)
    // gives as ARGB.
    void fill(const Array<Array<Vector3>>& trails, uint32_t (*colourOf)(int point, int pointCount));
    void draw(Renderer* renderer);
};

// Fills a trail of trailLength + 1 points around a centre, each point at its own random offset
// of 0 to 50 along every axis (drawn in the order z, y, x).
void scatterTrail(Array<Vector3>& trail, const Vector3& centre, int trailLength);
