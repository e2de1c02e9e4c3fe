#pragma once

#include "core/Array.h"
#include "core/Ref.h"
#include "core/Vector3.h"
#include "effects/Effect.h"

class Mesh;
class Texture;

// One node of the cloth; every node has mass 1, so force and acceleration are the same.
struct ClothNode {
    Vector3 position;
    Vector3 force;
    Vector3 velocity;
};

// A square cloth of 20 x 20 nodes, 25 units apart, starting flat in the plane z = 0, pinned at
// the two corners of its first row and pushed towards negative z by a constant force. It is a
// mass-spring system (structural, shear and bend springs) stepped with every advance, and drawn
// as one textured mesh in pass 1, with whatever lighting, blending and culling the owner set.
class Effect40 : public Effect {
public:
    explicit Effect40(Renderer* renderer);
    ~Effect40() override;

    // Time 0; the flat cloth, its mesh and the texture "tunnel".
    void init();

    void render(Object* caller, int pass) override;
    // One simulation step with the frame time while enabled. The stiff springs integrated this
    // way saw-tooth from 1/60 second on, so a longer step is cut into equal steps no longer
    // than maximumStep; at
    // most maximumSimulated seconds of a single advance are simulated (the clock takes it all).
    void advanceTime(double seconds) override;

    static constexpr double maximumStep = 1.0 / 120;
    static constexpr double maximumSimulated = 1.0;

    int getColumns() const { return columns; }
    int getRows() const { return rows; }
    float getSpacing() const { return spacing; }
    int getNodeCount() const { return nodes.getCount(); }
    const ClothNode& getNode(int n) const { return nodes[n]; }
    Mesh* getCloth() const { return cloth.get(); }
    Texture* getTexture() const { return texture.get(); }

private:
    void step(float dt);
    void spring(int a, int b, float restLength);

    Ref<Mesh> cloth;
    Ref<Texture> texture;
    int columns = 20;
    int rows = 20;
    float spacing = 25;
    Array<ClothNode> nodes;
};
