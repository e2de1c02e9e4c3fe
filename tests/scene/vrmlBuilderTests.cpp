// The VRML scene builder on small VRML texts: what each node becomes in scene space, and broken
// input that must give the program's messages and a usable scene, never a crash.

#include <cmath>
#include <functional>
#include <string>

#include "sceneGraphTestSupport.h"

using namespace scenetest;

namespace {

// One Transform named T holding the given children.
std::string transform(const std::string& children, const std::string& fields = "")
{
    // The fields stand before children on purpose: TransformsBecomeNodesInSceneSpace shows that a
    // translation written after children leaves the node at the origin.
    return "DEF T Transform { " + fields + " children [ " + children + " ] }";
}

// The set has three points, so 0 to 2 are the valid values in index and anything higher is a
// broken corner. The text in extra goes after coordIndex. The names F and P are fixed because
// tests look for them as the mesh name, the coord name, the target of USE and the end of log
// messages.
std::string triangleSet(const std::string& extra = "", const std::string& index = "0 1 2 -1")
{
    return "Shape { appearance Appearance { material Material { } } geometry DEF F IndexedFaceSet { "
           "coord DEF P Coordinate { point [ 0 0 0, 10 0 0, 0 10 0 ] } coordIndex [ " +
           index + " ] " + extra + " } }";
}

// Transform T holding one face set of the given name and fields, with a material.
Ref<MeshContainer> buildFaceSet(const std::string& name, const std::string& fields)
{
    // Nothing is filled in for the caller, so fields must bring its own coord and coordIndex.
    return buildVrml(transform("Shape { appearance Appearance { material Material { } } geometry DEF " + name +
                               " IndexedFaceSet { " + fields + " } }"));
}

// A failed count is reported with EXPECT because ASSERT can't be used in a function that returns a
// value. The test goes on with an empty Ref when there is no node, so callers assert on the result
// before they use it.
Ref<Mesh> onlyMesh(const Ref<MeshContainer>& scene)
{
    EXPECT_EQ(scene->getOneMeshCount(), 1);
    return scene->getOneMeshCount() > 0 ? scene->getMesh(0) : Ref<Mesh>();
}

} // namespace

// Scene space is a tenth of the VRML size and mirrored in z. The mirror also turns rotations
// round: the z part of the axis and the angle both change sign, so 0 0 1 1 becomes axis (0, 0, -1)
// with angle -1, while 0 1 0 1.57 keeps its axis and only the angle becomes -1.57.
TEST(VrmlBuilder, TransformsBecomeNodesInSceneSpace)
{
    struct Case {
        const char* fields;
        bool fieldsAfterChildren;
        Vector3 translation;
        Vector4 rotation;
    } cases[] = {
        {"translation 10 0 0", false, {1, 0, 0}, {1, 0, 0, 0}},
        {"translation 10 0 0", true, {0, 0, 0}, {1, 0, 0, 0}},
        {"rotation 0 1 0 1.57", false, {0, 0, 0}, {0, 1, 0, -1.57f}},
        {"rotation 0 0 1 1", false, {0, 0, 0}, {0, 0, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // The text is put together by hand here because transform() can only place fields in front
        // of children. The same translation 10 0 0 gives (1, 0, 0) in front and (0, 0, 0) behind.
        std::string text = c.fieldsAfterChildren ? "DEF T Transform { children [ " + triangleSet() + " ] " +
                                                       c.fields + " }"
                                                 : transform(triangleSet(), c.fields);
        Ref<MeshContainer> scene = buildVrml(text);
        ASSERT_EQ(scene->getOneMeshCount(), 1);
        Ref<OneMesh> node = scene->getOneMesh(0);
        EXPECT_EQ(node->getName(), "T");
        // A node at the top level reports the word none as its parent, not an empty name.
        EXPECT_EQ(scene->getNodeParentName(0), "none");
        EXPECT_TRUE(nearVector(node->getTranslation(), c.translation));
        Vector4 r = node->getRotation();
        EXPECT_TRUE(nearVector(Vector3(r.x, r.y, r.z), Vector3(c.rotation.x, c.rotation.y, c.rotation.z)));
        // The angle is compared with its sign, separately from the axis. An equal rotation written
        // with both axis and angle negated would fail here.
        EXPECT_FLOAT_EQ(r.w, c.rotation.w);
        EXPECT_TRUE(nearVector(node->getScale(), Vector3(1, 1, 1)));
    }
}

TEST(VrmlBuilder, FaceSetsAppendToTheMeshOfTheirTransform)
{
    std::string shape = "Shape { appearance Appearance { material Material { } } geometry IndexedFaceSet { "
                        "coord Coordinate { point [ 10 20 30, 0 0 0, 0 10 0 ] } coordIndex [ 0 1 2 -1 ] } }";
    // The same Shape twice under one Transform gives one mesh, not two. The second set's indices
    // must be moved past what the first one added: vertices by 3, material by 1, texture
    // coordinates by 1.
    Ref<MeshContainer> scene = buildVrml(transform(shape + " " + shape));
    Ref<Mesh> mesh = onlyMesh(scene);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->getNumVertices(), 6);
    EXPECT_EQ(mesh->getNumFaces(), 2);
    EXPECT_EQ(mesh->getNumMaterials(), 2);
    // Point 10 20 30 becomes (1, 2, -3): a tenth of the size, with z negated.
    EXPECT_TRUE(nearVector(mesh->vertices[0], Vector3(1, 2, -3)));
    const Face& first = mesh->faces[0];
    const Face& second = mesh->faces[1];
    // Mirroring in z would turn the faces inside out, so the corner order is reversed: 0 1 2 is
    // stored as 2, 1, 0. The second set is reversed in the same way after its shift by 3, which
    // gives 5, 4, 3.
    EXPECT_EQ((std::vector<int>{first.vertexIndices[0], first.vertexIndices[1], first.vertexIndices[2]}),
              (std::vector<int>{2, 1, 0}));
    EXPECT_EQ((std::vector<int>{second.vertexIndices[0], second.vertexIndices[1], second.vertexIndices[2]}),
              (std::vector<int>{5, 4, 3}));
    EXPECT_EQ(second.material, 1);
    // One texture coordinate per face set without texture points, one texture face per face.
    ASSERT_EQ(mesh->getNumTextureSets(), 1);
    EXPECT_EQ(mesh->getTexCoordSet(0)->getCount(), 2);
    EXPECT_EQ(mesh->getTexFaceSet(0)->getCount(), 2);
    // The second face points at the second set's own texture coordinate, number 1, and not back at
    // the one the first set added.
    EXPECT_EQ(mesh->getTexFaceSet(0)->texFaces[1].indices[0], 1);
}

TEST(VrmlBuilder, FaceSetAttributes)
{
    // The two faces are given with the last -1 left out, and the texture and colour indices cover
    // only the first of them. The checks on texture, normal and colour below therefore look at
    // face 0.
    Ref<MeshContainer> scene = buildVrml(transform(triangleSet(
        "texCoord TextureCoordinate { point [ 0.25 0.75, 0 0, 1 1 ] } texCoordIndex [ 0 1 2 -1 ] "
        "normal Normal { vector [ 0 0 1 ] } normalIndex [ 0 ] normalPerVertex FALSE "
        "color Color { color [ 1 0 0, 0 1 0, 0 0 1 ] } colorIndex [ 0 1 2 -1 ] ccw TRUE",
        "0 1 2 -1 0 2 1")));
    Ref<Mesh> mesh = onlyMesh(scene);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->getName(), "F");
    EXPECT_EQ(scene->getOneMesh(0)->getCoord(), "P");
    // The last face needs no -1 after it.
    EXPECT_EQ(mesh->getNumFaces(), 2);
    // The v coordinate is flipped: point 0.25 0.75 is stored as u 0.25 and v 1 - 0.75 = 0.25.
    const TexCoord& t = mesh->getTexCoordSet(0)->coords[0];
    EXPECT_FLOAT_EQ(t.u, 0.25f);
    EXPECT_FLOAT_EQ(t.v, 0.25f);
    const TexFace& tf = mesh->getTexFaceSet(0)->texFaces[0];
    // Texture corners, like the colour corners below, are reversed together with the vertex
    // corners. If only one of them were reversed, each corner would show another corner's value.
    EXPECT_EQ((std::vector<int>{tf.indices[0], tf.indices[1], tf.indices[2]}), (std::vector<int>{2, 1, 0}));
    // Normals per face, mirrored in z.
    EXPECT_EQ(mesh->faces[0].normalIndices[1], 0);
    EXPECT_TRUE(nearVector(mesh->normals[0], Vector3(0, 0, -1)));
    EXPECT_EQ(mesh->faces[0].colorIndices[0], 2);
    // This set writes ccw TRUE and its material is one-sided, while the default material in
    // MaterialsAndTextures, whose set has no ccw field, is two-sided.
    EXPECT_FALSE(mesh->materials[0].twoSided);
}

// A triangle, a quad and a pentagon (the last face without its -1) become a fan of triangles
// each; the texture, normal and colour indices follow the fan corner by corner when they hold
// faces of their own, and polygon by polygon when there is one per face.
TEST(VrmlBuilder, PolygonsBecomeFansWithTheirIndicesFollowing)
{
    const std::string points = "coord Coordinate { point [ 0 0 0, 10 0 0, 20 10 0, 10 20 0, 0 20 0, -10 20 0, "
                               "-20 10 0, -10 0 0 ] } coordIndex [ 0 1 2 -1 0 2 3 4 -1 4 5 6 7 0 ] "
                               "texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1, 0 0, 1 0, 1 1, 0 1 ] } "
                               "normal Normal { vector [ 0 0 1, 0 0 1, 0 0 1, 0 0 1, 0 0 1, 0 0 1, 0 0 1, 0 0 1 ] } "
                               "color Color { color [ 1 0 0, 0 1 0, 0 0 1, 1 1 0, 1 0 1, 0 1 1, 1 1 1, 0 0 0 ] } ";
    // A fan keeps the polygon's first corner and walks along the others, then each triangle is
    // reversed, so the shared corner comes last. The quad 0 2 3 4 gives 0 2 3 and 0 3 4, stored as
    // 3, 2, 0 and 4, 3, 0. The pentagon 4 5 6 7 0 gives three triangles that end in 4.
    const std::vector<std::vector<int>> corners = {{2, 1, 0}, {3, 2, 0}, {4, 3, 0}, {6, 5, 4}, {7, 6, 4}, {0, 7, 4}};
    // The source polygon of each of the six triangles: one from the triangle, two from the quad,
    // three from the pentagon. Values given per face are looked up through it.
    const int polygonOf[] = {0, 1, 1, 2, 2, 2};
    struct Case {
        const char* what;
        const char* fields;
        bool perVertex;
    } cases[] = {
        {"indices with faces of their own",
         "normalPerVertex TRUE texCoordIndex [ 7 6 5 -1 7 5 4 3 -1 3 2 1 0 7 -1 ] "
         "normalIndex [ 0 1 2 -1 0 2 3 4 -1 4 5 6 7 0 -1 ] colorIndex [ 1 2 3 -1 1 3 4 5 -1 5 6 7 0 1 -1 ]",
         true},
        {"one normal and one colour per face, no texture indices",
         "normalPerVertex FALSE colorPerVertex FALSE normalIndex [ 2 1 0 ] colorIndex [ 5 6 7 ]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureLog log;
        Ref<MeshContainer> scene = buildFaceSet("Poly", points + c.fields);
        Ref<Mesh> mesh = onlyMesh(scene);
        ASSERT_TRUE(mesh);
        // The counts are asserted before the loop because it indexes faces and texFaces up to 5.
        ASSERT_EQ(mesh->getNumFaces(), 6);
        ASSERT_EQ(mesh->getTexFaceSet(0)->getCount(), 6);
        EXPECT_FALSE(log.contains("dropped")) << log.joined();
        for (int f = 0; f < 6; ++f) {
            SCOPED_TRACE(f);
            const Face& face = mesh->faces[f];
            const TexFace& tex = mesh->getTexFaceSet(0)->texFaces[f];
            EXPECT_EQ((std::vector<int>(face.vertexIndices, face.vertexIndices + 3)), corners[size_t(f)]);
            for (int k = 0; k < 3; ++k) {
                int v = face.vertexIndices[k];
                int p = polygonOf[f];
                // The index arrays are built as formulas of the vertex number, so a corner paired
                // with the wrong entry shows up. For vertex 2 the texture index is 5, the normal
                // index 2 and the colour index 3. In the per-face case the quad, polygon 1, has
                // normal 1 and colour 6 on both its triangles, and without texCoordIndex the
                // texture index is 0.
                EXPECT_EQ(tex.indices[k], c.perVertex ? 7 - v : 0);
                EXPECT_EQ(face.normalIndices[k], c.perVertex ? v : 2 - p);
                EXPECT_EQ(face.colorIndices[k], c.perVertex ? (v + 1) % 8 : 5 + p);
            }
        }
        // The packed record carries every triangle.
        scene->prepare();
        std::vector<uint8_t> bytes = recordOf(*scene);
        Ref<MeshContainer> back(new MeshContainer(nullptr));
        wFile in;
        in.openMemory(bytes.data(), int(bytes.size()));
        ASSERT_TRUE(back->importFile(in, "polygons"));
        // The count comes first in the condition, so getMesh(0) is only called when there is
        // exactly one node.
        ASSERT_TRUE(back->getOneMeshCount() == 1 && back->getMesh(0));
        EXPECT_EQ(back->getMesh(0)->getNumFaces(), 6);
    }
}

// A strip of eight quads (points 2k, 2k + 1, 2k + 3, 2k + 2), written as exporters write it:
// fields left at their VRML 97 defaults take those defaults, and normals and colours without an
// index array of their own follow coordIndex (per vertex) or the order of the faces (per face).
TEST(VrmlBuilder, FaceSetsLeavingFieldsOutTakeTheirVrmlDefaults)
{
    // The strip has nine pairs of points, 18 in all. Quad k joins pair k to pair k + 1, so quad 0
    // is 0 1 3 2. Each quad splits into two triangles, which makes 16 faces, and face f belongs to
    // quad f / 2.
    std::string points, quads, perQuad, vectors, colours;
    for (int k = 0; k <= 8; ++k) points += std::to_string(10 * k) + " 0 0, " + std::to_string(10 * k) + " 10 0, ";
    for (int k = 0; k < 18; ++k) {
        vectors += "0 0 1, ";
        colours += std::to_string(k / 18.0) + " 0 0, ";
    }
    for (int k = 0; k < 8; ++k) {
        std::string q = std::to_string(k);
        quads += std::to_string(2 * k) + " " + std::to_string(2 * k + 1) + " " + std::to_string(2 * k + 3) + " " +
                 std::to_string(2 * k + 2) + " -1 ";
        // Four equal indices per quad: the array has the per-vertex layout, but each quad shows a
        // single normal. Reading it as one entry per face would give the wrong normals from the
        // second quad on.
        perQuad += q + " " + q + " " + q + " " + q + " -1 ";
    }
    const std::string geometry = "coord Coordinate { point [ " + points + " ] } coordIndex [ " + quads + " ] ";
    const std::string normals = "normal Normal { vector [ " + vectors + " ] } ";
    const std::string colour = "color Color { color [ " + colours + " ] } ";
    // What face f's corner k is to show: -1 for its own flat normal.
    auto ofVertex = [](const Face& face, int k, int) { return face.vertexIndices[k]; };
    auto ofQuad = [](const Face&, int, int f) { return f / 2; };
    // Matches colorIndex 7 6 5 4 3 2 1 0: faces 0 and 1 show colour 7, faces 14 and 15 show colour
    // 0.
    auto backwards = [](const Face&, int, int f) { return 7 - f / 2; };
    // A negative result marks a set without normals, where each triangle has a normal of its own
    // at the index of the face.
    auto own = [](const Face&, int, int) { return -1; };
    // Without a Color node the colour indices are expected to be 0.
    auto none = [](const Face&, int, int) { return 0; };
    struct Case {
        const char* what;
        std::string fields;
        std::function<int(const Face&, int, int)> normal, colour;
    } cases[] = {
        {"a per-vertex normalIndex without normalPerVertex", normals + "normalIndex [ " + perQuad + " ] ", ofQuad,
         none},
        {"per-vertex normals and colours without index arrays", normals + colour, ofVertex, ofVertex},
        {"per-face normals and colours without index arrays",
         normals + colour + "normalPerVertex FALSE colorPerVertex FALSE", ofQuad, ofQuad},
        {"per-face colours by colorIndex, no normals", colour + "colorPerVertex FALSE colorIndex [ 7 6 5 4 3 2 1 0 ]",
         own, backwards},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureLog log;
        Ref<MeshContainer> scene = buildFaceSet("Strip", geometry + c.fields);
        Ref<Mesh> mesh = onlyMesh(scene);
        ASSERT_TRUE(mesh);
        EXPECT_FALSE(log.contains("dropped")) << log.joined();
        ASSERT_EQ(mesh->getNumFaces(), 16);
        // Only own returns a negative number, so asking for one corner is enough to tell whether
        // the whole case is flat.
        bool flat = c.normal(mesh->faces[0], 0, 0) < 0;
        // Given normals are all kept, even where faces use only the first eight of the 18. Flat
        // normals are made one per triangle, not one per quad, hence 16.
        EXPECT_EQ(mesh->getNumNormals(), flat ? 16 : 18);
        // This supplies the face.normal that the flat case compares with below. It runs after the
        // count above, which therefore covers only the normals the builder made.
        mesh->generateFaceNormals();
        for (int f = 0; f < 16; ++f) {
            SCOPED_TRACE(f);
            const Face& face = mesh->faces[f];
            for (int k = 0; k < 3; ++k) {
                int normal = c.normal(face, k, f);
                EXPECT_EQ(face.normalIndices[k], normal < 0 ? f : normal);
                EXPECT_EQ(face.colorIndices[k], c.colour(face, k, f));
            }
            // A flat normal is the plane's, as the mesh's own face normal gives it.
            if (flat) {
                EXPECT_TRUE(nearVector(mesh->normals[f], face.normal));
            }
        }
    }
}

TEST(VrmlBuilder, MaterialsAndTextures)
{
    struct Case {
        const char* material;
        int blendOp, srcBlend, destBlend;
    } cases[] = {
        {"transparency 0.5", 1, 1, 1},
        {"transparency 0.3", 1, 4, 5},
        {"transparency 0", 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.material);
        std::string shape = std::string("Shape { appearance Appearance { material Material { ") + c.material +
                            " } } }";
        // The Shape has no geometry, yet its Transform still gets a mesh that holds the material.
        Ref<Mesh> mesh = onlyMesh(buildVrml(transform(shape)));
        ASSERT_TRUE(mesh && mesh->getNumMaterials() == 1);
        const Material& m = mesh->materials[0];
        // The blend values depend on the transparency: 0.5 has a source and destination pair of
        // its own, 1 and 1, while 0.3 gives 4 and 5.
        EXPECT_EQ(m.blendOp, c.blendOp);
        EXPECT_EQ(m.srcBlend, c.srcBlend);
        EXPECT_EQ(m.destBlend, c.destBlend);
        // Transparency doesn't reach the diffuse alpha, which stays 1 in all three cases; it shows
        // only in the blend values.
        EXPECT_FLOAT_EQ(m.diffuse.a, 1.0f);
        EXPECT_TRUE(m.lit && m.twoSided && m.clearTextureWhenUntextured);
    }
    Ref<Mesh> mesh = onlyMesh(buildVrml(transform(
        "Shape { appearance Appearance { material Material { diffuseColor 1 0.5 0 ambientIntensity 0.5 "
        "shininess 0.2 } texture ImageTexture { url \"maps/wood.jpg\" } } }")));
    ASSERT_TRUE(mesh);
    const Material& m = mesh->materials[0];
    // Shininess is multiplied by 128: 0.2 * 128 = 25.6.
    EXPECT_NEAR(m.power, 25.6f, 1e-4);
    // Ambient is the diffuse colour times ambientIntensity: (1, 0.5, 0) * 0.5 = (0.5, 0.25, 0),
    // with alpha left at 1.
    EXPECT_TRUE(nearColor(m.ambient, Color(0.5f, 0.25f, 0, 1)));
    ASSERT_EQ(m.textureNames.getCount(), 1);
    // The folder and the extension are cut from the url, leaving the bare texture name.
    EXPECT_EQ(m.textureNames[0], "wood");

    // Faces of a Shape without an Appearance take a white default material of their own.
    Ref<Mesh> plain = onlyMesh(buildVrml(transform(
        "Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } } } "
        "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 1 0 0 0 1 0 ] } coordIndex [ 0 1 2 -1 ] } }")));
    ASSERT_TRUE(plain && plain->getNumFaces() == 1);
    // The first Shape leaves a red material in the same mesh. The face of the second Shape must
    // not pick that one up, so the test follows the face's own material index, once it is known to
    // be in range.
    int used = plain->faces[0].material;
    ASSERT_TRUE(used >= 0 && used < plain->getNumMaterials()) << used;
    EXPECT_TRUE(nearColor(plain->materials[used].diffuse, Color(1, 1, 1, 1)));
    EXPECT_TRUE(plain->materials[used].lit && plain->materials[used].twoSided);
}

TEST(VrmlBuilder, LightsCamerasSensorsInterpolatorsAndRoutes)
{
    // The text covers nodes with their fields written out and nodes that leave them out. The ROUTE
    // to T stands before T is defined and must still be kept.
    std::string text =
        "DEF Lamp PointLight { radius 50 location 10 0 20 on TRUE } "
        "DEF Plain PointLight { } "
        "DEF Sun DirectionalLight { direction 0 0 1 } "
        "DEF Spot SpotLight { direction 0 0 1 beamWidth 0.5 cutOffAngle 0.8 } "
        "DEF Cam Viewpoint { position 0 0 100 } "
        "DEF Wide Viewpoint { fieldOfView 0.8 } "
        "DEF Clock TimeSensor { } "
        "DEF Move PositionInterpolator { key [ 0 1 ] keyValue [ 0 0 0, 10 0 10 ] } "
        "DEF Tint ColorInterpolator { key [ 0 1 ] keyValue [ 1 0 0, 0 1 0 ] } "
        "DEF Spin OrientationInterpolator { key [ 0 1 ] keyValue [ 0 0 1 0, 0 0 1 1 ] } "
        "DEF Wave CoordinateInterpolator { key [ 0 1 ] keyValue [ 10 0 0, 20 0 0 ] } "
        "ROUTE Clock.fraction_changed TO Move.set_fraction "
        "ROUTE Move.value_changed TO T.set_translation " +
        transform("DEF Inner PointLight { } DEF Child Transform { children [ ] }");
    Ref<MeshContainer> scene = buildVrml(text);

    // Lights are numbered in the order of the text, nested ones included: Lamp, Plain, Sun, Spot,
    // then Inner from inside T. The casts below rely on that order.
    ASSERT_EQ(scene->getOneLightCount(), 5);
    auto* lamp = static_cast<PointLight*>(scene->getOneLight(0).get());
    EXPECT_EQ(lamp->getKind(), OneLight::pointKind);
    // A light's radius is a length and is scaled like a position: 50 becomes 5.
    EXPECT_FLOAT_EQ(lamp->getRadius(), 5.0f);
    EXPECT_TRUE(lamp->isOn());
    EXPECT_TRUE(nearVector(lamp->getLocation(), Vector3(1, 0, -2)));
    // A PointLight without radius and on gets radius 1 in scene units and is switched off.
    EXPECT_FLOAT_EQ(static_cast<PointLight*>(scene->getOneLight(1).get())->getRadius(), 1.0f);
    EXPECT_FALSE(scene->getOneLight(1)->isOn());
    // A direction is mirrored in z but not scaled, so it keeps its length of 1.
    EXPECT_TRUE(
        nearVector(static_cast<DirectionalLight*>(scene->getOneLight(2).get())->getDirection(), Vector3(0, 0, -1)));
    auto* spot = static_cast<SpotLight*>(scene->getOneLight(3).get());
    EXPECT_TRUE(nearVector(spot->getDirection(), Vector3(0, 0, -1)));
    EXPECT_FLOAT_EQ(spot->getBeamWidth(), 0.5f);
    EXPECT_EQ(scene->getLightParentName(3), "none");
    EXPECT_EQ(scene->getLightParentName(4), "T");
    // Child has no shape and still counts as a node, next to T.
    ASSERT_EQ(scene->getOneMeshCount(), 2);
    EXPECT_EQ(scene->getNodeParentName(1), "T");

    ASSERT_EQ(scene->getOneCameraCount(), 2);
    EXPECT_TRUE(nearVector(scene->getOneCamera(0)->getPosition(), Vector3(0, 0, -10)));
    // The field of view is an angle and is stored as written; a Viewpoint without one gets 0.6024.
    EXPECT_FLOAT_EQ(scene->getOneCamera(0)->getFov(), 0.6024f);
    EXPECT_FLOAT_EQ(scene->getOneCamera(1)->getFov(), 0.8f);

    ASSERT_EQ(scene->getTimeSensorCount(), 1);
    EXPECT_FALSE(scene->getTimeSensor(0)->getLoop());
    EXPECT_FLOAT_EQ(scene->getTimeSensor(0)->getCycleInterval(), 1.0f);

    // The ColorInterpolator is kept among the position interpolators, after Move. Its values are
    // colours, so they are not scaled: 1 0 0 stays (1, 0, 0), while Move's 10 0 10 becomes (1, 0,
    // -1).
    ASSERT_EQ(scene->getPositionInterpolatorCount(), 2);
    EXPECT_TRUE(nearVector(scene->getPositionInterpolator(0)->getKeyValues()[1], Vector3(1, 0, -1)));
    EXPECT_TRUE(nearVector(scene->getPositionInterpolator(1)->getKeyValues()[0], Vector3(1, 0, 0)));
    ASSERT_EQ(scene->getOrientationInterpolatorCount(), 1);
    const Vector4& spin = scene->getOrientationInterpolator(0)->getKeyValues()[1];
    // Orientation keys are turned the same way as a Transform's rotation: 0 0 1 1 has both its z
    // and its angle negated.
    EXPECT_FLOAT_EQ(spin.z, -1.0f);
    EXPECT_FLOAT_EQ(spin.w, -1.0f);
    ASSERT_EQ(scene->getCoordinateInterpolatorCount(), 1);
    EXPECT_TRUE(nearVector(scene->getCoordinateInterpolator(0)->getKeyTable()->getPoints()[1], Vector3(2, 0, 0)));

    ASSERT_EQ(scene->getRouteCount(), 2);
    Ref<Route> route = scene->getRoute(1);
    EXPECT_EQ(route->getFromNode(), "Move");
    EXPECT_EQ(route->getToNode(), "T");
    // The set_ prefix is removed from the target field, so set_translation is stored as
    // translation.
    EXPECT_EQ(route->getToField(), "translation");
}

TEST(VrmlBuilder, SharedGeometrySpheresAndSwitches)
{
    std::string text =
        "DEF A Transform { children [ " + triangleSet() + " ] } "
        "DEF B Transform { children [ Shape { geometry USE F } ] } "
        "DEF Ball Transform { children [ Shape { geometry Sphere { radius 3 } } ] } "
        "DEF Pick Switch { choice [ DEF Hidden Transform { } ] ROUTE X.a TO Y.set_b }";
    Ref<MeshContainer> scene = buildVrml(text);
    // The nodes are A, B and Ball. The Transform inside the Switch adds no node, but the ROUTE
    // written there is still collected.
    ASSERT_EQ(scene->getOneMeshCount(), 3);
    EXPECT_EQ(scene->getRouteCount(), 1);
    EXPECT_EQ(scene->getOneMesh(1)->getSource(), "F");
    Ref<OneMesh> ball = scene->getOneMesh(2);
    EXPECT_TRUE(ball->isSphere());
    // A sphere's radius stays as written, 3, unlike positions and light radii, which are divided
    // by ten. The node has no mesh, only the sphere mark and this radius.
    EXPECT_FLOAT_EQ(ball->getRadius(), 3.0f);
    EXPECT_TRUE(ball->getMesh().isEmpty());
    scene->prepare();
    // B names its geometry through getSource(). After prepare() both nodes must hold the very same
    // Mesh object, not an equal copy, so the pointers are compared.
    EXPECT_EQ(scene->getMesh(1).get(), scene->getMesh(0).get());
}

TEST(VrmlBuilder, BrokenInputGivesMessagesAndAUsableScene)
{
    const char* outside = "faces with indices out of range dropped in:F";
    // A broken polygon is dropped whole. The pentagon 0 1 2 9 1 would start its fan with the valid
    // triangle 0 1 2, but corner 9 is beyond the three points, so only the two triangles around it
    // remain. In the row with the -1 corner, adding the second set's offset of 3 to -1 would give
    // 2, a vertex of the first set.
    struct Case {
        const char* what;
        // For the Coordinate without its array, the 32 characters erased from triangleSet() are
        // the whole point array and the space after it. Changing the points in triangleSet()
        // changes that length.
        std::string text;
        int faces;            // faces of the only node's mesh; -1: the node has no mesh
        const char* message;  // a line of the log, or empty
    } cases[] = {
        {"a face of two corners", transform(triangleSet("", "0 1 -1 0 1 2 -1")), 1,
         "faces of fewer than three corners dropped in:F"},
        {"a corner beyond the points", transform(triangleSet("", "0 1 3 -1 0 1 2 -1")), 1, outside},
        {"a pentagon with a corner beyond the points, between triangles",
         transform(triangleSet("", "0 1 2 -1 0 1 2 9 1 -1 2 1 0 -1")), 2, outside},
        {"a face of one corner and one beyond the points", transform(triangleSet("", "0 -1 0 1 2 -1 0 1 5 -1")), 1,
         "faces of fewer than three corners and faces with indices out of range dropped in:F"},
        {"a -1 corner that would reach an earlier face set", transform(triangleSet() + triangleSet("", "0 -1 2 -1")), 1,
         "faces of fewer than three corners dropped in:F"},
        {"a texture index beyond the texture points",
         transform(triangleSet("texCoord TextureCoordinate { point [ 0 0 ] } texCoordIndex [ 0 0 5 -1 ]")), 0,
         outside},
        {"coord USE naming a material",
         transform("Shape { appearance Appearance { material DEF M Material { } } geometry IndexedFaceSet { "
                   "coord USE M coordIndex [ 0 1 2 -1 ] } }"),
         0, "VrmlImport::getSectionByName - section not found"},
        {"a Coordinate without its point array",
         transform(triangleSet().replace(triangleSet().find("point ["), 32, "")), 0,
         "Coordinate without its array:P"},
        {"geometry after a Sphere", transform("Shape { geometry Sphere { } } " + triangleSet()), -1,
         "IndexedFaceSet after a Sphere skipped in:T"},
        {"ccw in a Shape without an Appearance",
         transform("Shape { geometry IndexedFaceSet { ccw TRUE coord Coordinate { point [ 0 0 0 1 0 0 0 1 0 ] } "
                   "coordIndex [ 0 1 2 -1 ] } }"),
         1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is made anew in each round and before the build, so the count below covers the
        // messages of this case alone.
        CaptureLog log;
        Ref<MeshContainer> scene = buildVrml(c.text);
        ASSERT_EQ(scene->getOneMeshCount(), 1);
        Ref<Mesh> mesh = scene->getMesh(0);
        // A face set that follows a Sphere is skipped, and the node stays a sphere without a mesh.
        if (c.faces < 0) {
            EXPECT_TRUE(mesh.isEmpty());
        } else {
            ASSERT_TRUE(mesh);
            EXPECT_EQ(mesh->getNumFaces(), c.faces);
            // Every face keeps its texture face, so channel 0 stays aligned.
            if (mesh->getNumTextureSets() > 0) {
                EXPECT_EQ(mesh->getTexFaceSet(0)->getCount(), mesh->getNumFaces());
            }
            for (const Face& f : mesh->faces) {
                for (int k = 0; k < 3; ++k) {
                    EXPECT_GE(f.vertexIndices[k], 0);
                    EXPECT_LT(f.vertexIndices[k], mesh->getNumVertices());
                    EXPECT_LT(f.material, mesh->getNumMaterials());
                }
            }
        }
        if (*c.message) {
            // One line per face set is expected, however many faces it loses: the set 0 -1 2 -1
            // drops two faces and reports once. When both kinds of fault occur in a set, they
            // share one line.
            EXPECT_EQ(log.count(c.message), 1) << log.joined();
        }
        // A scene counts as usable when it can be prepared, moved to a time and drawn without the
        // log asking to quit.
        scene->prepare();
        scene->setTime(1);
        scene->render(Matrix());
        EXPECT_FALSE(log.quit()) << log.joined();
    }
}

TEST(VrmlBuilder, ShortTextureIndicesGiveTextureFacesOfTheFirstPoint)
{
    // The texture indices cover one of the two faces. The face without any is kept and uses point
    // 0 at its three corners, whereas a texture index out of range drops the face.
    Ref<Mesh> mesh = onlyMesh(buildVrml(transform(triangleSet(
        "texCoord TextureCoordinate { point [ 0 0, 1 0, 0 1 ] } texCoordIndex [ 0 1 2 -1 ]",
        "0 1 2 -1 2 1 0 -1"))));
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->getNumFaces(), 2);
    ASSERT_EQ(mesh->getTexFaceSet(0)->getCount(), 2);
    const TexFace& second = mesh->getTexFaceSet(0)->texFaces[1];
    EXPECT_EQ((std::vector<int>{second.indices[0], second.indices[1], second.indices[2]}), (std::vector<int>{0, 0, 0}));
}

TEST(VrmlBuilder, DeepNestingAndLongNames)
{
    CaptureLog log;
    std::string deep;
    // 300 levels go well past the limit of 256, and the brackets are all closed again so that the
    // long-named Transform after them stands at the top level.
    for (int i = 0; i < 300; ++i) deep += "Transform { children [ ";
    deep += triangleSet();
    for (int i = 0; i < 300; ++i) deep += " ] }";
    std::string longName(2000, 'n');
    Ref<MeshContainer> scene = buildVrml(deep + " DEF " + longName + " Transform { children [ ] }");
    // Nesting too deep asks the program to quit, unlike the broken input above, yet the scene
    // built so far must still be usable.
    EXPECT_TRUE(log.quit());
    EXPECT_TRUE(log.contains("nodes nested deeper than 256 levels")) << log.joined();
    // At most 256 nested nodes plus the long-named one.
    EXPECT_LE(scene->getOneMeshCount(), 257);
    // The last node is the one written after the nest. Finding it with its full 2000 characters
    // shows that reading went on behind the skipped levels and that the name wasn't cut.
    EXPECT_EQ(scene->getOneMesh(scene->getOneMeshCount() - 1)->getName().getLength(), 2000);
    scene->prepare();
    scene->render(Matrix());
    // The node before the last is the deepest one kept. Its world matrix is read after render()
    // and must still be a finite number at the end of the long chain of parents.
    Ref<OneMesh> innermost = scene->getOneMesh(scene->getOneMeshCount() - 2);
    EXPECT_TRUE(std::isfinite(innermost->getWorldMatrix().m11));
}
