/*
 * Turns a list of sprites into camera-facing quads and draws them through the renderer's deferred
 * queue. render first calls buildDisplayList, which compares the changed flag and the last camera
 * rotation to decide whether makeQuads has to run. The accessors raise that flag when they hand
 * out a pointer, before the caller has written anything through it.
 */
#include "render/Particles.h"

#include "core/diagnostics.h"
#include "render/Mesh.h"
#include "render/Renderer.h"
#include "render/quadFaces.h"

namespace {

// Compares exactly, without a tolerance, so even the smallest turn of the camera counts.
bool differs(const Matrix& a, const Matrix& b)
{
    for (int i = 0; i < 16; i++)
        if (a.data()[i] != b.data()[i]) return true;
    return false;
}

} // namespace

Particles::Particles(Renderer* renderer) : mesh(new Mesh), renderer(renderer) { mesh->setNumberOfTextureSets(1); }

Particles::~Particles() = default;

int Particles::addMaterials(int n)
{
    mesh->addMaterials(n);
    changed = true;
    return mesh->getNumMaterials() - 1;
}

Material* Particles::getMaterial(int index)
{
    // The flag is raised on fetching, not on writing. A pointer kept across a build must be
    // fetched again, or later edits through it go unnoticed.
    changed = true;
    return mesh->getMaterial(index);
}

void Particles::addParticles(int n)
{
    if (n <= 0) return;
    particles.append(n);
    changed = true;
}

Particle* Particles::getParticle(int index)
{
    changed = true;
    return particles.at(index);
}

// Empties the geometry but keeps the materials, which the particles refer to by index.
void Particles::clearGeometry()
{
    mesh->setNumberOfVertices(0);
    mesh->setNumberOfNormals(0);
    mesh->colors.clear();
    mesh->setNumberOfFaces(0);
    mesh->blendWeights.clear();
    if (mesh->getNumTextureSets() > 0) {
        mesh->getTexCoordSet(0)->coords.clear();
        mesh->getTexFaceSet(0)->texFaces.clear();
    }
    mesh->resetAppendBases();
}

void Particles::makeQuads(const Matrix& cameraRotation)
{
    TexCoordSet* coords = mesh->getTexCoordSet(0);
    TexFaceSet* texFaces = mesh->getTexFaceSet(0);
    for (const Particle& particle : particles) {
        float s = particle.size;
        // The corners go round from top left to bottom left, matching the texture coordinates set
        // below. A size of 2 gives a square 4 units wide.
        const Vector3 corners[4] = {Vector3(-s, s, 0), Vector3(s, s, 0), Vector3(s, -s, 0), Vector3(-s, -s, 0)};
        Matrix m;
        // The order matters: the sprite spins in its own plane, then turns with the camera, and
        // the position goes in last so that neither rotation moves it.
        m.setRotationZ(particle.rotation);
        m.multiply(cameraRotation);
        m.setTranslation(particle.position);

        // Appending moves the mesh's base, so indices 0 to 3 below mean this quad's corners and
        // not those of the first quad.
        mesh->addVertices(4, true);
        for (int i = 0; i < 4; i++) {
            Vector3 corner = corners[i];
            corner.transformCoord(m);
            *mesh->getVertex(i) = corner;
        }
        // One colour serves the whole quad rather than one for each corner.
        mesh->addColors(1, true);
        *mesh->getColor(0) = particle.color;

        coords->add(4, true, 2);
        coords->get(0)->set(0, 0, 0, 0);
        coords->get(1)->set(1, 0, 0, 0);
        coords->get(2)->set(1, 1, 0, 0);
        coords->get(3)->set(0, 1, 0, 0);
        texFaces->add(2, true);
        setQuadTexFaces(*mesh, 0, true);

        mesh->addFaces(2, true);
        setQuadFaces(*mesh, particle.material, true);
    }
}

void Particles::buildDisplayList()
{
    if (kind == PARTICLE3D) {
        mesh->deleteMeshDisplay();
        builtCount = 0;
        if (!changed) return;
        changed = false;
        clearGeometry();
        debugLog("Particles::buildDisplayList - PARTICLE3D not yet implemented");
        return;
    }
    if (kind != cameraFacing) return;

    clearGeometry();
    Matrix rotation = renderer ? renderer->getViewTransform() : Matrix();
    // Without the translation, a camera that moves but does not turn causes no rebuild, and no
    // camera offset gets into the quads.
    rotation.setTranslation(0, 0, 0);
    if (!changed && !differs(rotation, lastCameraRotation)) return;
    lastCameraRotation = rotation;
    changed = false;

    int count = particles.getCount();
    // A device buffer of no vertices cannot be made: an empty set has no display at all.
    if (count == 0) {
        mesh->deleteMeshDisplay();
        builtCount = 0;
        return;
    }
    makeQuads(rotation);
    // Buffers can be rewritten only if they have the same size: going from 10 to 11 particles
    // raises the vertices from 40 to 44 and needs a new display.
    if (count == builtCount && mesh->getDisplay()) {
        mesh->updateMeshDisplay(false, true, true, true);
    } else {
        mesh->createMeshDisplay(renderer, true);
    }
    builtCount = count;
}

void Particles::render()
{
    buildDisplayList();
    if (!mesh->getDisplay() || !renderer) return;
    // Deferred mode has to be on before the mesh is rendered, so that its triangles are queued for
    // drawDeferred to draw.
    renderer->setDeferred(1);
    mesh->renderMeshDisplay();
    renderer->drawDeferred();
    renderer->setDeferred(1);
}
