#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Color.h"
#include "core/Ref.h"
#include "core/Vector3.h"
#include "effects/Effect.h"

class Mesh;
class CubeTexture;

// A glowing plasma landscape: a 70 x 70-cell grid, 5000 units square, that stays centred under
// the eye while its heights and colours come from integer table lookups in world-fixed pattern
// coordinates, so that the landscape seems to stand still while the eye moves over it and to
// boil with time. The heights are recomputed at the first render after each advance; the
// colours come from a 4096-entry blue palette, faded with the distance from the eye.
class Effect14 : public Effect {
public:
    static constexpr int tableSize = 4096;
    static constexpr int cells = 70;
    static constexpr int verticesPerRow = cells + 1;

    // Builds the lookup tables and the palette.
    explicit Effect14(Renderer* renderer);
    ~Effect14() override;

    // Builds the grid (flat and black) and the cube texture of the picture "FARBVERL2"; the
    // heights are computed at the first render.
    void init(const Vector3& position);

    // Passes 1 and 16.
    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    // The heights for the eye at that point, from the effect's time.
    void updateHeights(const Vector3& eye);

    float getHeight(int row, int column) const { return heights[row * verticesPerRow + column]; }
    bool areHeightsDirty() const { return heightsDirty; }
    int sineAt(int i) const { return sineTable[i & (tableSize - 1)]; }
    int slopeAt(int i) const { return slopeTable[i & (tableSize - 1)]; }
    const Color& paletteAt(int i) const { return palette[i]; }
    Mesh* getMesh() const { return mesh.get(); }
    CubeTexture* getCube() const { return cube.get(); }

private:
    void updateVertices(float eyeHeight);

    Ref<Mesh> mesh;
    Ref<CubeTexture> cube;
    float halfSizeX = 2500, halfSizeZ = 2500;
    int cellsX = cells, cellsZ = cells;
    Vector3 position;
    Array<float> heights;
    int verticesX = verticesPerRow, verticesZ = verticesPerRow;
    bool heightsDirty = false;
    int sineTable[tableSize];
    int slopeTable[tableSize];
    // The time's phases of the last height update; unsigned, so that the sums wrap.
    uint32_t p1 = 0, p5 = 0, p3 = 0, p7 = 0, p11 = 0;
    Array<Color> palette;
};
