// The mesh display on the recording device: corner merging and chunking, the range checks of
// the build, empty meshes, the draw states of a part, texture slots, texture replacement and
// in-place refreshing.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "meshDisplayTestMeshes.h"
#include "render/CubeTexture.h"
#include "render/IndexBuffer.h"
#include "render/MeshDisplay.h"
#include "render/RM_Texture.h"
#include "render/SphereMapTexture.h"
#include "render/Texture.h"
#include "render/VertexBuffer.h"
#include "renderTestSupport.h"
#include "support/captureLog.h"

using namespace testmeshes;

namespace {

// Each test runs on a freshly started harness with a scene already open. The texture cache
// `rmTexture` is global, so the fixture ties it to the current renderer on start and empties it
// again before that renderer goes away. Meshes are locals of the test bodies and are therefore
// destroyed before TearDown runs.
struct MeshDisplayTest : ::testing::Test {
    void SetUp() override { start(GfxCaps()); }

    // May be called again inside a test to swap in a device with other limits. Displays built on
    // the previous renderer must be gone by then, and `r` and any pointer taken from device() must
    // be fetched anew.
    void start(const GfxCaps& caps)
    {
        // The cache is emptied while the old renderer still exists, because the assignment on the
        // next line destroys the old harness once the new one is constructed.
        rmTexture.clear();
        harness = std::make_unique<RenderHarness>();
        harness->config.caps = caps;
        ASSERT_TRUE(harness->start());
        r = harness->renderer.get();
        rmTexture.setRenderer(r);
        r->beginScene();
    }

    // gtest calls this before the fixture's members are destroyed, so the cached textures are
    // released while the harness is still alive. The null renderer keeps the global cache from
    // pointing at a dead one between tests.
    void TearDown() override
    {
        rmTexture.clear();
        rmTexture.setRenderer(nullptr);
    }

    // Device vertex j of a part, read back from its buffer.
    std::vector<uint8_t> vertexBytes(const MeshDisplayPart& part, int j)
    {
        // The bytes are copied out before unLock, since the locked pointer is not to be used
        // afterwards. One vertex is as long as the stride of the part's own format, which differs
        // with the attributes the mesh has.
        VertexBuffer& vb = *part.vertexBuffer;
        int stride = vb.getFormat()->getStride();
        const uint8_t* p = vb.lock(j, 1, true);
        std::vector<uint8_t> out(p, p + stride);
        vb.unLock();
        return out;
    }

    // `offset` is a byte offset from the part's format and must not be negative. Formats report an
    // absent attribute with a negative offset, which would wrap to a huge index here, so callers
    // use it for attributes they know are present.
    Vector3 vectorAt(const MeshDisplayPart& part, int j, int offset)
    {
        std::vector<uint8_t> v = vertexBytes(part, j);
        return Vector3(floatAt(&v[size_t(offset)]), floatAt(&v[size_t(offset) + 4]), floatAt(&v[size_t(offset) + 8]));
    }

    // Counts triangles in part order, three indices each, so that an expected list such as {8, 4}
    // checks the number of parts, their order and their sizes in one comparison.
    std::vector<int> partTriangleCounts(const Mesh& mesh)
    {
        std::vector<int> counts;
        for (int i = 0; i < mesh.getDisplay()->getPartCount(); i++)
            counts.push_back(mesh.getDisplay()->getPart(i)->indexBuffer->getIndexCount() / 3);
        return counts;
    }

    // Looked up on each call instead of being stored, because start() replaces the harness and its
    // device with it.
    RecordingDevice* device() const { return harness->device(); }

    std::unique_ptr<RenderHarness> harness;
    // Borrowed from `harness`, and valid until the next start().
    Renderer* r = nullptr;
};

// Expects channel 0 to exist already, so that the appended channel becomes number 1. Its face list
// matches the 12 faces, but its coordinate list is empty. The indices differ between the two
// triangles of a side, so if the channel took part in merging, the cube would need 36 device
// vertices instead of 24.
void addEmptyChannel(Mesh& mesh)
{
    *mesh.texFaceSets.append() = new TexFaceSet;
    *mesh.texCoordSets.append() = new TexCoordSet;
    mesh.getTexFaceSet(1)->setCount(12);
    mesh.getTexCoordSet(1)->components = 3;
    for (int f = 0; f < 12; f++) mesh.getTexFaceSet(1)->get(f)->setIndices(f, f + 1, f + 2);
}

// Six texture faces for 12 faces switch the channel off for the whole mesh, not just for the last
// six faces. With no coordinates left to tell corners apart, the cube falls back to its 8 shared
// vertices.
void shortenChannel(Mesh& mesh) { mesh.getTexFaceSet(0)->texFaces.setSize(6); }

// Nine copies of channel 0: one more than a device vertex can carry.
void nineChannels(Mesh& mesh)
{
    // The copies carry the same indices as channel 0, so they split no corner that channel 0 does
    // not split already. The vertex count stays at 24 and only the number of sets is put to the
    // test.
    for (int c = 1; c < 9; c++) {
        Ref<TexFaceSet> faces(new TexFaceSet(*mesh.getTexFaceSet(0)));
        Ref<TexCoordSet> coords(new TexCoordSet(*mesh.getTexCoordSet(0)));
        *mesh.texFaceSets.append() = faces;
        *mesh.texCoordSets.append() = coords;
    }
}

// A device vertex stands for one combination of vertex, normal, colour and coordinate indices. The
// cube gives 6 sides x 4 corners = 24 when coordinates are shared per side, 12 triangles x 3 = 36
// when every triangle has its own normal, and 8 when the position index alone counts.
TEST_F(MeshDisplayTest, CornersMergeOnlyWhenEveryUsedIndexAgrees)
{
    // `change` may be null and is applied between makeCube and the build. `sets` is the number of
    // coordinate sets in the vertex format, which counts a channel even if it has no coordinates
    // to write.
    struct Case {
        const char* what;
        bool perTriangleNormals;
        void (*change)(Mesh&);
        int deviceVertices;
        int sets;
    };
    const Case cases[] = {
        {"shared coordinates per side", false, nullptr, 24, 1},
        {"a normal per triangle is never merged", true, nullptr, 36, 1},
        {"a channel without coordinates takes no part", false, addEmptyChannel, 24, 2},
        {"a channel with fewer texture faces than faces has no coordinates", false, shortenChannel, 8, 1},
        {"nine channels are cut to eight", false, nineChannels, 24, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture per case, so that the check for the channel warning cannot be satisfied by
        // an earlier case.
        CaptureLog log;
        Mesh mesh;
        makeCube(mesh, 1, Vector3(), true, c.perTriangleNormals);
        if (c.change) c.change(mesh);
        mesh.createMeshDisplay(r, false);
        ASSERT_EQ(mesh.getDisplay()->getPartCount(), 1);
        const MeshDisplayPart& part = *mesh.getDisplay()->getPart(0);
        EXPECT_EQ(part.vertexBuffer->getVertexCount(), c.deviceVertices);
        // Merging lowers the number of vertices only. The index count stays at 12 x 3 whatever the
        // case.
        EXPECT_EQ(part.indexBuffer->getIndexCount(), 36);
        EXPECT_TRUE(part.sourceVertices.getCount() == 0) << "a static display keeps no source lists";
        const VertexFormat& format = *part.vertexBuffer->getFormat();
        EXPECT_EQ(format.getNormalOffset() >= 0, c.perTriangleNormals);
        // The cube has no colours, and an attribute the mesh lacks takes no room in the vertex,
        // which shows as a negative offset.
        EXPECT_LT(format.getDiffuseOffset(), 0);
        EXPECT_EQ(format.getTexCoordCount(), c.sets);
        // Only the nine-channel case expects 8 sets, so `c.sets == 8` picks it out. In the other
        // cases the warning must be absent.
        EXPECT_EQ(log.contains("Mesh::createMeshDisplay - more than 8 texture channels:9"), c.sets == 8);
        // Sets that are not written read as zeros.
        int unwritten = c.change == addEmptyChannel ? 1 : c.change == shortenChannel ? 0 : -1;
        // -1 marks the cases in which all sets have coordinates, so there is nothing to compare
        // with zero.
        if (unwritten < 0) continue;
        for (int j = 0; j < part.vertexBuffer->getVertexCount(); j++) {
            std::vector<uint8_t> v = vertexBytes(part, j);
            int at = format.getTexCoordOffset(unwritten);
            for (int k = 0; k < format.getTexCoordSize(unwritten); k++) EXPECT_EQ(floatAt(&v[size_t(at + 4 * k)]), 0.0f);
        }
    }
}

// Faces 0 to 3 use material 2 and the rest material 0, so the order of the faces is the reverse of
// the order of the materials. Material 1 has no faces and gets no part. A part's index is thus not
// its material's index: part 1 belongs to material 2.
TEST_F(MeshDisplayTest, PartsFollowMaterialOrderAndSkipMaterialsWithoutFaces)
{
    Mesh mesh;
    makeCube(mesh);
    // Comes after makeCube, which adds a material only when there is none and would leave the
    // count at 1.
    mesh.setNumberOfMaterials(3);
    mesh.getMaterial(2)->twoSided = false;
    for (int f = 0; f < 12; f++) mesh.faces[f].setMaterial(f < 4 ? 2 : 0);
    mesh.createMeshDisplay(r, false);
    ASSERT_EQ(mesh.getDisplay()->getPartCount(), 2);
    EXPECT_EQ(mesh.getDisplay()->getPart(0)->material->materialIndex, 0);
    EXPECT_EQ(mesh.getDisplay()->getPart(1)->material->materialIndex, 2);
    EXPECT_FALSE(mesh.getDisplay()->getPart(1)->material->twoSided);
    EXPECT_EQ(partTriangleCounts(mesh), (std::vector<int>{8, 4}));
    // Corners are shared within a part only: the faces of material 2 come from two sides.
    EXPECT_EQ(mesh.getDisplay()->getPart(1)->vertexBuffer->getVertexCount(), 8);
}

// Low device limits are raised to a minimum and high ones capped before a mesh is cut. The
// expected cuts lie four short of the limit: 1023 - 4 = 1019 triangles, and 4095 - 4 = 4091
// vertices, which triangle 1364 passes by ending at 4092. In the same way 65535 - 4 = 65531 is
// passed by triangle 21844, ending at 65532.
TEST_F(MeshDisplayTest, ChunksStayWithinTheDeviceLimits)
{
    // `separateCorners` decides which limit is reached. With three vertices shared by all
    // triangles only the primitive limit can cut, and with separate vertices the vertex limit cuts
    // first.
    struct Case {
        const char* what;
        uint32_t maxVertexIndex;
        uint32_t maxPrimitiveCount;
        int triangles;
        bool separateCorners;
        std::vector<int> parts;
    };
    const Case cases[] = {
        {"a primitive limit of 100 counts as 1023", 65535, 100, 2000, false, {1019, 981}},
        {"a vertex limit of 2000 counts as 4095", 2000, 0xFFFFF, 1400, true, {1364, 36}},
        {"a vertex limit of 1,000,000 counts as 65535", 1000000, 0xFFFFF, 21845, true, {21844, 1}},
    };
    // Below 4095 the parts outgrow the device's own vertex limit, which the index buffer
    // reports; only the cut is looked at here.
    CaptureLog log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GfxCaps caps;
        caps.maxVertexIndex = c.maxVertexIndex;
        caps.maxPrimitiveCount = c.maxPrimitiveCount;
        // Replaces the renderer made by SetUp. The mesh of the previous round has already gone out
        // of scope, so no display outlives its device.
        start(caps);
        Mesh mesh;
        mesh.setNumberOfMaterials(1);
        // Either every triangle has its own three vertices, or all reuse the same three.
        mesh.setNumberOfVertices(c.separateCorners ? 3 * c.triangles : 3);
        for (int i = 0; i < mesh.getNumVertices(); i++) mesh.vertices[i].set(float(i), float(i % 3), 0);
        mesh.setNumberOfFaces(c.triangles);
        for (int t = 0; t < c.triangles; t++) {
            int base = c.separateCorners ? 3 * t : 0;
            mesh.faces[t].setVertexIndices(base, base + 1, base + 2);
        }
        mesh.createMeshDisplay(r, false);
        EXPECT_EQ(partTriangleCounts(mesh), c.parts);
        // A triangle that crosses the corner limit still completes in its part.
        if (c.separateCorners) {
            // No corner is shared here, so the vertex count must be exactly three per triangle. A
            // smaller number would mean that the last triangle had been torn apart by the cut.
            EXPECT_EQ(mesh.getDisplay()->getPart(0)->vertexBuffer->getVertexCount(), 3 * c.parts[0]);
        }
    }
}

// A bad vertex index drops the whole face, while a bad normal, colour or coordinate index keeps
// the face and writes a default in its place. Both the build and the later refresh have to apply
// this, because the lists can shrink in between.
TEST_F(MeshDisplayTest, IndicesOutsideTheirListsNeverReachTheLists)
{
    CaptureLog log;
    Mesh mesh;
    mesh.setName("bad");
    mesh.setNumberOfMaterials(1);
    mesh.setNumberOfVertices(3);
    mesh.vertices[0].set(0, 0, 0);
    mesh.vertices[1].set(1, 0, 0);
    mesh.vertices[2].set(0, 1, 0);
    mesh.setNumberOfNormals(1);
    mesh.normals[0].set(0, 0, -1);
    mesh.colors.setSize(1);
    mesh.colors[0].set(1, 0, 0, 1);
    mesh.setNumberOfTextureSets(1);
    mesh.getTexCoordSet(0)->setCount(1, 2);
    mesh.getTexCoordSet(0)->get(0)->set(0.25f, 0.75f, 0, 0);
    mesh.setNumberOfFaces(4);
    mesh.getTexFaceSet(0)->setCount(4);
    // Face 0 is sound; face 1 names normal 7, colour 9 and coordinates -4 and 900 at its corners
    // 0, 1 and 2; faces 2 and 3 name vertices outside the list (-1: not triangulated).
    mesh.faces[0].setVertexIndices(0, 1, 2);
    mesh.getTexFaceSet(0)->get(0)->setIndices(0, 0, 0);
    mesh.faces[1].setVertexIndices(0, 1, 2)->setNormalIndices(7, 0, 0)->setColorIndices(0, 9, 0);
    mesh.getTexFaceSet(0)->get(1)->setIndices(0, -4, 900);
    mesh.faces[2].setVertexIndices(0, -1, 2);
    mesh.faces[3].setVertexIndices(0, 1, 3);
    mesh.createMeshDisplay(r, true);

    // Two faces name missing vertices, yet the message appears once per build and not once per
    // face.
    EXPECT_EQ(log.count("Mesh::createMeshDisplay - wrong triangled mesh:bad"), 1);
    EXPECT_TRUE(log.quit());
    // Of the two bad coordinate indices only the negative one is logged. The index 900 gets its
    // zeros silently.
    EXPECT_EQ(log.count("Mesh::createDirectXBuffers - unknow how this could happen"), 1) << "the index -4";
    ASSERT_EQ(mesh.getDisplay()->getPartCount(), 1);
    const MeshDisplayPart& part = *mesh.getDisplay()->getPart(0);
    EXPECT_EQ(part.indexBuffer->getIndexCount(), 6) << "the two faces with vertices in the list";
    // Both faces use vertices 0, 1 and 2, but each corner of face 1 differs from face 0 in at
    // least one other index, so nothing merges. Device vertices 0 to 2 are the corners of face 0
    // in order, and 3 to 5 those of face 1, which is what the reads below rely on.
    ASSERT_EQ(part.vertexBuffer->getVertexCount(), 6);
    const VertexFormat& f = *part.vertexBuffer->getFormat();

    Vector3 n = vectorAt(part, 3, f.getNormalOffset());
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.y, 0);
    EXPECT_EQ(n.z, 0) << "normal outside: (0, 0, 0)";
    EXPECT_EQ(wordAt(&vertexBytes(part, 4)[size_t(f.getDiffuseOffset())]), 0xFFFFFFFFu) << "colour outside: white";
    // Colours are packed with alpha in the top byte, followed by red, green and blue, so (1, 0, 0,
    // 1) becomes 0xFFFF0000.
    EXPECT_EQ(wordAt(&vertexBytes(part, 0)[size_t(f.getDiffuseOffset())]), 0xFFFF0000u);
    // Vertex 4 had index -4 and vertex 5 index 900. Zeros differ from the only real coordinate
    // (0.25, 0.75), so a read of entry 0 by mistake would be noticed.
    for (int j : {4, 5}) {
        std::vector<uint8_t> v = vertexBytes(part, j);
        EXPECT_EQ(floatAt(&v[size_t(f.getTexCoordOffset(0))]), 0.0f) << "coordinate outside: zeros";
        EXPECT_EQ(floatAt(&v[size_t(f.getTexCoordOffset(0)) + 4]), 0.0f);
    }
    EXPECT_EQ(floatAt(&vertexBytes(part, 0)[size_t(f.getTexCoordOffset(0)) + 4]), 0.75f);

    // The refresh checks the same indices.
    log.clear();
    // Emptying the lists leaves the display's stored source indices pointing at nothing. Index 0,
    // valid at build time, is now out of range and must be treated like the bad ones.
    mesh.setNumberOfNormals(0);
    mesh.colors.clear();
    mesh.updateMeshDisplay(true, true, true, true);
    n = vectorAt(part, 0, f.getNormalOffset());
    EXPECT_EQ(n.z, 0) << "normal gone: (0, 0, 0)";
    EXPECT_EQ(wordAt(&vertexBytes(part, 0)[size_t(f.getDiffuseOffset())]), 0xFFFFFFFFu);
    EXPECT_EQ(floatAt(&vertexBytes(part, 5)[size_t(f.getTexCoordOffset(0))]), 0.0f);
}

// A mesh without faces is acceptable, and one without vertices is reported as fatal. Both still
// get a display object with zero parts, so later render and update calls find something to work on
// and do nothing.
TEST_F(MeshDisplayTest, EmptyMeshesGetADisplayThatDrawsNothing)
{
    struct Case {
        const char* what;
        int vertices;
        bool fatal;
    };
    const Case cases[] = {{"vertices but no faces", 3, false}, {"no vertices", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureLog log;
        Mesh mesh;
        mesh.setNumberOfMaterials(1);
        mesh.setNumberOfVertices(c.vertices);
        // Taken before the display is created, so the empty call lists below cover the build as
        // well as the render and update that follow.
        size_t mark = device()->mark();
        mesh.createMeshDisplay(r, true);
        ASSERT_NE(mesh.getDisplay(), nullptr);
        EXPECT_EQ(mesh.getDisplay()->getPartCount(), 0);
        EXPECT_EQ(log.contains("Mesh::createMeshDisplay - no vertices"), c.fatal);
        EXPECT_EQ(log.quit(), c.fatal);
        log.clear();
        // The build without vertices has asked to quit. Both the log and the quit request are
        // reset so that the last check of the loop speaks for render and update alone.
        clearQuit();
        mesh.renderMeshDisplay();
        mesh.updateMeshDisplay(true, true, true, true);
        EXPECT_TRUE(callsSince(device(), mark, "createVertexBuffer").empty());
        EXPECT_TRUE(callsSince(device(), mark, "drawIndexedPrimitive").empty());
        EXPECT_FALSE(log.quit());
    }

    CaptureLog log;
    // Having no display at all differs from having an empty one: rendering logs a message, while
    // updating is tolerated and leaves the face normals marked for recomputation.
    Mesh undisplayed;
    makeCube(undisplayed);
    undisplayed.renderMeshDisplay();
    EXPECT_TRUE(log.contains("Mesh::renderMeshDisplay - meshDisplay not created"));
    undisplayed.updateMeshDisplay(true, true, true, true);
    EXPECT_TRUE(undisplayed.faceNormalsDirty);
}

// Once drawn, a part leaves fixed default states behind and does not restore what the caller had
// set. The blend operation goes from min to add, and culling from none to ccw. Code drawing after
// a mesh must therefore set any other state it needs.
TEST_F(MeshDisplayTest, APartDrawsWithItsMaterialAndLeavesTheDefaults)
{
    Mesh mesh;
    makeCube(mesh, 1, Vector3(), false);
    Material* m = mesh.getMaterial(0);
    m->lit = true;
    m->twoSided = false;
    m->blendOp = 2;
    m->srcBlend = 4;
    m->destBlend = 5;
    m->diffuse.set(0.5f, 0.25f, 1, 1);
    m->power = 8;
    mesh.createMeshDisplay(r, false);

    r->setDeferred(0);
    // The states are set to differ from what the part needs, so the values found in the draw
    // record must have been set by the part itself.
    r->setRenderState(RS::lighting, 0);
    r->setRenderState(RS::alphaBlendEnable, 0);
    r->setRenderState(RS::cullMode, CullMode::none);
    r->setRenderState(RS::blendOp, BlendOperation::min);
    mesh.renderMeshDisplay();
    const DrawRecord* draw = device()->lastDraw();
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->primitiveCount, 12u);
    EXPECT_EQ(draw->renderState(RenderState::Lighting), 1u);
    EXPECT_EQ(draw->renderState(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(draw->renderState(RenderState::BlendOp), 2u);
    // The material's blend numbers are the renderer's own: 4 reaches the device as source alpha
    // and 5 as inverse source alpha.
    EXPECT_EQ(draw->renderState(RenderState::SrcBlend), uint32_t(Blend::SrcAlpha));
    EXPECT_EQ(draw->renderState(RenderState::DestBlend), uint32_t(Blend::InvSrcAlpha));
    // A blended part does not write depth, though the test never asks for this explicitly. Writing
    // is on again after the part.
    EXPECT_EQ(draw->renderState(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(draw->renderState(RenderState::CullMode), uint32_t(Cull::Ccw));
    EXPECT_FLOAT_EQ(r->getMaterial().diffuse.g, 0.25f);
    EXPECT_FLOAT_EQ(r->getMaterial().power, 8);

    EXPECT_EQ(r->getRenderState(RS::lighting), 0);
    EXPECT_EQ(r->getRenderState(RS::alphaBlendEnable), 0);
    EXPECT_EQ(r->getRenderState(RS::blendOp), BlendOperation::add);
    EXPECT_EQ(r->getRenderState(RS::zWriteEnable), 1);
    EXPECT_EQ(r->getRenderState(RS::cullMode), CullMode::ccw);
}

// Changes the display's copy of the material, not the mesh's Material. `object` is the pointer
// given to setRenderCallback and must stay valid while the mesh is rendered. The test below shows
// that a part is still drawn when this returns false.
bool makeTwoSided(Mesh* mesh, MeshDisplayMaterial* material, int value, void* object)
{
    material->twoSided = true;
    static_cast<std::vector<int>*>(object)->push_back(value + material->materialIndex);
    return false;
}

TEST_F(MeshDisplayTest, TheRenderCallbackSeesEachPartBeforeItIsDrawn)
{
    Mesh mesh;
    makeCube(mesh, 1, Vector3(), false);
    mesh.setNumberOfMaterials(2);
    mesh.getMaterial(0)->twoSided = false;
    mesh.getMaterial(1)->twoSided = false;
    for (int f = 6; f < 12; f++) mesh.faces[f].setMaterial(1);
    mesh.createMeshDisplay(r, false);
    std::vector<int> seen;
    mesh.setRenderCallback(makeTwoSided, 10, &seen);
    size_t first = device()->draws().size();
    mesh.renderMeshDisplay();
    // The user value 10 plus material indices 0 and 1 gives 10 and 11, which proves one call per
    // part, in part order.
    EXPECT_EQ(seen, (std::vector<int>{10, 11}));
    ASSERT_EQ(device()->draws().size(), first + 2);
    // The material was built one-sided, so culling is off only because the callback ran before the
    // states of that same draw were set.
    EXPECT_EQ(device()->draws().back().renderState(RenderState::CullMode), uint32_t(Cull::None));
}

// A marker within the name selects the kind of slot, and its "2" form makes the slot camera
// relative. The marker is cut out, any text in front of it is kept, and the result is lowered:
// "chrome!senvi-ball" is cached as "chromeball". Case does not matter for the markers or for
// "NoTexture".
TEST_F(MeshDisplayTest, TextureNamesChooseTheSlotKind)
{
    CaptureLog log; // the pictures do not exist; the cache makes 1x1 textures for them
    struct Case {
        const char* name;
        int kind;
        bool cameraRelative;
        const char* cached;
    };
    const Case cases[] = {
        {"Wood", TextureSlot::plainTexture, false, "wood"},
        {"!envi-sky", TextureSlot::cubeMap, false, "sky"},
        {"!ENVI2-Sky", TextureSlot::cubeMap, true, "sky"},
        {"chrome!senvi-ball", TextureSlot::sphereMap, false, "chromeball"},
        {"!senvi2-ball", TextureSlot::sphereMap, true, "ball"},
        {"NoTexture", TextureSlot::noTexture, false, nullptr},
    };
    Mesh mesh;
    makeCube(mesh, 1, Vector3(), true);
    for (const Case& c : cases) mesh.getMaterial(0)->textureNames.append()->operator=(c.name);
    mesh.createMeshDisplay(r, false);
    const MeshDisplayMaterial& m = *mesh.getDisplay()->getPart(0)->material;
    ASSERT_EQ(m.textureSlots.getCount(), 6);
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(m.textureSlots[i]->kind, cases[i].kind);
        EXPECT_EQ(m.textureSlots[i]->cameraRelative, cases[i].cameraRelative);
        // "NoTexture" asks for no texture, so there is no cache entry to look for.
        if (!cases[i].cached) continue;
        bool found = false;
        for (int e = 0; e < rmTexture.getEntryCount(); e++) {
            const TextureEntry& entry = rmTexture.getEntry(e);
            // The kind is compared along with the name, because an entry of the right name but
            // another kind would not be what the slot needs.
            if (entry.name == cases[i].cached && entry.kind == cases[i].kind) found = true;
        }
        EXPECT_TRUE(found);
    }

    // Each slot binds its stage; "notexture" empties stage 5.
    r->setDeferred(0);
    mesh.renderMeshDisplay();
    const DrawRecord* draw = device()->lastDraw();
    ASSERT_NE(draw, nullptr);
    // A slot's index is also its texture stage, so an empty slot keeps its place and the slots
    // behind it do not move up.
    EXPECT_EQ(draw->textures[0], m.textureSlots[0]->texture->getD3DTexture().get());
    EXPECT_EQ(draw->textures[1], m.textureSlots[1]->cubeTexture->getD3DTexture().get());
    EXPECT_EQ(draw->textures[3], m.textureSlots[3]->sphereMapTexture->getD3DTexture().get());
    EXPECT_EQ(draw->textures[5], nullptr);
}

// A camera relative slot puts the camera's rotation into the texture matrix of its stage, so the
// reflected surroundings turn with the view. The flag for this sits on the texture, not the slot,
// and is on only while the part draws.
TEST_F(MeshDisplayTest, CameraRelativeSlotsDrawWithTheCameraRotation)
{
    CaptureLog log;
    Mesh mesh;
    makeCube(mesh, 1, Vector3(), false);
    mesh.getMaterial(0)->textureNames.append()->operator=("!envi2-sky");
    mesh.getMaterial(0)->textureNames.append()->operator=("!senvi2-ball");
    mesh.createMeshDisplay(r, false);
    Matrix camera;
    camera.setRotationY(0.5f);
    // The translation is there to be ignored: if it leaked into the texture matrix, m41 would not
    // be 0.
    camera.setTranslation(3, 4, 5);
    r->setViewTransform(camera);
    r->setDeferred(0);
    mesh.renderMeshDisplay();

    const DrawRecord* draw = device()->lastDraw();
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->stageState(0, StageState::TexCoordIndex), TexCoordIndex::CameraSpaceReflectionVector);
    // The high bits select how coordinates are generated and the low bits hold the coordinate set,
    // here equal to the stage. For stage 0 the low bits are zero, so the mode stands alone.
    EXPECT_EQ(draw->stageState(1, StageState::TexCoordIndex), TexCoordIndex::CameraSpaceNormal | 1u);
    const Matrix& t0 = draw->state.textureMatrix[0];
    EXPECT_NEAR(t0.m11, std::cos(0.5f), 1e-5f) << "the cube turns with the camera";
    EXPECT_NEAR(t0.m13, -std::sin(0.5f), 1e-5f);
    EXPECT_NEAR(t0.m41, 0, 1e-6f) << "rotation only";

    const MeshDisplayMaterial& m = *mesh.getDisplay()->getPart(0)->material;
    // Cached textures can be shared: "!envi-sky" and "!envi2-sky" both lead to the cube "sky". A
    // flag left on would turn the plain variant with the camera too.
    EXPECT_FALSE(m.textureSlots[0]->cubeTexture->isCameraRelative()) << "off again after the part";
    EXPECT_FALSE(m.textureSlots[1]->sphereMapTexture->isCameraRelative());
}

// Replacing a texture changes the slots of the current display only. The names in the mesh's
// material stay, so the next createMeshDisplay brings the original texture back.
TEST_F(MeshDisplayTest, ReplaceTextureMatchesNamesWithoutCaseAndKeepsTheMaterial)
{
    CaptureLog log;
    Mesh mesh;
    makeCube(mesh, 1, Vector3(), true);
    mesh.getMaterial(0)->textureNames.append()->operator=("Stone");
    mesh.getMaterial(0)->textureNames.append()->operator=("grass");
    mesh.replaceTexture("stone", "marble"); // no display yet: nothing happens
    mesh.createMeshDisplay(r, false);
    // Points into the current display and is not used after the second createMeshDisplay, which
    // replaces that display.
    const MeshDisplayMaterial* m = mesh.getDisplay()->getPart(0)->material.get();
    BaseTexture* grass = m->textureSlots[1]->texture.get();
    // That this matches shows the earlier call left no trace, since a slot renamed to "marble"
    // would not be found. The new name is parsed like any material name, so its marker turns a
    // plain slot into a cube map.
    mesh.replaceTexture("STONE", "!envi-Marble");
    EXPECT_EQ(m->textureSlots[0]->kind, TextureSlot::cubeMap);
    EXPECT_EQ(m->textureSlots[1]->texture.get(), grass);
    EXPECT_TRUE(mesh.getMaterial(0)->textureNames[0] == "Stone");
    mesh.createMeshDisplay(r, false);
    EXPECT_EQ(mesh.getDisplay()->getPart(0)->material->textureSlots[0]->kind, TextureSlot::plainTexture);
}

// A dynamic display remembers for each device vertex which list entries it came from, and a
// refresh copies those entries again. Positions, a colour and a coordinate are all changed at
// once, so an attribute rewritten without being asked for would show up.
TEST_F(MeshDisplayTest, ADynamicDisplayRewritesOnlyTheAttributesAsked)
{
    Mesh mesh;
    makeCube(mesh, 1, Vector3(), true);
    paint(mesh, Color(0, 0, 1, 1));
    mesh.createMeshDisplay(r, true);
    const MeshDisplayPart& part = *mesh.getDisplay()->getPart(0);
    // There is one source vertex per device vertex, and one source coordinate per device vertex
    // and channel, here 24 x 1.
    ASSERT_EQ(part.sourceVertices.getCount(), 24);
    EXPECT_EQ(part.sourceTexCoords.getCount(), 24);
    const VertexFormat& f = *part.vertexBuffer->getFormat();
    int v = part.sourceVertices[0];
    int t = part.sourceTexCoords[0];

    for (Vector3& p : mesh.vertices) p *= 2;
    mesh.colors[0].set(1, 0, 0, 1);
    mesh.getTexCoordSet(0)->coords[t].set(0.5f, 0.5f, 0, 0);
    // Lowered by hand so the check after the update proves that rewriting positions marks the face
    // normals as outdated.
    mesh.faceNormalsDirty = false;
    mesh.updateMeshDisplay(false, false, false, true);
    EXPECT_TRUE(mesh.faceNormalsDirty);
    EXPECT_EQ(vectorAt(part, 0, f.getPositionOffset()).x, mesh.vertices[v].x);
    EXPECT_EQ(wordAt(&vertexBytes(part, 0)[size_t(f.getDiffuseOffset())]), 0xFF0000FFu) << "colour kept";
    // makeCube writes only 0 and 1 as coordinates, so 0.5 can come from nowhere but the changed
    // entry.
    EXPECT_NE(floatAt(&vertexBytes(part, 0)[size_t(f.getTexCoordOffset(0))]), 0.5f) << "coordinate kept";

    // The second and third flags cover colours and coordinates, and the fourth, used above, covers
    // positions.
    mesh.updateMeshDisplay(false, true, true, false);
    EXPECT_EQ(wordAt(&vertexBytes(part, 0)[size_t(f.getDiffuseOffset())]), 0xFFFF0000u);
    EXPECT_EQ(floatAt(&vertexBytes(part, 0)[size_t(f.getTexCoordOffset(0))]), 0.5f);

    // A static display has nothing to rewrite.
    mesh.createMeshDisplay(r, false);
    // `part` and `f` belong to the display just replaced and must not be used from here on, so the
    // new part is fetched again.
    const MeshDisplayPart& fixed = *mesh.getDisplay()->getPart(0);
    float before = vectorAt(fixed, 0, 0).x;
    for (Vector3& p : mesh.vertices) p *= 2;
    mesh.updateMeshDisplay(false, false, false, true);
    EXPECT_EQ(vectorAt(fixed, 0, 0).x, before);
}

// The vertex format provides as many weights as the largest number of influences on any vertex,
// here 2, and vertices with fewer are padded with zeros. Bone indices share one 32-bit word, one
// byte each from the lowest up, with the extra bone following the influences.
TEST_F(MeshDisplayTest, BlendWeightsAndBoneIndicesFollowTheRecords)
{
    Mesh mesh;
    mesh.setNumberOfMaterials(1);
    mesh.setNumberOfVertices(3);
    mesh.setNumberOfFaces(1);
    mesh.faces[0].setVertexIndices(0, 1, 2);
    mesh.blendWeights.setSize(3);
    // Vertex 0: two influences on bones 3 and 5, extra bone 7; vertex 1: one on bone 2;
    // vertex 2: none.
    Array<SkinInfluence>& first = mesh.blendWeights[0].influences;
    first.setSize(2);
    first[0].weight = 0.75f;
    first[0].bone = 3;
    first[1].weight = 0.25f;
    first[1].bone = 5;
    mesh.blendWeights[0].extraBone = 7;
    mesh.blendWeights[1].influences.setSize(1);
    mesh.blendWeights[1].influences[0].weight = 1;
    mesh.blendWeights[1].influences[0].bone = 2;
    mesh.createMeshDisplay(r, false);

    const MeshDisplayPart& part = *mesh.getDisplay()->getPart(0);
    const VertexFormat& f = *part.vertexBuffer->getFormat();
    ASSERT_EQ(f.getBlendWeightCount(), 2);
    ASSERT_GE(f.getLastBetaOffset(), 0);
    std::vector<uint8_t> v0 = vertexBytes(part, 0), v1 = vertexBytes(part, 1), v2 = vertexBytes(part, 2);
    EXPECT_EQ(floatAt(&v0[size_t(f.getBlendWeightOffset())]), 0.75f);
    EXPECT_EQ(floatAt(&v0[size_t(f.getBlendWeightOffset()) + 4]), 0.25f);
    // Bones 3 and 5 fill the two lowest bytes and the extra bone 7 the third, giving 0x00070503.
    EXPECT_EQ(wordAt(&v0[size_t(f.getLastBetaOffset())]), 3u | 5u << 8 | 7u << 16);
    EXPECT_EQ(floatAt(&v1[size_t(f.getBlendWeightOffset()) + 4]), 0.0f) << "beyond the influences";
    EXPECT_EQ(wordAt(&v1[size_t(f.getLastBetaOffset())]), 2u);
    // A vertex without influences still has the index word, and it must be zero rather than
    // whatever the buffer held.
    EXPECT_EQ(wordAt(&v2[size_t(f.getLastBetaOffset())]), 0u);
}

} // namespace
