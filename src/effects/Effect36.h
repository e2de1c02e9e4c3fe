#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/Vector3.h"
#include "effects/Effect.h"
#include "effects/chainTrails.h"

// A swarm of chain trails whose heads wander over a sphere of radius 500 around the field's
// origin, each on its own path given by the field's clock; the chains follow their heads with
// links of 20 units. Moved in the normal pass, drawn in the normal and the glow pass in the
// owner's world matrix, brightest in the middle of each trail.
class TrailField : public Object {
public:
    TrailField(Renderer* renderer, int streakCount, int trailLength);
    ~TrailField() override;

    // The head of streak index at the field's time.
    Vector3 orbitPoint(int streak) const;
    void update();
    void fillVertices();
    void render(Object* caller, int pass);

    void setTime(float seconds) { time = seconds; }
    float getTime() const { return time; }
    const Array<Array<Vector3>>& getTrails() const { return trails; }
    int getLineCount() const { return buffers.lineCount; }
    int getBufferVertexCount() const { return buffers.bufferVertexCount; }
    VertexBuffer* getVertexBuffer() const { return buffers.vertices.get(); }
    IndexBuffer* getIndexBuffer() const { return buffers.indices.get(); }

    // The ARGB colour of point j of a trail of pointCount points: (f, 0.6 f, 0.3 f) with
    // f = (sin((1 - j / pointCount) pi) + 1) / 2.
    static uint32_t pointColour(int point, int pointCount);

private:
    TrailBuffers buffers;
    Array<Array<Vector3>> trails;
    Renderer* renderer;
    float followFactor = 0.75f;
    float linkLength = 20.0f;
    float time = 0;
};

// 1000 glowing orbit streaks of 16 points, added onto the picture (blend ONE / INVSRCCOLOR, no
// depth writes). The clock runs at two thirds of real time; the streaks move in the normal pass
// and are drawn in the normal and the glow pass (the screen-filter pass only sets and resets
// the states).
class Effect36 : public Effect {
public:
    static constexpr int streakCount = 1000;
    static constexpr int trailLength = 15;

    explicit Effect36(Renderer* renderer);
    ~Effect36() override;

    // Time 0 and the one trail field.
    void init();

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    int getFieldCount() const { return fields.getCount(); }
    TrailField* getField(int index) const { return fields[index].get(); }

private:
    Array<Ref<TrailField>> fields;
    Matrix transform;
};
