/*
 * Checks the mesh's in-memory model: element defaults, append bases, texture channels, material
 * indices and packed neighbour words. Adding elements with the base flag set moves the base to the
 * old end of the list, and the getters and index-shifting methods then count from that base. The
 * tests build small meshes and compare access relative to the base with direct access to the
 * arrays.
 */
#include <gtest/gtest.h>

#include "render/Mesh.h"

namespace {

TEST(MeshModel, NewElementsHaveTheirDefaults)
{
    Face face;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(face.vertexIndices[k], 0);
        EXPECT_EQ(face.normalIndices[k], 0);
        EXPECT_EQ(face.colorIndices[k], 0);
        // 0xFFFF in a neighbour slot means that no face adjoins the edge. 0 could not mean that,
        // because it decodes as edge 0 of face 0.
        EXPECT_EQ(face.neighbors[k], 0xFFFF);
    }
    EXPECT_EQ(face.material, 0);
    EXPECT_EQ(face.normal.x, 0.0f);
    EXPECT_EQ(face.normal.y, 0.0f);

    SkinInfluence influence;
    EXPECT_EQ(influence.weight, 0.0f);
    EXPECT_EQ(influence.bone, -1);

    Material m;
    EXPECT_TRUE(m.twoSided);
    EXPECT_FALSE(m.lit);
    EXPECT_EQ(m.blendOp, 0);
    EXPECT_EQ(m.srcBlend, 1);
    EXPECT_EQ(m.destBlend, 0);
    EXPECT_EQ(m.diffuse.a, 1.0f);
    EXPECT_EQ(m.diffuse.r, 0.0f);

    Mesh mesh;
    EXPECT_TRUE(mesh.skinWeightsToCompute);
    EXPECT_TRUE(mesh.wingedEdgesToCompute);
    EXPECT_TRUE(mesh.faceNormalsDirty);
    EXPECT_TRUE(mesh.bindMatrix.equals(Matrix()));
    EXPECT_EQ(mesh.getDisplay(), nullptr);
}

TEST(MeshModel, AppendBasesMakePieceIndicesAbsolute)
{
    Mesh mesh;
    mesh.setNumberOfVertices(10);
    mesh.addVertices(4, true);
    mesh.getVertex(0)->set(7, 0, 0);
    EXPECT_EQ(mesh.vertices[10].x, 7.0f);
    // Adding nothing still moves the base to the end, now 14, so getVertex(0) is the address just
    // past the last vertex. It can be compared but must not be dereferenced.
    mesh.addVertices(0, true);
    EXPECT_EQ(mesh.getNumVertices(), 14);
    EXPECT_EQ(mesh.getVertex(0), mesh.vertices.at(14));

    // Resizing keeps the base; only a reset brings it back.
    mesh.setNumberOfVertices(5);
    EXPECT_EQ(mesh.vertexBase, 14);
    mesh.resetAppendBases();
    EXPECT_EQ(mesh.getVertex(0), mesh.vertices.at(0));

    Mesh piece;
    piece.setNumberOfVertices(8);
    piece.addColors(4, false);
    piece.addColors(2, true);
    piece.addFaces(1, true);
    Face* f = piece.getFace(0)->setVertexIndices(0, 1, 2)->setNormalIndices(0, 1, 2);
    f->setColorIndices(0, 1, 2)->setMaterial(3);
    // The vertex base is set by hand to 8, the second addColors left the colour base at 4, and
    // normals keep base 0. So vertex 2 becomes 10, colour 0 becomes 4 and normal 1 stays 1.
    piece.vertexBase = 8;
    f->addMeshBases(&piece);
    EXPECT_EQ(f->vertexIndices[0], 8);
    EXPECT_EQ(f->vertexIndices[2], 10);
    EXPECT_EQ(f->normalIndices[1], 1);
    EXPECT_EQ(f->colorIndices[0], 4);
    EXPECT_EQ(f->material, 3);

    // This copies the vertex indices as they are now, hence 2 + 8 = 10; called before addMeshBases
    // it would give 2.
    EXPECT_EQ(f->normalIndicesFromVertices()->normalIndices[2], 10);
}

TEST(MeshModel, TextureChannelsFollowTheCoordinateSetBase)
{
    Mesh mesh;
    mesh.setNumberOfTextureSets(1);
    TexCoordSet* coords = mesh.getTexCoordSet(0);
    coords->setCount(6, 2);
    coords->add(4, true, 2);
    TexFaceSet* texFaces = mesh.getTexFaceSet(0);
    texFaces->setCount(3);
    texFaces->add(1, true);
    // The coordinate set held 6 entries before the append, so indices 0, 1, 2 become 6, 7, 8. The
    // texture face list's own base, 3, only decides which element get(0) returns.
    TexFace* t = texFaces->get(0)->setIndices(0, 1, 2)->addSetBase(&mesh, 0);
    EXPECT_EQ(t, texFaces->texFaces.at(3));
    EXPECT_EQ(t->indices[0], 6);
    EXPECT_EQ(t->indices[2], 8);
    coords->get(1)->set(0.5f, 0.25f, 0, 1);
    EXPECT_EQ(coords->coords[7].v, 0.25f);

    // An equal count keeps the channel and its contents, another count replaces them.
    mesh.setNumberOfTextureSets(1);
    EXPECT_EQ(mesh.getTexCoordSet(0)->getCount(), 10);
    mesh.setNumberOfTextureSets(2);
    EXPECT_EQ(mesh.getNumTextureSets(), 2);
    EXPECT_EQ(mesh.getTexCoordSet(0)->getCount(), 0);
    EXPECT_EQ(mesh.getTexFaceSet(1)->getCount(), 0);
    mesh.getTexCoordSet(1)->add(2, true, 3);
    mesh.setNumberOfTextureSets(2);
    EXPECT_EQ(mesh.getTexCoordSet(1)->getCount(), 2);
}

TEST(MeshModel, AddMaterialsReturnsTheFirstNewIndex)
{
    Mesh mesh;
    mesh.setNumberOfMaterials(3);
    EXPECT_EQ(mesh.addMaterials(2), 3);
    EXPECT_EQ(mesh.getNumMaterials(), 5);
}

TEST(MeshModel, NeighborWordsDecodeOnlyWhenTheyNameAFaceEdge)
{
    struct Case {
        int32_t word;
        int faceCount;
        bool valid;
        int face, edge;
    };
    // The face number sits in the low 27 bits and the edge in the two bits above them. 0xFFFF must
    // be refused before that split: with 70000 faces it would read as edge 0 of face 65535.
    const Case cases[] = {
        {0xFFFF, 10, false, 0, 0},
        {5 + (2 << 27), 10, true, 5, 2},
        {5 + (2 << 27) + (1 << 29), 10, true, 5, 2}, // a shadow mark does not hide the neighbour
        {10, 10, false, 0, 0},                        // beyond the face list
        {3 + (3 << 27), 10, false, 0, 0},             // no face has an edge 3
        {0xFFFF, 70000, false, 0, 0},                 // the sentinel also in a large mesh
    };
    for (const Case& c : cases) {
        int face = -1, edge = -1;
        EXPECT_EQ(Face::decodeNeighbor(c.word, c.faceCount, face, edge), c.valid) << c.word;
        if (c.valid) {
            EXPECT_EQ(face, c.face);
            EXPECT_EQ(edge, c.edge);
        }
    }
}

} // namespace
