/*
 * Moves copies of a template scene around the vertical axis. init draws the random anchors and
 * then builds the copies; placeCopies works out each position afresh from the anchor and the
 * current time.
 */
#include "effects/Effect42.h"

#include "bases/PartSTDFunctions.h"
#include "core/Matrix.h"
#include "core/mathHelpers.h"
#include "effects/templateCopies.h"
#include "render/Mesh.h"
#include "render/Renderer.h"
#include "scene/MeshContainer.h"
#include "scene/RM_Object.h"

namespace {

bool materialPending42 = true;

} // namespace

Effect42::Effect42(Renderer* renderer) : TemplateCopyEffect(renderer) {}

Effect42::~Effect42() = default;

bool Effect42::isMaterialPending() { return materialPending42; }

void Effect42::rearmMaterialCopy() { materialPending42 = true; }

void Effect42::init(String templateName)
{
    resetPlacement();
    anchors.clear();
    for (int k = 0; k < anchorCount; k++) {
        const float a = (randomFloat() - 0.5f) * 1000;
        const float b = randomFloat() * 100 + 500;
        const float c = randomFloat() * 0.17453294f;
        *anchors.append() = Vector3(a, b, c);
    }

    buildCopies(templateName, materialPending42);
}

Vector3 Effect42::anchorPosition(int k) const
{
    const Vector3& anchor = anchors[k];
    // The offset spreads the copies from the start: at time 0 a speed of 0.1 already gives about
    // 123.4 radians, while without it each angle would be 0 and the copies would line up.
    const float phi = anchor.z * float(time + 1234.1234);
    return Vector3(fastSin(phi) * anchor.y, anchor.x, fastCos(phi) * anchor.y);
}

void Effect42::placeCopies()
{
    if (copies.isEmpty()) return;
    for (int k = 0; k < anchors.getCount(); k++)
        placeTemplateCopy(*copies, templateVertices, k,
                          templateCopyFrame(anchorPosition(k), centre, fadeDistance, stretch));
}
