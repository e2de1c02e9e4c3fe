#pragma once

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Object.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector3.h"
#include "effects/Effect.h"

class Mesh;
class CollidingBoxesEffect;

// A textured box that moves one step per call and backs off from the other boxes of its owner:
// after moving, every corner of another box that lies inside it (bounds included) pushes it
// back by one step. Only corners are tested, so boxes crossing edge through edge pass through
// each other.
class CollidingBox : public Object {
public:
    explicit CollidingBox(CollidingBoxesEffect* owner);
    ~CollidingBox() override;

    // The box spans -halfSize to +halfSize on its local axes, placed by transform, and moves
    // by velocity every step; builds its mesh with the named texture.
    void init(const String& textureName, const Vector3& halfSize, const Matrix& transform, const Vector3& velocity);
    // One step of motion, then the corner test against every other box of the owner.
    void step();
    // The motion part of a step: velocity, translation and inverse, without the corner test.
    void move();
    // Moves back by one step for every corner of the other box that lies inside this one.
    void resolveCorners(const CollidingBox& other);
    // How many corners of the other box lie inside this one, bounds included.
    int cornersInside(const CollidingBox& other) const;
    // Moves back by the given number of steps against the velocity.
    void pushBack(int steps);

    const Matrix& getTransform() const { return transform; }
    const Matrix& getInverseTransform() const { return inverseTransform; }
    const Vector3& getVelocity() const { return velocity; }
    const Vector3& getHalfSize() const { return halfSize; }
    Mesh* getMesh() const { return mesh.get(); }
    // The effect that made it; null once that effect is gone.
    CollidingBoxesEffect* getOwner() const { return owner; }
    void forgetOwner() { owner = nullptr; }

private:
    void buildMesh(const String& textureName);

    Matrix transform;
    Matrix inverseTransform;
    Vector3 velocity;
    Vector3 acceleration;
    Vector3 halfSize;
    Ref<Mesh> mesh;
    CollidingBoxesEffect* owner;
};

// Two textured boxes that fly towards each other along the x axis and stop where they meet:
// each advance moves every box one step, whatever the length of the frame, and then pushes
// each box back by one step per corner of another box inside it. All boxes are tested at the
// places they moved to before any of them is pushed, so boxes in contact are pushed apart
// together and hover there instead of one chasing the other away. Draws in passes 1 and 16.
class CollidingBoxesEffect : public Effect {
public:
    explicit CollidingBoxesEffect(Renderer* renderer);
    ~CollidingBoxesEffect() override;

    // Two boxes of half size 100 with the picture "himmel", 1000 apart on the x axis, each
    // moving towards the other by 1 per step.
    void init();
    // A new box owned by this effect, appended to its boxes; the caller initialises it.
    CollidingBox* addBox();

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    Array<Ref<CollidingBox>>& getBoxes() { return boxes; }

private:
    Array<Ref<CollidingBox>> boxes;
};
