#include "scene/MeshFont.h"

#include "core/diagnostics.h"
#include "render/Mesh.h"
#include "render/Renderer.h"
#include "scene/MeshContainer.h"
#include "scene/RM_Object.h"

MeshFont::MeshFont(Renderer* renderer) : renderer(renderer) {}

void MeshFont::load(const String& name)
{
    scene = rmObject.getObject(name);
    // A scene that could not be loaded has already been reported.
    if (scene) scene->prepare();
}

String MeshFont::getNodeName(char c)
{
    // Compared as signed bytes: 128 to 255 have no node.
    if (c >= 'A' && c <= 'Z') return String(c);
    if (c >= '0' && c <= '9') return String("_") + String(c);
    switch (c) {
    case '(':
        return "_AUF";
    case ')':
        return "_ZU";
    case ',':
        return "_COMMA";
    case '.':
        return "_POINT";
    case '?':
        return "_FRAGEZEICHEN";
    case '!':
        return "_AUSRUFEZEICHEN";
    case '+':
        return "_PLUS";
    case '-':
        return "_MINUS";
    default:
        return String();
    }
}

void MeshFont::renderChar(char c)
{
    if (c == ' ' || !scene) return;
    String name = getNodeName(c);
    Ref<Mesh> mesh = scene->getMeshByName(name);
    if (!mesh || !renderer) return;
    Ref<OneMesh> node = scene->getOneMeshByName(name);
    if (!node) return;
    Matrix turn = node->getWorldMatrix();
    turn.setTranslation(0, 0, 0);
    // The caller's matrix as it passed it, without the pre-transform that setObjectTransform adds.
    Matrix saved = renderer->getCallerObjectTransform(0);
    Matrix placement = saved;
    placement.multiply(turn);
    renderer->setObjectTransform(placement, 0);
    mesh->renderMeshDisplay();
    renderer->setObjectTransform(saved, 0);
}
