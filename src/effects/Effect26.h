#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Object.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector3.h"
#include "effects/BannerColumn.h"
#include "effects/Effect.h"

class Mesh;
class Texture;

// A textured cloth banner made of columns of points that stream away from an attachment line
// between two end points. Every advance a smooth wind field of nested sines pushes each point a
// little, then each column is straightened again so that its segments keep their length and
// bend only gradually. The wind moves the banner once per advance, so the motion follows the
// frame rate while the shape of the field follows the effect time. One two-sided unlit dynamic
// mesh, drawn in passes 1, 2, 4, 8 and 16, 200 units above the points.
class Effect26 : public Effect {
public:
    explicit Effect26(Renderer* renderer);
    ~Effect26() override;

    // columnCount and rows below 2 are raised to 2 (placement, pinning and texture coordinates
    // divide by count - 1). v runs across the columns from vFirst to vLast, u along the rows.
    void init(const String& textureName, int columnCount, int rows, float columnSpacing, float segmentLength,
              float followWeight, float waveAmplitude, float vFirst, float vLast);
    // The attachment line; the columns are spread evenly from first to second at the next advance.
    void setEndpoints(const Vector3& first, const Vector3& second);

    void render(Object* caller, int pass) override;
    // One wind step and one straightening per call, whatever the length of the step.
    void advanceTime(double seconds) override;

    int getColumnCount() const { return columnCount; }
    int getRows() const { return rows; }
    const Vector3& getPoint(int column, int row) const { return columns[column].points[row]; }
    Mesh* getMesh() const { return mesh.get(); }
    Texture* getTexture() const { return texture.get(); }
    bool isDirty() const { return dirty; }
    const Vector3& getGridOffset() const { return gridOffset; }
    const Vector3& getFirstEnd() const { return firstEnd; }
    const Vector3& getSecondEnd() const { return secondEnd; }

private:
    void writeVertices();

    Ref<Mesh> mesh;
    Ref<Texture> texture;
    Array<BannerColumn> columns;
    int32_t columnCount = 0;
    int32_t rows = 0;
    float columnSpacing = 0;
    float segmentLength = 0;
    float followWeight = 0;
    bool dirty = false;
    Vector3 firstEnd;
    Vector3 secondEnd;
    Vector3 gridOffset{0, 200, 0};
    float waveAmplitude = 0;
    float vFirst = 0;
    float vLast = 0;
};
