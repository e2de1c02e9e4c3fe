#pragma once

#include "core/Matrix.h"
#include "core/Ref.h"
#include "effects/Effect.h"

class Mesh;
class Vector3;

// A random tree of thin glowing tubes, like a burst of lightning or coral: ten branches start
// at the origin in random directions, each made of five three-sided tube segments that scatter
// around the branch's direction and get thinner; now and then a segment of a first-level
// branch sprouts up to three thinner side branches. The tree is grown anew with new random
// numbers in every render call, so it flickers, and is drawn additively in the normal and the
// glow pass.
class Effect18 : public Effect {
public:
    explicit Effect18(Renderer* renderer);
    ~Effect18() override;

    // Time 0 and a new mesh: one two-sided, untextured material and the one colour
    // (0, 0.1, 0.1, 1) of every face.
    void init();
    // The placement of the tree; PartSTD10 sets it every frame.
    void setTransform(const Matrix& matrix) { transform = matrix; }
    const Matrix& getTransform() const { return transform; }

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    // Empties the mesh and grows a new tree into it from the shared random generator.
    void growTree();
    Mesh* getMesh() const { return mesh.get(); }

private:
    void growBranch(const Vector3& start, Vector3 direction, float scale, float factor);
    // Appends a tube segment from a to b. previousRing is the absolute index of the branch's
    // previous end ring, or -1 for the branch's first segment; returns the absolute index of
    // the new end ring.
    int addSegment(const Vector3& a, const Vector3& b, float radius, int previousRing);

    Ref<Mesh> mesh;
    int sides = 3;
    float segmentLength = 10.0f;
    int segmentsPerBranch = 5;
    float startScale = 2.0f;
    float segmentTurnX = 0.4f, segmentTurnY = 0.4f, segmentTurnZ = 0.4f;
    float branchTurnX = 0.25f, branchTurnY = 0.25f, branchTurnZ = 0.25f;
    Matrix transform;
};
