/*
 * Darkens the picture with soft round dots that are subtracted from it in screen space. Each group
 * owns a generated dot texture, a list of dots and one mesh holding a quad per visible dot.
 * setSize stores the common size, advanceTime passes it to the dots and marks them changed, and
 * render has rebuildMesh regenerate the quads before drawing. A new size therefore shows only
 * after the next advance.
 */
#include "effects/Effect16.h"

#include <cmath>

#include "bases/PartSTDFunctions.h"
#include "core/Projection.h"
#include "core/mathHelpers.h"
#include "io/Image.h"
#include "render/Mesh.h"
#include "render/Renderer.h"
#include "render/Texture.h"
#include "render/TextureFormat.h"
#include "render/quadFaces.h"

Sprite2D::Sprite2D()
{
    x = randomFloat();
    y = randomFloat();
    // With a random value from 0 to 1 the offset lies between -0.5 and -0.3, so a new dot has a
    // negative size and stays hidden until advanceTime adds a large enough common size. At a
    // common size of 0.4 the dots range from -0.1, hidden, to 0.1, and from 0.5 on all of them
    // show.
    sizeOffset = randomFloat() * 0.2f - 0.5f;
    size = sizeOffset;
}

SpriteGroup::SpriteGroup() = default;

SpriteGroup::~SpriteGroup() = default;

float softDotGrey(int column, int row, int edge)
{
    float half = float(edge) / 2;
    if (half <= 0) return 0;
    float dx = float(column) - half;
    float dy = float(row) - half;
    // Falls from 1 in the middle to 0 at the rim, and squaring softens the slope. For edge 64,
    // column 48 in row 32 is 16 pixels from the centre, so e is 0.5 and the grey 0.25; corners
    // would be negative and are cut to 0.
    float e = 1 - std::sqrt(dx * dx + dy * dy) / half;
    if (e < 0) e = 0;
    return e * e;
}

Effect16::Effect16(Renderer* renderer) : Effect(renderer) {}

Effect16::~Effect16() = default;

void Effect16::init()
{
    time = 0;
    SpriteGroup* group = addGroup(textureEdge);
    group->dots.append(dotCount);
}

SpriteGroup* Effect16::addGroup(int edge)
{
    Ref<SpriteGroup> group(new SpriteGroup);
    *groups.append() = group;

    if (renderer) {
        group->texture = renderer->createTexture();
        group->texture->create(edge, edge, true, defaultTextureFormat);
        Ref<Image> top = group->texture->getImage(0);
        if (top && !top->isEmpty()) {
            // Both limits matter: the loops stay inside the image even if it is smaller than the
            // requested edge.
            for (int i = 0; i < edge && i < top->height; i++) {
                for (int j = 0; j < edge && j < top->width; j++) {
                    float v = softDotGrey(j, i, edge);
                    top->pixels[i * top->width + j] = Color(v, v, v, 1).toARGB();
                }
            }
            // The smaller levels are derived from level 0, so this has to follow the loops that
            // fill it.
            group->texture->generateMipLevelsFromTop();
        }
        group->texture->finalize();
    }

    group->mesh = new Mesh;
    group->mesh->setNumberOfMaterials(1);
    group->mesh->getMaterial(0)->twoSided = true;
    group->mesh->setNumberOfTextureSets(1);
    return group.get();
}

void Effect16::setSize(float newSize)
{
    // A size of practically zero switches the effect off, which also stops advanceTime, so the
    // dots keep their last sizes until a larger size is set.
    setEnabled(newSize > 1e-7f);
    size = newSize;
}

void Effect16::advanceTime(double seconds)
{
    if (!enabled) return;
    time += seconds;
    for (int g = 0; g < groups.getCount(); g++) {
        for (Sprite2D& dot : groups[g]->dots) {
            dot.size = size + dot.sizeOffset;
            dot.changed = true;
        }
    }
}

void Effect16::rebuildMesh(SpriteGroup& group)
{
    for (Sprite2D& dot : group.dots) {
        if (!dot.changed) continue;
        dot.changed = false;
        // The flags of the single dots are gathered into one for the group, because one changed
        // dot means rebuilding the whole mesh.
        group.rebuild = true;
    }
    if (!group.rebuild) return;

    Mesh& mesh = *group.mesh;
    TexFaceSet* texFaces = mesh.getTexFaceSet(0);
    TexCoordSet* coords = mesh.getTexCoordSet(0);
    mesh.faces.clear();
    texFaces->texFaces.clear();
    coords->coords.clear();
    mesh.vertices.clear();
    mesh.normals.clear();
    mesh.colors.clear();
    // The lists were just emptied, so the append bases must return to zero too, or the first new
    // quad would be indexed from the old end.
    mesh.resetAppendBases();
    texFaces->base = 0;
    coords->base = 0;

    for (const Sprite2D& dot : group.dots) {
        float s = dot.size;
        // A negative size would turn the quad inside out. The size is half the quad's edge: a dot
        // at x = 0.5 with size 0.1 spans -0.1 to 0.1 around the screen's middle.
        if (s < 0) continue;
        float left = dot.x - s - 0.5f, right = dot.x + s - 0.5f;
        float top = dot.y + s - 0.5f, bottom = dot.y - s - 0.5f;
        mesh.addVertices(4, true);
        mesh.getVertex(0)->set(left, top, 0);
        mesh.getVertex(1)->set(right, top, 0);
        mesh.getVertex(2)->set(right, bottom, 0);
        mesh.getVertex(3)->set(left, bottom, 0);
        mesh.addColors(1, true);
        mesh.getColor(0)->set(dot.colour.r, dot.colour.g, dot.colour.b, 1);
        mesh.addFaces(2, true);
        setQuadFaces(mesh, 0, true);
        coords->add(4, true, 2);
        coords->get(0)->set(0, 0, 0, 0);
        coords->get(1)->set(1, 0, 0, 0);
        coords->get(2)->set(1, 1, 0, 0);
        coords->get(3)->set(0, 1, 0, 0);
        texFaces->add(2, true);
        setQuadTexFaces(mesh, 0, true);
    }
    // Without visible dots no new display is made; render checks the vertex count as well, so a
    // display from an earlier build is not drawn.
    if (mesh.getNumVertices() > 0) mesh.createMeshDisplay(renderer, false);
    group.rebuild = false;
}

void Effect16::render(Object* caller, int pass)
{
    if (!renderer || !drawsIn(pass, passNormal | passGlow)) return;
    // Changed only after the early return, so every path from here on reaches the setProjection
    // call that puts the old projection back.
    Projection kept = setScreenSpace(renderer);
    renderer->setRenderState(RS::lighting, 0);
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::one);
    // The result is destination minus source: a dot value of 0.25 over 0.8 leaves 0.55, and the
    // black rim of the texture changes nothing.
    renderer->setRenderState(RS::blendOp, BlendOperation::revSubtract);
    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setDeferred(0);
    renderer->setRenderState(RS::cullMode, CullMode::ccw);
    for (int g = 0; g < groups.getCount(); g++) {
        SpriteGroup& group = *groups[g];
        if (group.mesh.isEmpty()) continue;
        rebuildMesh(group);
        if (group.mesh->getNumVertices() == 0 || !group.mesh->getDisplay()) continue;
        renderer->setTexture(0, group.texture.get());
        group.mesh->renderMeshDisplay();
    }
    renderer->setRenderState(RS::cullMode, CullMode::ccw);
    // Back to adding, since later blended drawing would otherwise subtract as well.
    renderer->setRenderState(RS::blendOp, BlendOperation::add);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
    renderer->setProjection(kept);
}
