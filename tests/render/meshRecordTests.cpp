/*
 * Checks the binary mesh record in both directions: meshes are written to bytes, the bytes are
 * compared, patched, cut short or read back, and the outcome is judged from the mesh's fields and
 * the captured log. The record of a new mesh has fixed offsets, at which single counts are
 * overwritten. A damaged record must leave an empty mesh marked corrupt, while a readable record
 * whose parts disagree is repaired and accepted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/wFile.h"
#include "render/Mesh.h"
#include "support/captureLog.h"
#include "support/recordBytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

void importInto(Mesh& mesh, const Bytes& bytes)
{
    wFile f;
    f.openMemory(bytes.data(), int(bytes.size()));
    mesh.import(f);
}

// Copies bytewise because the offsets need not be aligned: the name's terminator puts the vertex
// count at 9. The caller must leave room for four bytes at the offset.
void putInt(Bytes& b, size_t offset, int32_t v) { std::memcpy(b.data() + offset, &v, 4); }

Bytes ints(std::initializer_list<int32_t> values)
{
    Bytes b(values.size() * 4);
    size_t i = 0;
    for (int32_t v : values) putInt(b, 4 * i++, v);
    return b;
}

// A mesh with something in every recorded list.
void fill(Mesh& mesh)
{
    mesh.setName("box");
    mesh.reserved = 7;
    mesh.setNumberOfVertices(4);
    for (int i = 0; i < 4; ++i) mesh.vertices[i].set(float(i), float(i * 2), -1.5f);
    mesh.setNumberOfNormals(2);
    mesh.normals[1].set(0, 1, 0);
    mesh.addColors(2, true);
    mesh.colors[1].set(0.25f, 0.5f, 0.75f, 1);
    mesh.setNumberOfFaces(2);
    mesh.faces[0].setVertexIndices(0, 1, 2)->setNormalIndices(0, 0, 1)->setMaterial(1);
    mesh.faces[1].setVertexIndices(2, 1, 3)->setColorIndices(1, 1, 0);
    // The two faces share the edge between vertices 1 and 2, which is edge 1 of face 0 and edge 0
    // of face 1. The words point at each other, so import has no reason to reset them.
    mesh.faces[0].neighbors[1] = 1 + (0 << 27);
    mesh.faces[1].neighbors[0] = 0 + (1 << 27);
    mesh.setNumberOfTextureSets(2);
    for (int c = 0; c < 2; ++c) {
        mesh.getTexCoordSet(c)->setCount(3, c + 2);
        mesh.getTexCoordSet(c)->get(2)->set(0.5f, 1, 0, 0);
        // Two texture faces match the mesh's two faces; with another count import would empty the
        // channel and the round trip would not be exact.
        mesh.getTexFaceSet(c)->setCount(2);
        mesh.getTexFaceSet(c)->get(1)->setIndices(2, 1, 0);
    }
    mesh.setNumberOfMaterials(2);
    Material* m = mesh.getMaterial(1);
    m->name = "metal";
    m->textureNames.append()[0] = "!envi-sky";
    m->textureNames.append()[0] = "notexture";
    m->lit = true;
    m->power = 12;
    m->blendOp = 1;
    m->srcBlend = 4;
    mesh.blendWeights.setSize(1);
    mesh.blendWeights[0].influences.setSize(2);
    mesh.blendWeights[0].influences[1].weight = 0.5f;
    mesh.blendWeights[0].influences[1].bone = 1;
    mesh.blendWeights[0].extraBone = 3;
    mesh.boundingBox.radius = 2;
    mesh.boundingBox.max.set(1, 2, 3);
    // Both flags are true in a new mesh, so false shows that a value came from the record.
    mesh.wingedEdgesToCompute = false;
    mesh.skinWeightsToCompute = false;
    mesh.skinWeights.setSize(4);
    mesh.skinWeights[2].influences.setSize(1);
    mesh.skinWeights[2].influences[0].weight = 1;
    mesh.skinWeights[2].influences[0].bone = 0;
    mesh.bindPositions.setSize(4);
    mesh.bindPositions[3].set(9, 8, 7);
    mesh.boneBindMatrices.setSize(1);
    mesh.boneBindMatrices[0].setTranslation(1, 2, 3);
    mesh.bindMatrix.setRotationZ(0.5f);
}

TEST(MeshRecord, NewMeshWritesTheEmptyRecord)
{
    Mesh mesh;
    // An empty name is a zero length followed by one terminator byte. The nine zeros after it are
    // the reserved value and the eight list counts from vertices to blend weights.
    Bytes expected = ints({0});
    expected.push_back(0);
    Bytes zeros = ints({0, 0, 0, 0, 0, 0, 0, 0, 0});
    expected.insert(expected.end(), zeros.begin(), zeros.end());
    // Forty zero bytes separate the blend weight count from the two flag bytes, which are 1 in a
    // new mesh.
    expected.insert(expected.end(), 40, 0);
    expected.push_back(1);
    expected.push_back(1);
    Bytes lists = ints({0, 0, 0});
    expected.insert(expected.end(), lists.begin(), lists.end());
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const uint8_t* p = reinterpret_cast<const uint8_t*>(identity);
    expected.insert(expected.end(), p, p + 64);

    Bytes written = recordOf(mesh);
    // 5 for the name, 36 for the nine integers, 40, 2 flags, 12 for the last three counts and 64
    // for the matrix make 159.
    EXPECT_EQ(written.size(), 159u);
    EXPECT_EQ(written, expected);
}

TEST(MeshRecord, FacesAndMaterialsAreWrittenFieldByField)
{
    Face face;
    face.setVertexIndices(0, 1, 2)->setNormalIndices(3, 4, 5)->setColorIndices(0, 0, 0);
    face.setMaterial(1);
    wFile f;
    f.openMemoryWrite();
    face.serialize(f);
    f.close();
    // A face takes thirteen integers, 52 bytes: three each for vertices, normals and colours, one
    // material, and three neighbour words at their default of 65535.
    EXPECT_EQ(Bytes(f.getBuffer().data(), f.getBuffer().data() + f.getBuffer().getCount()),
              ints({0, 1, 2, 3, 4, 5, 0, 0, 0, 1, 65535, 65535, 65535}));

    Material m;
    m.textureNames.setSize(2);
    m.textureNames[0] = "a";
    m.textureNames[1] = "b";
    wFile g;
    g.openMemoryWrite();
    m.serialize(g);
    g.close();
    const Array<uint8_t>& b = g.getBuffer();
    Bytes tail = ints({2, 1});
    tail.push_back('a');
    tail.push_back(0);
    Bytes second = ints({1});
    tail.insert(tail.end(), second.begin(), second.end());
    tail.push_back('b');
    tail.push_back(0);
    // The fixed part is 92 bytes including the name count. Each one-letter texture name adds 6:
    // four for the length, which leaves out the terminator, then the letter and the terminator.
    ASSERT_EQ(b.getCount(), 92 + 2 * 6);
    EXPECT_EQ(Bytes(b.data() + b.getCount() - tail.size(), b.data() + b.getCount()), tail);
}

TEST(MeshRecord, RoundTripKeepsEveryRecordedField)
{
    CaptureLog log;
    Mesh original;
    fill(original);
    Bytes first = recordOf(original);

    Mesh copy;
    // Cleared first, so that the check at the end proves import sets it; a new mesh already has it
    // true.
    copy.faceNormalsDirty = false;
    importInto(copy, first);
    EXPECT_FALSE(copy.wasCorrupt());
    EXPECT_FALSE(log.quit());
    // Comparing bytes covers whatever is written, but a field skipped by both writing and reading
    // would go unnoticed. The checks after it therefore look at some fields directly.
    EXPECT_EQ(recordOf(copy), first);
    EXPECT_EQ(copy.getName(), "box");
    EXPECT_EQ(copy.getMaterial(1)->textureNames[0], "!envi-sky");
    EXPECT_EQ(copy.getTexCoordSet(1)->components, 3);
    EXPECT_EQ(copy.faces[1].neighbors[0], 1 << 27);
    EXPECT_FALSE(copy.wingedEdgesToCompute);
    EXPECT_TRUE(copy.faceNormalsDirty);
}

TEST(MeshRecord, ReadingReplacesListsAndKeepsRecordedFacesOnly)
{
    CaptureLog log;
    Mesh small;
    small.setNumberOfFaces(2);
    small.setNumberOfTextureSets(1);
    // As many texture faces as faces, so that import does not treat the channel as inconsistent.
    small.getTexFaceSet(0)->setCount(2);
    Bytes record = recordOf(small);

    Mesh target;
    target.setNumberOfFaces(5);
    // This marks the old element. It survives because the list shrinks from 5 to 2 and the
    // recorded fields are read into the faces that remain.
    target.faces[0].normal.set(0, 0, 1);
    target.setNumberOfTextureSets(1);
    target.getTexCoordSet(0)->add(3, true, 2);
    importInto(target, record);
    EXPECT_EQ(target.getNumFaces(), 2);
    EXPECT_EQ(target.faces[0].normal.z, 1.0f); // the face normal is not part of the record
    EXPECT_EQ(target.getTexCoordSet(0)->base, 0);
    EXPECT_EQ(target.getTexCoordSet(0)->getCount(), 0);
}

// Offsets into the record of a new mesh.
enum : size_t {
    nameLength = 0,
    verticesCount = 9,
    normalsCount = 13,
    colorsCount = 17,
    facesCount = 21,
    texFaceSetsCount = 25,
    texCoordSetsCount = 29,
    materialsCount = 33,
    blendWeightsCount = 37,
    skinWeightsCount = 83,
    bindPositionsCount = 87,
    boneBindMatricesCount = 91,
};

void expectRefused(const Bytes& record, const char* what)
{
    CaptureLog log;
    Mesh mesh;
    // Vertices present beforehand show that a refusal empties the mesh and does not merely leave
    // it untouched.
    mesh.setNumberOfVertices(3);
    importInto(mesh, record);
    EXPECT_TRUE(mesh.wasCorrupt()) << what;
    EXPECT_TRUE(log.quit()) << what;
    EXPECT_TRUE(log.contains("Mesh::import - corrupt record:")) << what;
    EXPECT_EQ(mesh.getNumVertices(), 0) << what;
    EXPECT_EQ(mesh.getNumFaces(), 0) << what;
    EXPECT_EQ(mesh.getNumMaterials(), 0) << what;
    EXPECT_EQ(mesh.getNumTextureSets(), 0) << what;
    EXPECT_TRUE(mesh.getName().isEmpty()) << what;
}

TEST(MeshRecord, CountsBeyondTheContentAreRefused)
{
    struct Case {
        size_t offset;
        int32_t value;
    };
    // After the vertex count 146 bytes are left, so 12 vertices (144 bytes) would fit and 13 (156)
    // do not. The huge values test the size calculation: 0x40000000 normals of 12 bytes are 3 x
    // 2^32, which 32-bit arithmetic would wrap to 0.
    const Case cases[] = {
        {nameLength, -1},          {nameLength, 0x7FFFFFFF},
        {verticesCount, -1},       {verticesCount, 13}, // 13 x 12 bytes: just more than is left
        {normalsCount, 0x40000000}, {colorsCount, 10},
        {facesCount, 0x7FFFFFFF},  {facesCount, -5},
        {texFaceSetsCount, 1 << 28}, {texCoordSetsCount, 20},
        {materialsCount, 2},       {blendWeightsCount, 0x20000000},
        {skinWeightsCount, 0x7FFFFFFF}, {bindPositionsCount, 7},
        {boneBindMatricesCount, 2},
    };
    Mesh empty;
    for (const Case& c : cases) {
        Bytes record = recordOf(empty);
        putInt(record, c.offset, c.value);
        expectRefused(record, (std::to_string(c.offset) + "=" + std::to_string(c.value)).c_str());
    }
}

TEST(MeshRecord, NestedCountsAreBoundedToo)
{
    // One material without texture names: its name count is the material record's last field.
    Mesh withMaterial;
    withMaterial.setNumberOfMaterials(1);
    Bytes record = recordOf(withMaterial);
    // The lists before the materials are empty, so the one material starts right after its count,
    // and its last field lies 88 bytes into its 92.
    putInt(record, materialsCount + 4 + 88, 0x10000000);
    expectRefused(record, "texture names");

    Mesh withChannel;
    withChannel.setNumberOfTextureSets(1);
    record = recordOf(withChannel);
    // The first integer after the number of face sets is the number of texture faces in the first
    // set.
    putInt(record, texFaceSetsCount + 4, 0x30000000);
    expectRefused(record, "texture faces");

    Mesh withWeights;
    withWeights.blendWeights.setSize(1);
    record = recordOf(withWeights);
    putInt(record, blendWeightsCount + 4, 0x7FFFFFF0);
    expectRefused(record, "influences");
}

TEST(MeshRecord, EveryTruncationIsRefused)
{
    Mesh original;
    fill(original);
    Bytes full = recordOf(original);
    // The cuts run from no bytes at all to one byte short, so a record ending inside or exactly
    // between two fields must be refused as well.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        Bytes part(full.begin(), full.begin() + long(cut));
        expectRefused(part, ("cut at " + std::to_string(cut)).c_str());
    }
}

TEST(MeshRecord, ImportRepairsInconsistentChannelsAndNeighbours)
{
    CaptureLog log;
    Mesh mesh;
    mesh.setNumberOfFaces(3);
    mesh.faces[0].neighbors[0] = 2 + (1 << 27);   // valid
    mesh.faces[0].neighbors[1] = 3;               // no face 3
    mesh.faces[0].neighbors[2] = 1 + (3 << 27);   // no edge 3
    // The largest number that fits the 27 face bits, with edge 0, so only the face range can
    // reject it.
    mesh.faces[1].neighbors[0] = 0x7FFFFFF;       // face number out of range
    mesh.setNumberOfTextureSets(10);
    for (int c = 0; c < 10; ++c) {
        mesh.getTexCoordSet(c)->setCount(4, 2);
        mesh.getTexFaceSet(c)->setCount(c == 1 ? 2 : 3); // channel 1 misses a texture face
    }
    // A record whose face-set list is longer than its coordinate-set list.
    mesh.texCoordSets.setSize(9);
    Bytes record = recordOf(mesh);

    Mesh read;
    importInto(read, record);
    EXPECT_FALSE(read.wasCorrupt());
    EXPECT_FALSE(log.quit());
    EXPECT_EQ(read.texFaceSets.getCount(), 8);
    EXPECT_EQ(read.texCoordSets.getCount(), 8);
    // The repairs run in sequence: 10 face sets and 9 coordinate sets are first cut to the common
    // 9, which is the number the next message reports, and then to 8.
    EXPECT_TRUE(log.contains("Mesh::import - texture channel counts differ:10/9"));
    EXPECT_TRUE(log.contains("Mesh::import - more than 8 texture channels:9"));
    // Channel 1 has 2 texture faces for 3 faces, so its coordinates are dropped, but the channel
    // stays in place and the later ones keep their numbers.
    EXPECT_EQ(read.getTexCoordSet(1)->getCount(), 0);
    EXPECT_EQ(read.getTexCoordSet(0)->getCount(), 4);
    EXPECT_EQ(read.faces[0].neighbors[0], 2 + (1 << 27));
    EXPECT_EQ(read.faces[0].neighbors[1], 0xFFFF);
    EXPECT_EQ(read.faces[0].neighbors[2], 0xFFFF);
    EXPECT_EQ(read.faces[1].neighbors[0], 0xFFFF);
}

TEST(MeshRecord, AGoodRecordAfterABadOneReadsNormally)
{
    CaptureLog log;
    Mesh mesh;
    // Three bytes are too few even for the name length, the first integer of the record.
    importInto(mesh, Bytes{1, 2, 3});
    EXPECT_TRUE(mesh.wasCorrupt());
    log.clear();
    Mesh source;
    fill(source);
    importInto(mesh, recordOf(source));
    EXPECT_FALSE(mesh.wasCorrupt());
    EXPECT_EQ(mesh.getNumVertices(), 4);
}

} // namespace
