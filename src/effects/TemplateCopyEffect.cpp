/*
 * Runs the shared frame of an effect made of template copies: buildCopies fills one mesh,
 * advanceTime moves the clock while the effect is enabled, and render has the derived class place
 * the copies before drawing them. The anchors must exist before buildCopies, since their count at
 * that moment fixes how many copies the mesh holds.
 */
#include "effects/TemplateCopyEffect.h"

#include "bases/PartSTDFunctions.h"
#include "core/Matrix.h"
#include "render/Mesh.h"
#include "render/Renderer.h"
#include "scene/MeshContainer.h"
#include "scene/RM_Object.h"

TemplateCopyEffect::TemplateCopyEffect(Renderer* renderer) : Effect(renderer) {}

TemplateCopyEffect::~TemplateCopyEffect() = default;

void TemplateCopyEffect::resetPlacement()
{
    centre = Vector3(0, 0, 0);
    fadeDistance = 100000;
    stretch = 1.0f;
}

void TemplateCopyEffect::buildCopies(const String& templateName, bool& materialPending)
{
    Ref<MeshContainer> templateScene = rmObject.getObject(templateName);
    time = 0;
    copies = new Mesh;
    buildTemplateCopies(renderer, *copies, templateScene.get(), anchors.getCount(), materialPending, templateVertices);
}

void TemplateCopyEffect::advanceTime(double seconds)
{
    if (enabled) time += seconds;
}

void TemplateCopyEffect::render(Object* caller, int pass)
{
    (void)caller;
    if (!renderer || copies.isEmpty() || !drawsIn(pass, passNormal | passScreenFilter)) return;
    renderer->setObjectTransform(Matrix(), 0);
    placeCopies();
    drawTemplateCopies(renderer, *copies);
}
