/*
 * Works out a placement by walking up a chain of parents and multiplying each parent's matrix onto
 * the child's. getMatrix starts the recursion at depth 0 and throws the product away if evaluate
 * flags a loop. Parents and scene slots are looked up through the owner on each call, so a change
 * there shows at the next use.
 */
#include "modes/player/DisplayMatrix.h"

#include "core/diagnostics.h"
#include "modes/player/PlayerPart.h"
#include "modes/player/SceneEntry.h"
#include "scene/MeshContainer.h"
#include "scene/OneCamera.h"
#include "scene/OneMesh.h"

DisplayMatrix::DisplayMatrix(PlayerPart* owner) : owner(owner) {}

Matrix DisplayMatrix::zeroMatrix()
{
    Matrix m;
    m.scaleAffine(0);
    m.m44 = 1;
    return m;
}

void DisplayMatrix::resetToZero()
{
    kind = 0;
    matrix = zeroMatrix();
}

Matrix DisplayMatrix::getMatrix()
{
    bool loop = false;
    Matrix result = evaluate(0, loop);
    if (!loop) return result;
    if (!reportedLoop) {
        reportedLoop = true;
        fatalError("DisplayMatrix::getMatrix - the parent chain loops");
    }
    return zeroMatrix();
}

Matrix DisplayMatrix::evaluate(int depth, bool& loop)
{
    // Ten matrices can form a chain at depths 0 to 9 at most, so reaching depth 10 means that one
    // of them was visited twice.
    if (depth >= maximumChainDepth) {
        loop = true;
        return zeroMatrix();
    }
    Matrix result = zeroMatrix();
    if (kind == 0) {
        result = matrix;
    } else if (kind == 1 || kind == 2) {
        MeshContainer* container = owner ? owner->getSceneOfSlot(scene) : nullptr;
        if (!container && !reportedEmptySlot) {
            reportedEmptySlot = true;
            fatalError(String("DisplayMatrix::getMatrix - no scene in slot:") + String(scene));
        }
        if (container && kind == 1) {
            if (Ref<OneMesh> node = container->getOneMeshByName(name)) result = node->getWorldMatrix();
        } else if (container) {
            if (Ref<OneCamera> camera = container->getOneCameraByName(name)) result = camera->getViewMatrix();
        }
    }
    // The parent is applied even when the lookup above failed and left result at zero. A parent
    // index without a matrix simply ends the chain.
    if (parent != -1) {
        DisplayMatrix* next = owner ? owner->getDisplayMatrix(parent) : nullptr;
        if (next) result.multiply(next->evaluate(depth + 1, loop));
    }
    return result;
}
