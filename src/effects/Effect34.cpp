/*
 * Keeps a growing set of textured cubes in one mesh, so that a single draw shows them all. init
 * makes the empty mesh, createCube appends blocks of 8 vertices and 12 faces, and updateCube
 * overwrites the positions of one block. Both just raise a flag; render does the pending rebuild
 * or position upload before it draws.
 */
#include "effects/Effect34.h"

#include "bases/PartSTDFunctions.h"
#include "core/diagnostics.h"
#include "render/Mesh.h"
#include "render/RM_Texture.h"
#include "render/Renderer.h"
#include "render/Texture.h"

namespace {

constexpr int cornersPerCube = 8;
constexpr int facesPerCube = 12;

// Two triangles per side, each side's quad turned outwards.
constexpr int cubeFaces[facesPerCube][3] = {
    {0, 1, 3}, {3, 2, 0}, {1, 5, 7}, {7, 3, 1}, {4, 5, 1}, {1, 0, 4},
    {2, 3, 7}, {7, 6, 2}, {6, 7, 5}, {5, 4, 6}, {6, 4, 0}, {0, 2, 6},
};

} // namespace

// Example: k = 6 is binary 110, so halfSize 10 gives (-10, -10, 10).
Vector3 Effect34::corner(int k, float halfSize)
{
    const float size = 2 * halfSize;
    return Vector3((float(k & 1) - 0.5f) * size, -(float((k >> 1) & 1) - 0.5f) * size,
                   (float((k >> 2) & 1) - 0.5f) * size);
}

Effect34::Effect34(Renderer* renderer) : Effect(renderer) {}

Effect34::~Effect34() = default;

// Calling it again drops the cubes added so far but keeps the transform.
void Effect34::init(const String& textureName)
{
    time = 0;
    texture = rmTexture.getTexture(textureName);
    displayStale = false;
    positionsChanged = false;

    cubes = new Mesh;
    Mesh& mesh = *cubes;
    mesh.setNumberOfMaterials(1);
    Material* material = mesh.getMaterial(0);
    material->twoSided = false;
    material->textureNames.append()[0] = textureName;
    mesh.setNumberOfTextureSets(1);
    mesh.addColors(1, false);
    mesh.getColor(0)->set(0.5f, 0.5f, 0.5f, 1.0f);
}

// Gives 0 before init, so the range check in updateCube also covers the missing mesh.
int Effect34::getCubeCount() const { return cubes ? cubes->getNumVertices() / cornersPerCube : 0; }

void Effect34::createCube(const Vector3& centre, float halfSize)
{
    if (!cubes) {
        debugLog("Effect34::createCube - not initialised");
        return;
    }
    Mesh& mesh = *cubes;
    mesh.addVertices(cornersPerCube, true);
    mesh.addNormals(cornersPerCube, true);
    mesh.addFaces(facesPerCube, true);
    TexCoordSet* coords = mesh.getTexCoordSet(0);
    coords->add(4, true, 2);
    TexFaceSet* texFaces = mesh.getTexFaceSet(0);
    texFaces->add(facesPerCube, true);

    // Here k counts from the start of the block just added, whereas updateCube indexes the whole
    // vertex array and adds 8 * index itself.
    for (int k = 0; k < cornersPerCube; k++) {
        const Vector3 offset = corner(k, halfSize);
        *mesh.getNormal(k) = offset.getNormalized();
        *mesh.getVertex(k) = centre + offset;
    }
    coords->get(0)->set(0, 0, 0, 0);
    coords->get(1)->set(1, 0, 0, 0);
    coords->get(2)->set(1, 1, 0, 0);
    coords->get(3)->set(0, 1, 0, 0);
    for (int f = 0; f < facesPerCube; f++) {
        const int* corners = cubeFaces[f];
        mesh.getFace(f)
            ->setVertexIndices(corners[0], corners[1], corners[2])
            ->setNormalIndices(corners[0], corners[1], corners[2])
            ->setColorIndices(0, 0, 0)
            ->setMaterial(0)
            ->addMeshBases(&mesh);
        // The first triangle of a side takes picture corners 0, 1, 2 and the second 2, 3, 0,
        // matching the order in cubeFaces: on the first side cube corners 0, 1, 3, 2 get picture
        // corners 0, 1, 2, 3.
        if (f % 2 == 0)
            texFaces->get(f)->setIndices(0, 1, 2)->addSetBase(&mesh, 0);
        else
            texFaces->get(f)->setIndices(2, 3, 0)->addSetBase(&mesh, 0);
    }
    // Several cubes added between two draws cost one rebuild.
    displayStale = true;
}

void Effect34::updateCube(int index, const Vector3& centre, float halfSize)
{
    if (index < 0 || index >= getCubeCount()) {
        debugLog(String("Effect34::updateCube - no cube ") + index);
        return;
    }
    // Normals can stay: a corner's direction from the centre does not change when the cube moves
    // or takes another positive size.
    for (int k = 0; k < cornersPerCube; k++) cubes->vertices[cornersPerCube * index + k] = centre + corner(k, halfSize);
    positionsChanged = true;
}

void Effect34::advanceTime(double seconds)
{
    if (enabled) time += seconds;
}

void Effect34::render(Object* caller, int pass)
{
    (void)caller;
    // Without a cube there is no display to draw (asking for one would be fatal).
    if (!renderer || !drawsIn(pass, passNormal | passScreenFilter | passGlow) || !cubes || cubes->getNumFaces() == 0)
        return;
    renderer->setTexture(0, texture.get());
    renderer->setObjectTransform(transform, 0);
    // The rebuild comes first because a cube may be added and moved before the first draw, and the
    // position update needs an existing display.
    if (displayStale) {
        cubes->createMeshDisplay(renderer, true);
        displayStale = false;
    }
    if (positionsChanged) {
        cubes->updateMeshDisplay(false, false, false, true);
        positionsChanged = false;
    }
    cubes->renderMeshDisplay();
}
