/*
 * Grows a branching plant from a bracketed L-system and draws it as additive, sphere-mapped
 * geometry that sways with the clock. init makes the mesh and sets the axiom and its rule, so it
 * has to come first. generate resets the turtle and walks the axiom: expand recurses through the
 * replacements, interpret acts on the symbols, and turn and appendSpike change the shared frame
 * and mesh. The angles kept in turns outlive a generation, so the same walk gives the same
 * branching. render regenerates before its additive draws, while the screen filter pass reuses the
 * last generation.
 */
#include "effects/Effect29.h"

#include "bases/PartSTDFunctions.h"
#include "core/Color.h"
#include "core/mathHelpers.h"
#include "render/CubeTexture.h"
#include "render/Mesh.h"
#include "render/RM_Texture.h"
#include "render/Renderer.h"
#include "render/SphereMapTexture.h"

namespace {

constexpr float twoPi = 6.2831855f;
constexpr float degrees = 0.017453292f;
constexpr float spikeRadius = 5;

bool isLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

} // namespace

Effect29::Effect29(Renderer* renderer) : Effect(renderer) {}

Effect29::~Effect29() = default;

void Effect29::init()
{
    time = 0;
    // Levels 0 to 3 are walked. The rule holds eleven F and eleven turns, so the plant has 1 + 11
    // + 121 + 1331 = 1464 segments and 11 * 133 = 1463 turns; one more level would make it about
    // eleven times as large.
    depth = 4;
    setAxiom("F");
    setRule('F', "+FF+[+F[F]-F-F]-[-F+F-[F]++F]F");

    plant = new Mesh;
    plant->setNumberOfMaterials(1);
    Material* material = plant->getMaterial(0);
    material->twoSided = false;
    material->lit = false;
    material->blendOp = 0;
    material->clearTextureWhenUntextured = true;
    plant->addColors(1, false);
    plant->getColor(0)->set(1, 1, 1, 1);

    texture = rmTexture.getSphereMapTexture("tronic2");

    generate();
    plant->createMeshDisplay(renderer, true);
    displayVertices = plant->getNumVertices();
    displayFaces = plant->getNumFaces();
}

void Effect29::setRule(char symbol, const String& replacement)
{
    // The cast keeps a negative char from becoming a negative index.
    const int code = uint8_t(symbol);
    if (rules.getCount() < code + 1) rules.setSize(code + 1);
    rules[code] = replacement;
}

void Effect29::generate()
{
    if (plant.isEmpty()) return;
    turtle.frame.setIdentity();
    turtle.segmentLength = 10;
    sides = 3;
    plant->vertices.clear();
    plant->normals.clear();
    plant->faces.clear();
    plant->resetAppendBases();
    stack.clear();
    // Replays the stored angles: the n-th turn met takes entry n again. The entries are not
    // cleared, or the plant would branch differently at each generation.
    turnIndex = 0;
    for (int i = 0; i < axiom.getLength(); i++) expand(uint8_t(axiom[i]), 0);
}

void Effect29::expand(uint8_t symbol, int level)
{
    // The symbol acts before its replacement is walked, so a replaced F still draws its own
    // segment and its children grow on from the end of it.
    interpret(symbol);
    if (level + 1 >= depth || !isLetter(symbol) || symbol >= rules.getCount()) return;
    const String& rule = rules[symbol];
    for (int i = 0; i < rule.getLength(); i++) expand(uint8_t(rule[i]), level + 1);
}

void Effect29::interpret(uint8_t symbol)
{
    switch (symbol) {
    case '+':
    case '-': turn(); break;
    case 'F': {
        Vector3 end(0, turtle.segmentLength, 0);
        end.transformCoord(turtle.frame);
        // The spike starts at the frame's position, so it has to be appended before the turtle
        // moves to the end point.
        appendSpike(end);
        turtle.frame.setTranslation(end);
        break;
    }
    case '[': *stack.append() = turtle; break;
    case ']':
        // A closing bracket without its opening one leaves the turtle where it is.
        if (stack.getCount() > 0) {
            turtle = stack[stack.getCount() - 1];
            stack.setSize(stack.getCount() - 1);
        }
        break;
    default: break;
    }
}

void Effect29::turn()
{
    float ax, ay, az;
    if (turnIndex < turns.getCount()) {
        const Vector3& base = turns[turnIndex];
        // Half the clock gives a sway period of about 12.6 seconds; the amplitudes are radians,
        // 0.35 being about 20 degrees. The sway is not stored back, so the base angle cannot
        // drift.
        float t = float(time * 0.5);
        ax = base.x + 0.35f * fastSin(t + 0.7854f);
        ay = base.y + 0.45f * fastSin(t + 3.1416f);
        az = base.z + 0.55f * fastSin(t + 3.1416f + 0.7854f);
    } else {
        ax = ((randomFloat() - 0.5f) * 26 + 20) * degrees;
        ay = ((randomFloat() - 0.5f) * 26 + 80) * degrees;
        az = ((randomFloat() - 0.5f) * 26 + 80) * degrees;
        // Stored without sway. With random numbers from 0 to 1, x lies between 7 and 33 degrees, y
        // and z between 67 and 93.
        turns.append()->set(ax, ay, az);
    }
    Matrix rotation, about;
    rotation.setRotationX(ax);
    about.setRotationY(ay);
    rotation *= about;
    about.setRotationZ(az);
    rotation *= about;
    rotation *= turtle.frame;
    turtle.frame = rotation;
    turnIndex++;
}

// Appends one segment as n copies of the start point, each with its own side normal, and a ring of
// radius 5 around the end. For n = 3 that is 6 vertices and 3 * 3 - 2 = 7 faces, six for the sides
// and one for the cap. Indices count within the new block until addMeshBases shifts them.
void Effect29::appendSpike(const Vector3& end)
{
    Mesh& mesh = *plant;
    const int n = sides;
    const Vector3 apex = turtle.frame.getTranslation();
    mesh.addVertices(2 * n, true);
    mesh.addNormals(2 * n, true);
    mesh.addFaces(3 * n - 2, true);
    for (int k = 0; k < n; k++) {
        float phi = float(k) / float(n) * twoPi;
        Vector3 corner(spikeRadius * fastSin(phi), 0, spikeRadius * fastCos(phi));
        corner.transformNormal(turtle.frame);
        *mesh.getVertex(k) = apex;
        *mesh.getVertex(n + k) = end + corner;
        Vector3 normal = corner.getNormalized();
        *mesh.getNormal(k) = normal;
        *mesh.getNormal(n + k) = normal;
    }
    for (int k = 0; k < n; k++) {
        int next = (k + 1) % n;
        mesh.getFace(2 * k)
            ->setVertexIndices(n + next, n + k, k)
            ->normalIndicesFromVertices()
            ->setColorIndices(0, 0, 0)
            ->setMaterial(0)
            ->addMeshBases(&mesh);
        mesh.getFace(2 * k + 1)
            ->setVertexIndices(k, next, n + next)
            ->normalIndicesFromVertices()
            ->setColorIndices(0, 0, 0)
            ->setMaterial(0)
            ->addMeshBases(&mesh);
    }
    for (int j = 0; j <= n - 3; j++) {
        mesh.getFace(2 * n + j)
            ->setVertexIndices(n, n + j + 1, n + j + 2)
            ->normalIndicesFromVertices()
            ->setColorIndices(0, 0, 0)
            ->setMaterial(0)
            ->addMeshBases(&mesh);
    }
}

void Effect29::drawOnce(const Matrix& world)
{
    renderer->setObjectTransform(world, 0);
    plant->renderMeshDisplay();
}

void Effect29::render(Object* caller, int pass)
{
    if (!renderer || plant.isEmpty() || !drawsIn(pass, passNormal | passGlow | passScreenFilter)) return;
    renderer->setRenderState(RS::lighting, 0);
    // Locked after the value is set, so the material cannot switch lighting back on during the
    // draws; the texture below is held the same way.
    renderer->setRenderStateEnabled(RS::lighting, false);
    renderer->setObjectTransform(Matrix(), 0);
    renderer->setTexture(0, texture.get());
    renderer->setRenderStateEnabled(RSLock::textures, false);

    if (pass == passScreenFilter) {
        drawOnce(Matrix());
    } else {
        generate();
        // Equal counts are enough: each spike has the same index pattern, so the same number of
        // vertices and faces means the same topology.
        if (plant->getNumVertices() == displayVertices && plant->getNumFaces() == displayFaces) {
            plant->updateMeshDisplay(false, false, false, true);
        } else {
            // A changed axiom or rule changes the topology: the display is built for it anew.
            plant->createMeshDisplay(renderer, true);
            displayVertices = plant->getNumVertices();
            displayFaces = plant->getNumFaces();
        }
        renderer->setRenderState(RS::alphaBlendEnable, 1);
        renderer->setRenderState(RS::srcBlend, BlendFactor::one);
        renderer->setRenderState(RS::destBlend, BlendFactor::one);
        renderer->setDeferred(2);
        Matrix turned;
        drawOnce(turned);
        turned.setRotationY(2.0944f);
        drawOnce(turned);
        turned.setRotationY(4.1888f);
        drawOnce(turned);
    }

    renderer->setRenderStateEnabled(RSLock::textures, true);
    renderer->setRenderStateEnabled(RS::lighting, true);
    if (pass != passScreenFilter) {
        renderer->setDeferred(1);
        // Blending off again, so that the next component's opaque geometry is not added.
        renderer->setRenderState(RS::alphaBlendEnable, 0);
    }
}

void Effect29::advanceTime(double seconds)
{
    if (enabled) time += seconds;
}
