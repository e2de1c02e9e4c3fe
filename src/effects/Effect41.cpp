/*
 * Fills one mesh with copies of a template scene, one for each vertex found in a second scene.
 * init turns those vertices into world-space anchors before it calls buildCopies, and placeCopies
 * pairs copy k with anchor k. Without the point scene the anchor list stays empty and placeCopies
 * moves nothing.
 */
#include "effects/Effect41.h"

#include "bases/PartSTDFunctions.h"
#include "render/Mesh.h"
#include "render/Renderer.h"
#include "scene/MeshContainer.h"
#include "scene/OneMesh.h"
#include "scene/RM_Object.h"

namespace {

bool materialPending41 = true;

} // namespace

Effect41::Effect41(Renderer* renderer) : TemplateCopyEffect(renderer) {}

Effect41::~Effect41() = default;

bool Effect41::isMaterialPending() { return materialPending41; }

void Effect41::rearmMaterialCopy() { materialPending41 = true; }

void Effect41::init(String templateName)
{
    resetPlacement();
    anchors.clear();
    Ref<MeshContainer> points = rmObject.getObject("intro_raypoints");
    if (points.get()) {
        for (int node = 0; node < points->getOneMeshCount(); node++) {
            Mesh* mesh = meshWithFaces(*points, node);
            if (!mesh) continue;
            const Matrix world = points->getOneMesh(node)->getWorldMatrix();
            for (int i = 0; i < mesh->getNumVertices(); i++) {
                // The vertex is copied before it is transformed, so the point scene keeps its own
                // coordinates.
                Vector3 v = mesh->vertices[i];
                *anchors.append() = v.transformCoord(world);
            }
        }
    }

    buildCopies(templateName, materialPending41);
}

void Effect41::placeCopies()
{
    if (copies.isEmpty()) return;
    for (int k = 0; k < anchors.getCount(); k++)
        placeTemplateCopy(*copies, templateVertices, k, templateCopyFrame(anchors[k], centre, fadeDistance, stretch));
}
