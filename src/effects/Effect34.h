#pragma once

#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector3.h"
#include "effects/Effect.h"

class Mesh;
class Texture;

// A set of textured cubes in one mesh. The owner adds cubes one by one, may move and resize
// any of them later and places the whole set with one transform; every side of a cube shows
// the whole texture, unlit, back faces culled. Drawn in the normal, the screen-filter and the
// glow pass, in the deferred mode the caller set.
class Effect34 : public Effect {
public:
    explicit Effect34(Renderer* renderer);
    ~Effect34() override;

    // Time 0, the texture and an empty cube mesh; must run before cubes are added.
    void init(const String& textureName);
    // Appends a cube with corners at plus or minus halfSize around the centre; the display is
    // rebuilt at the next draw.
    void createCube(const Vector3& centre, float halfSize);
    // Moves and resizes cube index (in the order the cubes were added); only the positions are
    // sent again at the next draw. An index of no cube is logged and ignored.
    void updateCube(int index, const Vector3& centre, float halfSize);
    void setTransform(const Matrix& matrix) { transform = matrix; }

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    int getCubeCount() const;
    Mesh* getMesh() const { return cubes.get(); }
    Texture* getTexture() const { return texture.get(); }
    const Matrix& getTransform() const { return transform; }
    bool isDisplayStale() const { return displayStale; }
    bool arePositionsChanged() const { return positionsChanged; }

    // Corner k (0 to 7) of a cube of that half size around the origin: bit 0 set is +x, bit 1
    // set is -y, bit 2 set is +z.
    static Vector3 corner(int k, float halfSize);

private:
    Ref<Texture> texture;
    Ref<Mesh> cubes;
    bool displayStale = false;
    bool positionsChanged = false;
    Matrix transform;
};
