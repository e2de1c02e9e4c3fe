#pragma once

#include "core/Matrix.h"
#include "core/Object.h"
#include "core/String.h"

class PlayerPart;

// One of the show player's ten movable transforms, used by the script for placements, cameras
// and effect transforms: a fixed matrix (kind 0), the world matrix of a scene mesh (kind 1) or
// the placement of a scene camera (kind 2), optionally followed by another display matrix, its
// parent, so that it moves with it. Evaluated anew at every use.
class DisplayMatrix : public Object {
public:
    // A parent chain longer than this is taken for a loop.
    static constexpr int maximumChainDepth = 10;

    explicit DisplayMatrix(PlayerPart* owner);

    // The matrix of the kind, times the parent's matrix when there is a parent (this one
    // applied first). A kind 1 or 2 matrix whose slot holds no scene, or whose mesh or camera
    // is missing, gives the zero matrix; so does a chain that loops, which is reported once.
    Matrix getMatrix();
    // All elements 0 but m44, which is 1: it places everything at the origin with no extent.
    static Matrix zeroMatrix();
    // Kind 0 with the zero matrix; scene, name and parent stay.
    void resetToZero();

    int kind = 0;
    int scene = 0;
    String name;
    Matrix matrix;
    PlayerPart* owner;
    int parent = -1;

private:
    Matrix evaluate(int depth, bool& loop);
    bool reportedLoop = false;
    bool reportedEmptySlot = false;
};
