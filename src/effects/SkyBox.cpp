/*
 * Builds a unit cube with one material per side and draws it enlarged around a point just in front
 * of the camera, so it travels with the eye. The pass decides whether the target is cleared first
 * and whether the cube ignores depth. Without a cube from init, render can still clear but draws
 * nothing.
 */
#include "effects/SkyBox.h"

#include "bases/PartSTDFunctions.h"
#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector3.h"
#include "render/Mesh.h"
#include "render/Renderer.h"

SkyBox::SkyBox(Renderer* renderer) : Effect(renderer) {}

SkyBox::~SkyBox() = default;

void SkyBox::init(const String& textureName)
{
    box = new Mesh;
    Mesh& mesh = *box;
    mesh.setNumberOfMaterials(6);
    for (int m = 0; m < 6; m++) *mesh.getMaterial(m)->textureNames.append() = textureName;

    static const float corners[8][3] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                                        {-0.5f, 0.5f, -0.5f},  {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
                                        {0.5f, 0.5f, 0.5f},    {-0.5f, 0.5f, 0.5f}};
    mesh.setNumberOfVertices(8);
    for (int v = 0; v < 8; v++) mesh.getVertex(v)->set(corners[v][0], corners[v][1], corners[v][2]);

    // Two triangles per side, one material per side.
    static const int triangles[12][3] = {{0, 1, 2}, {2, 3, 0}, {4, 5, 1}, {1, 0, 4}, {1, 5, 6}, {6, 2, 1},
                                         {4, 0, 3}, {3, 7, 4}, {3, 2, 6}, {6, 7, 3}, {5, 4, 7}, {7, 6, 5}};
    mesh.setNumberOfFaces(12);
    mesh.setNumberOfTextureSets(1);
    TexFaceSet* texFaces = mesh.getTexFaceSet(0);
    TexCoordSet* coords = mesh.getTexCoordSet(0);
    texFaces->setCount(12);
    coords->setCount(4, 2);
    static const float uv[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    for (int t = 0; t < 4; t++) coords->get(t)->set(uv[t][0], uv[t][1], 0, 0);
    for (int f = 0; f < 12; f++) {
        const int* v = triangles[f];
        // Faces come in pairs, so f / 2 is the side: faces 6 and 7 both take material 3. Each
        // second triangle starts at the corner where the first ended, which is why its texture
        // corners are 2, 3, 0.
        mesh.getFace(f)->setVertexIndices(v[0], v[1], v[2])->setNormalIndices(v[0], v[1], v[2])->setMaterial(f / 2);
        if (f % 2 == 0)
            texFaces->get(f)->setIndices(0, 1, 2);
        else
            texFaces->get(f)->setIndices(2, 3, 0);
    }
    mesh.createMeshDisplay(renderer, false);
}

void SkyBox::render(Object* caller, int pass)
{
    if (!renderer) return;
    switch (pass) {
    case passScreenFilter: renderer->clear(3, Color(0, 0, 0, 0), 0, 1.0f); return;
    case passNormal:
    case passReflection:
    case passGlow: renderer->clear(3, Color(0, 0, 0, 0), 0, 1.0f); break;
    case passMirror: break;
    default: return;
    }
    if (box.isEmpty() || !box->getDisplay()) return;

    Matrix camera = renderer->getViewTransform();
    Vector3 forward(0, 0, renderer->getProjection().nearZ);
    // Turns the offset with the camera without adding the camera's position, which is added once
    // below.
    forward.transformNormal(camera);
    Matrix placement;
    placement.scaleRotation(scale);
    placement.setTranslation(camera.getTranslation() + forward);
    renderer->setObjectTransform(placement, 0);

    bool overAll = pass == passNormal || pass == passReflection;
    // The glow pass has just cleared depth to 1, so lessEqual still lets the cube through. The
    // mirrored pass keeps the depth it finds, so nearer geometry already drawn stays in front.
    renderer->setRenderState(RS::zFunc, overAll ? Compare::always : Compare::lessEqual);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setRenderState(RS::cullMode, CullMode::ccw);
    box->renderMeshDisplay();
    // Without this, draws after the cube would go on ignoring depth.
    renderer->setRenderState(RS::zFunc, Compare::lessEqual);
}
