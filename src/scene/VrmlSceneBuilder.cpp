// VrmlImport::createMeshContainer: the parse tree becomes a scene. One node per Transform, whose
// mesh takes the faces of every Shape among its children; lights, cameras, time sensors,
// interpolators and routes of the scene model. Everything is converted to scene space on the
// way; linking by name is left to MeshContainer::prepare.

#include <vector>

#include "core/Vector3.h"
#include "core/Vector4.h"
#include "core/diagnostics.h"
#include "render/Mesh.h"
#include "scene/MeshContainer.h"
#include "scene/VrmlImport.h"
#include "scene/VrmlSceneBuilder.h"

// Scene space is a tenth of the file's size with z pointing the other way: (10, 20, 30) becomes
// (1, 2, -3). Mirroring one axis changes the handedness, so rotations, normals and the winding of
// faces must be converted along with the positions; changing the sign here means changing all of
// them.
Matrix vrmlConversionMatrix(0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, -0.1f, 0, 0, 0, 0, 1);

namespace {

Vector3 convertPosition(Vector3 v)
{
    v.transformCoord(vrmlConversionMatrix);
    return v;
}

// Mirroring z turns a rotation into one about the mirrored axis by the opposite angle. A quarter
// turn about y, (0, 1, 0, 1.57), becomes (0, 1, 0, -1.57); one about z has both signs flipped and
// stays the same turn.
Vector4 convertRotation(const Vector4& q) { return Vector4(q.x, q.y, -q.z, -q.w); }

// Flips z as for positions but leaves out the factor 0.1, so a unit normal keeps its length.
Vector3 convertNormal(const Vector3& n) { return Vector3(n.x, n.y, -n.z); }

// The file's colours have three components; alpha is set to 1, whatever the transparency of the
// material.
Color colorOf(const Vector3& v) { return Color(v.x, v.y, v.z, 1); }

// An element that holds no vector counts as the origin. The index itself is not tested, so i must
// lie within the list.
Vector3 vectorAt(const VrmlSectionList& list, int i)
{
    const Vector3* v = list[i].getVector();
    return v ? *v : Vector3(0, 0, 0);
}

// Testing the kind together with the name is what lets callers dereference getVector,
// getQuaternion or getString straight away; a field of that name with another kind of value is
// passed over.
bool named(const VrmlSection& s, const char* name, int32_t kind) { return s.getKind() == kind && s.name == name; }

bool isType(const VrmlSection& s, const char* type) { return s.isNode() && s.typeName == type; }

// The index entry i of an array, when the array holds it.
bool indexAt(const VrmlSectionList* list, int i, int& value)
{
    // An array shorter than the number of faces is no error here: the false result tells the
    // caller that there is no entry, and value stays as it was.
    const VrmlSection* s = list ? list->getSection(i) : nullptr;
    if (!s) return false;
    value = s->getInt();
    return true;
}

bool inside(int value, int count) { return value >= 0 && value < count; }

// The faces of an index array: the runs of entries between its -1s; the last run needs no -1
// after it. A run without entries makes no face.
class IndexFaces {
public:
    // Only -1 ends a run; another negative number stays a corner and fails the range test later. A
    // null list gives no faces, so every lookup on it reports false. The list is not owned and
    // must outlive this object.
    explicit IndexFaces(const VrmlSectionList* list) : list(list)
    {
        int count = list ? list->getCount() : 0;
        int start = 0;
        // The loop goes one step past the last entry so that the end of the array closes the last
        // run. [0 1 2 -1 3 4 5 6] gives a run of 3 from entry 0 and one of 4 from entry 4; of two
        // -1s in a row the second finds i equal to start and adds nothing.
        for (int i = 0; i <= count; ++i) {
            if (i < count && (*list)[i].getInt() != -1) continue;
            if (i > start) runs.push_back({start, i - start});
            start = i + 1;
        }
    }

    int count() const { return int(runs.size()); }

    int corners(int face) const { return face < count() ? runs[size_t(face)].corners : 0; }

    // Corner k of a face, when the array holds it.
    bool corner(int face, int k, int& value) const
    {
        // Only the upper bounds are tested, so face and k must not be negative.
        if (face >= count() || k >= runs[size_t(face)].corners) return false;
        value = (*list)[runs[size_t(face)].start + k].getInt();
        return true;
    }

    // The fan triangle j of a face (corners 0, j and j + 1) in the opposite order, when the
    // array holds all three; the result is left as it was otherwise.
    bool triangle(int face, int j, int* result) const
    {
        // The reversed order makes up for the mirrored z axis, which would otherwise turn the
        // front of each triangle to the back. The polygon 0 1 2 3 gives (2, 1, 0) for j = 1 and
        // (3, 2, 0) for j = 2.
        int a = 0, b = 0, c = 0;
        if (!corner(face, j + 1, a) || !corner(face, j, b) || !corner(face, 0, c)) return false;
        result[0] = a;
        result[1] = b;
        result[2] = c;
        return true;
    }

private:
    struct Run {
        int start;
        int corners;
    };
    const VrmlSectionList* list;
    std::vector<Run> runs;
};

// Walks the tree once and adds what it finds to the scene. Transforms recurse through
// buildTransform and buildChildren, no deeper than the tree, which the reader limits to
// maximumNesting. Nothing is remembered between nodes except in the scene itself, so a section is
// built from its own fields and the name of its parent.
class SceneBuilder {
public:
    SceneBuilder(MeshContainer& scene, Renderer* renderer) : scene(scene), renderer(renderer) {}

    void buildTopLevel(const VrmlSectionList& root);

private:
    void buildTransform(const VrmlSection& section, const String& parentName);
    void buildChildren(OneMesh& node, const VrmlSection& section, const String& parentName);
    void buildSceneWide(const VrmlSection& section);
    void buildSwitch(const VrmlSection& section);
    void buildShape(OneMesh& node, const VrmlSection& section);
    int buildAppearance(Mesh& mesh, const VrmlSection& section);
    void buildMaterial(Mesh& mesh, int m, const VrmlSection& section);
    int buildDefaultMaterial(Mesh& mesh);
    void buildFaceSet(OneMesh& node, const VrmlSection& section, int m);
    bool buildLight(const VrmlSection& section, const String& parentName);
    void buildViewpoint(const VrmlSection& section);
    void buildPositionInterpolator(const VrmlSection& section, bool converted);
    void buildOrientationInterpolator(const VrmlSection& section);
    void buildCoordinateInterpolator(const VrmlSection& section);
    void buildTimeSensor(const VrmlSection& section);
    void buildRoute(const VrmlSection& section);

    // The point, vector or colour array of a Coordinate, TextureCoordinate, Normal or Color
    // node or of a reference to one; null (with a log line) when the node holds none.
    const VrmlSectionList* nodeArray(const VrmlSection& section);

    // Borrowed from createMeshContainer, which creates the scene and returns it to its caller.
    MeshContainer& scene;
    Renderer* renderer;
};

void SceneBuilder::buildTopLevel(const VrmlSectionList& root)
{
    for (int i = 0; i < root.getCount(); ++i) {
        const VrmlSection& s = root[i];
        if (!s.isNode()) continue;
        // buildLight reports whether the section was a light, so it serves as the test as well.
        // The parent name "none" marks a node at the top of the scene.
        if (buildLight(s, "none")) continue;
        if (s.typeName == "Transform") {
            buildTransform(s, "none");
        } else if (s.typeName == "Switch") {
            buildSwitch(s);
        } else {
            // A Shape outside any Transform also ends up here and is ignored: faces need the mesh
            // that a Transform brings along.
            buildSceneWide(s);
        }
    }
}

// Viewpoints, interpolators, time sensors and routes belong to the whole scene wherever they
// stand.
void SceneBuilder::buildSceneWide(const VrmlSection& s)
{
    if (s.typeName == "Viewpoint") {
        buildViewpoint(s);
    } else if (s.typeName == "PositionInterpolator") {
        buildPositionInterpolator(s, true);
    } else if (s.typeName == "ColorInterpolator") {
        buildPositionInterpolator(s, false);
    } else if (s.typeName == "OrientationInterpolator") {
        buildOrientationInterpolator(s);
    } else if (s.typeName == "CoordinateInterpolator") {
        buildCoordinateInterpolator(s);
    } else if (s.typeName == "TimeSensor") {
        buildTimeSensor(s);
    } else if (s.typeName == "ROUTE") {
        buildRoute(s);
    }
}

// Adds one node with an empty mesh for the shapes below it to fill. The node is added before its
// children, so a parent comes before its descendants in the scene.
void SceneBuilder::buildTransform(const VrmlSection& section, const String& parentName)
{
    const VrmlSectionList* list = section.getNodeList();
    int index = scene.addMesh(Ref<Mesh>(new Mesh), section.name, parentName);
    // The Ref holds the node while the nested Transforms add further meshes to the scene.
    Ref<OneMesh> node = scene.getOneMesh(index);
    Vector3 translation(0, 0, 0);
    // Axis x with an angle of 0, that is no rotation; scaleOrientation starts the same way.
    Vector4 rotation(1, 0, 0, 0);
    Vector3 scale(1, 1, 1);
    Vector4 scaleOrientation(1, 0, 0, 0);
    for (int i = 0; list && i < list->getCount(); ++i) {
        const VrmlSection& s = (*list)[i];
        if (named(s, "translation", VrmlSection::vectorKind)) {
            translation = convertPosition(*s.getVector());
        } else if (named(s, "rotation", VrmlSection::quaternionKind)) {
            rotation = convertRotation(*s.getQuaternion());
        } else if (named(s, "scale", VrmlSection::vectorKind)) {
            // Scale factors are ratios and stay as they are: the factor 0.1 and the flipped z of
            // the conversion cancel out. The axes they apply to do change, so scaleOrientation is
            // converted like a rotation.
            scale = *s.getVector();
        } else if (named(s, "scaleOrientation", VrmlSection::quaternionKind)) {
            scaleOrientation = convertRotation(*s.getQuaternion());
        } else if (isType(s, "Children")) {
            // The placement takes effect where the children begin; values after them are lost.
            node->setTranslation(translation);
            node->setRotation(rotation);
            node->setScale(scale);
            node->setScaleOrientation(scaleOrientation);
            // From here on this Transform's own name is the parent name, for lights as well as for
            // nested Transforms.
            buildChildren(*node, s, section.name);
        } else if (isType(s, "ROUTE")) {
            buildRoute(s);
        }
    }
}

void SceneBuilder::buildChildren(OneMesh& node, const VrmlSection& section, const String& parentName)
{
    const VrmlSectionList* list = section.getNodeList();
    for (int i = 0; list && i < list->getCount(); ++i) {
        const VrmlSection& s = (*list)[i];
        if (!s.isNode() || s.typeName == "ROUTE") continue;
        if (buildLight(s, parentName)) continue;
        if (s.typeName == "Shape") {
            buildShape(node, s);
        } else if (s.typeName == "Transform") {
            buildTransform(s, parentName);
        } else {
            buildSceneWide(s);
        }
    }
}

void SceneBuilder::buildSwitch(const VrmlSection& section)
{
    // Nothing under a Switch is built; only its routes are.
    const VrmlSectionList* list = section.getNodeList();
    for (int i = 0; list && i < list->getCount(); ++i) {
        if (isType((*list)[i], "ROUTE")) buildRoute((*list)[i]);
    }
}

// Shapes under one Transform share the node's mesh: each Appearance adds a material, and m carries
// its index to the face sets that follow in the same Shape. Two Shapes with an Appearance each
// give materials 0 and 1 in one mesh.
void SceneBuilder::buildShape(OneMesh& node, const VrmlSection& section)
{
    const VrmlSectionList* list = section.getNodeList();
    int m = 0;
    bool hasAppearance = false;
    for (int i = 0; list && i < list->getCount(); ++i) {
        const VrmlSection& s = (*list)[i];
        if (isType(s, "Appearance") || isType(s, "IndexedFaceSet")) {
            // A Sphere earlier in this Transform took the node's mesh away.
            Ref<Mesh> mesh = node.getMesh();
            if (!mesh) {
                debugLog(String("VrmlImport::createMeshContainer - ") + s.typeName +
                         " after a Sphere skipped in:" + node.getName());
            } else if (s.typeName == "Appearance") {
                m = buildAppearance(*mesh, s);
                hasAppearance = true;
            } else {
                // The default material is added once at most, when a face set comes before any
                // Appearance; further face sets of this Shape use the same index.
                if (!hasAppearance) {
                    m = buildDefaultMaterial(*mesh);
                    hasAppearance = true;
                }
                buildFaceSet(node, s, m);
            }
        } else if (isType(s, "Sphere")) {
            // A sphere is described by a flag and a radius instead of faces. Dropping the mesh
            // also drops what earlier Shapes of this Transform put into it.
            node.setMesh(Ref<Mesh>());
            node.setSphere(true);
            const VrmlSectionList* fields = s.getNodeList();
            for (int f = 0; fields && f < fields->getCount(); ++f) {
                if (named((*fields)[f], "radius", VrmlSection::floatKind)) node.setRadius((*fields)[f].getFloat());
            }
        }
        // This section comes from readGeometryUse and holds the name as a string. The type test
        // tells it from real geometry nodes, which may be named "geometry" too.
        if (named(s, "geometry", VrmlSection::stringKind) && s.typeName == "USE") node.setSource(*s.getString());
    }
}

// Adds a material to the mesh and returns its index. Values the Appearance does not give keep what
// addMaterials set up; a TextureTransform is passed over.
int SceneBuilder::buildAppearance(Mesh& mesh, const VrmlSection& section)
{
    int m = mesh.addMaterials(1);
    const VrmlSectionList* list = section.getNodeList();
    for (int i = 0; list && i < list->getCount(); ++i) {
        const VrmlSection& s = (*list)[i];
        if (isType(s, "Material")) {
            buildMaterial(mesh, m, s);
        } else if (isType(s, "ImageTexture")) {
            const VrmlSectionList* fields = s.getNodeList();
            for (int f = 0; fields && f < fields->getCount(); ++f) {
                const VrmlSection& url = (*fields)[f];
                // Only the base name of the url is kept, and each ImageTexture appends one more
                // name to the same material.
                if (named(url, "url", VrmlSection::stringKind)) {
                    *mesh.getMaterial(m)->textureNames.append() = url.getString()->getBaseName();
                }
            }
        }
    }
    return m;
}

// A Shape without an Appearance: white and lit, two-sided as every material of the file.
int SceneBuilder::buildDefaultMaterial(Mesh& mesh)
{
    int m = mesh.addMaterials(1);
    Material& material = *mesh.getMaterial(m);
    material.diffuse = Color(1, 1, 1, 1);
    material.ambient = Color(1, 1, 1, 1);
    material.power = 0;
    material.lit = true;
    material.twoSided = true;
    material.clearTextureWhenUntextured = true;
    return m;
}

// The fields may stand in any order, so values that depend on one another are only noted in the
// loop and combined after it.
void SceneBuilder::buildMaterial(Mesh& mesh, int m, const VrmlSection& section)
{
    Material& material = *mesh.getMaterial(m);
    material.power = 0;
    float ambientIntensity = 1;
    bool transparent = false;
    bool additive = false;
    const VrmlSectionList* list = section.getNodeList();
    for (int i = 0; list && i < list->getCount(); ++i) {
        const VrmlSection& s = (*list)[i];
        if (named(s, "diffuseColor", VrmlSection::vectorKind)) {
            material.diffuse = colorOf(*s.getVector());
        } else if (named(s, "ambientIntensity", VrmlSection::floatKind)) {
            ambientIntensity = s.getFloat();
        } else if (named(s, "specularColor", VrmlSection::vectorKind)) {
            material.specular = colorOf(*s.getVector());
        } else if (named(s, "emissiveColor", VrmlSection::vectorKind)) {
            material.emissive = colorOf(*s.getVector());
        } else if (named(s, "shininess", VrmlSection::floatKind)) {
            // VRML gives shininess from 0 to 1; the exponent is 128 times that, so 0.5 becomes 64.
            material.power = s.getFloat() * 128;
        } else if (named(s, "transparency", VrmlSection::floatKind)) {
            float t = s.getFloat();
            // The transparency only selects a blend mode; its amount is not stored. 0 leaves
            // blending alone, 0.3 selects the pair 4 and 5, and 0.5, compared with a small
            // tolerance for rounding, selects the pair 1 and 1.
            transparent = t > 1e-7f;
            float fromHalf = t - 0.5f;
            additive = transparent && fromHalf < 1e-7f && fromHalf > -1e-7f;
        }
    }
    const Color& d = material.diffuse;
    // Computed after the loop because ambientIntensity may stand before diffuseColor. A diffuse
    // colour of (0.8, 0.4, 0.2) at 0.5 gives (0.4, 0.2, 0.1); without the field the factor is 1
    // and ambient equals diffuse.
    material.ambient = Color(d.r * ambientIntensity, d.g * ambientIntensity, d.b * ambientIntensity, 1);
    if (transparent) {
        material.blendOp = 1;
        material.srcBlend = additive ? 1 : 4;
        material.destBlend = additive ? 1 : 5;
    }
    material.lit = true;
    material.twoSided = true;
    material.clearTextureWhenUntextured = true;
}

// Expects the array as the first field of the node. The readers of these four node types accept
// nothing but their array, so it can only be at index 0. An array without elements is still
// returned, with a count of 0.
const VrmlSectionList* SceneBuilder::nodeArray(const VrmlSection& section)
{
    const VrmlSectionList* list = section.getNodeList();
    const VrmlSection* first = list ? list->getSection(0) : nullptr;
    if (first && first->isArray() && first->getArray()) return first->getArray();
    debugLog(String("VrmlImport::createMeshContainer - ") + section.typeName + " without its array:" + section.name);
    return nullptr;
}

// Works in three steps: the loop over the fields adds points, normals and colours and remembers
// the index arrays; a first pass over the polygons decides which are kept and counts their
// triangles; a second pass fills in exactly that many faces. The index arrays have to wait because
// they may stand before the arrays they refer to.
void SceneBuilder::buildFaceSet(OneMesh& node, const VrmlSection& section, int m)
{
    Mesh& mesh = *node.getMesh();
    mesh.setName(section.name);
    // Both default to per vertex, as VRML 97 has them; files often leave the fields out.
    bool colorPerVertex = true;
    bool normalPerVertex = true;
    // ccw FALSE: the faces wind clockwise seen from outside.
    bool clockwise = false;
    const VrmlSectionList* texturePoints = nullptr;
    const VrmlSectionList* coordIndex = nullptr;
    const VrmlSectionList* texCoordIndex = nullptr;
    const VrmlSectionList* colorIndex = nullptr;
    const VrmlSectionList* normalIndex = nullptr;
    // What this face set appended; its indices must stay within these.
    int pointCount = 0;
    int normalCount = 0;
    int colorCount = 0;

    const VrmlSectionList* list = section.getNodeList();
    for (int i = 0; list && i < list->getCount(); ++i) {
        const VrmlSection& s = (*list)[i];
        if (isType(s, "Coordinate")) {
            // For a "USE" this is the name of the shared Coordinate node, for one written in place
            // its DEF name or the field name "coord".
            node.setCoord(s.name);
            if (const VrmlSectionList* points = nodeArray(s)) {
                pointCount = points->getCount();
                mesh.addVertices(pointCount, true);
                for (int p = 0; p < pointCount; ++p) *mesh.getVertex(p) = convertPosition(vectorAt(*points, p));
            }
        } else if (isType(s, "TextureCoordinate")) {
            texturePoints = nodeArray(s);
        } else if (isType(s, "Normal")) {
            if (const VrmlSectionList* normals = nodeArray(s)) {
                normalCount = normals->getCount();
                mesh.addNormals(normalCount, true);
                for (int n = 0; n < normalCount; ++n) *mesh.getNormal(n) = convertNormal(vectorAt(*normals, n));
            }
        } else if (isType(s, "Color")) {
            if (const VrmlSectionList* colors = nodeArray(s)) {
                colorCount = colors->getCount();
                mesh.addColors(colorCount, true);
                for (int c = 0; c < colorCount; ++c) *mesh.getColor(c) = colorOf(vectorAt(*colors, c));
            }
        } else if (s.isArray()) {
            if (s.name == "coordIndex") coordIndex = s.getArray();
            else if (s.name == "texCoordIndex") texCoordIndex = s.getArray();
            else if (s.name == "colorIndex") colorIndex = s.getArray();
            else if (s.name == "normalIndex") normalIndex = s.getArray();
        } else if (named(s, "colorPerVertex", VrmlSection::boolKind)) {
            colorPerVertex = s.getBool();
        } else if (named(s, "normalPerVertex", VrmlSection::boolKind)) {
            normalPerVertex = s.getBool();
        } else if (named(s, "ccw", VrmlSection::boolKind)) {
            clockwise = !s.getBool();
            // A Shape without an Appearance leaves the mesh without the material to mark.
            if (mesh.getNumMaterials() == 0) mesh.addMaterials(1);
            // buildMaterial and buildDefaultMaterial make the material two-sided; a ccw field
            // overrides that, TRUE making it one-sided and FALSE keeping it two-sided. Without the
            // field it stays as it was.
            if (inside(m, mesh.getNumMaterials())) mesh.getMaterial(m)->twoSided = clockwise;
        }
    }

    // Without corners there are no faces to make. Points, normals and colours added above remain
    // in the mesh.
    if (!coordIndex || coordIndex->getCount() == 0) return;

    mesh.setNumberOfTextureSets(1);
    TexCoordSet& coords = *mesh.getTexCoordSet(0);
    int textureCount = texturePoints ? texturePoints->getCount() : 0;
    if (textureCount > 0) {
        coords.add(textureCount, true, 2);
        for (int t = 0; t < textureCount; ++t) {
            Vector3 p = vectorAt(*texturePoints, t);
            // VRML counts the second texture coordinate from the bottom of the image upwards and
            // the scene from the top down, so 0.25 becomes 0.75.
            coords.get(t)->set(p.x, 1 - p.y, 0, 0);
        }
    } else {
        // One texture point is added even when the file has none, so that index 0, which corners
        // without a texture index get, always exists.
        coords.add(1, true, 2);
        textureCount = 1;
    }

    // Each polygon becomes a fan of triangles around its first corner; the texture, normal and
    // colour corners of an index array with faces of its own follow the same fan. A face that
    // has fewer than three corners, or a corner that names a point, normal, colour or texture
    // point this face set does not have, is dropped alone.
    //
    // Normals and colours without an index array of their own are indexed as VRML 97 has it:
    // per vertex by coordIndex, per face in the order of the faces.
    const VrmlSectionList* normalVertexIndex = normalIndex ? normalIndex : normalCount > 0 ? coordIndex : nullptr;
    const VrmlSectionList* colorVertexIndex = colorIndex ? colorIndex : colorCount > 0 ? coordIndex : nullptr;
    // Finds the single normal or colour of polygon p. With an index array it is entry p: [2 2 5 7]
    // gives 7 for polygon 3. Without one it is p itself, provided there are values at all. False
    // means the polygon has none and its indices are left alone.
    auto perFace = [](const VrmlSectionList* index, int count, int p, int& value) {
        if (index) return indexAt(index, p, value);
        value = p;
        return count > 0;
    };
    IndexFaces polygons(coordIndex);
    IndexFaces textureCorners(texCoordIndex);
    // With per-face values the list passed is null, which gives no corners. The corner tests below
    // then pass over it, and perFace does the work instead.
    IndexFaces normalCorners(normalPerVertex ? normalVertexIndex : nullptr);
    IndexFaces colorCorners(colorPerVertex ? colorVertexIndex : nullptr);
    // Holds polygon numbers as they stand in coordIndex, dropped ones included. Renumbering them
    // would make the texture, normal and colour entries of later polygons slip.
    std::vector<int> kept;
    int faceCount = 0;
    bool shortFaces = false;
    bool outside = false;
    for (int p = 0; p < polygons.count(); ++p) {
        int corners = polygons.corners(p);
        if (corners < 3) {
            shortFaces = true;
            continue;
        }
        bool fits = true;
        for (int k = 0; fits && k < corners; ++k) {
            int v = -1;
            polygons.corner(p, k, v);
            // Indices count from 0 within this face set's own arrays, so they are compared with
            // its own counts and not with the totals of a mesh that several Shapes may share.
            fits = inside(v, pointCount);
            int t = 0;
            // Where the other index array has no such corner there is nothing to test, so a short
            // texCoordIndex does not cost the face.
            if (textureCorners.corner(p, k, t)) fits = fits && inside(t, textureCount);
            int n = 0;
            if (normalCorners.corner(p, k, n)) fits = fits && inside(n, normalCount);
            int c = 0;
            if (colorCorners.corner(p, k, c)) fits = fits && inside(c, colorCount);
        }
        // One index per face when the values are not per vertex.
        int n = 0;
        if (!normalPerVertex && perFace(normalIndex, normalCount, p, n)) fits = fits && inside(n, normalCount);
        int c = 0;
        if (!colorPerVertex && perFace(colorIndex, colorCount, p, c)) fits = fits && inside(c, colorCount);
        if (fits) {
            kept.push_back(p);
            // A fan over n corners has n - 2 triangles: a quad adds 2, a pentagon 3. The sum must
            // match the loop that fills the faces, since it sets how many are allocated.
            faceCount += corners - 2;
        } else {
            outside = true;
        }
    }
    if (shortFaces || outside) {
        String reasons = shortFaces ? "faces of fewer than three corners" : "";
        if (shortFaces && outside) reasons = reasons + " and ";
        if (outside) reasons = reasons + "faces with indices out of range";
        debugLog(String("VrmlImport::createMeshContainer - ") + reasons + " dropped in:" + section.name);
    }

    // One texture face per face, so that channel 0 stays aligned for the face sets after this one.
    TexFaceSet& texFaces = *mesh.getTexFaceSet(0);
    texFaces.add(faceCount, true);
    mesh.addFaces(faceCount, true);
    // A face set without normals of its own is lit flat, as VRML 97 shows it at its default
    // crease angle: each triangle gets the normal of its plane, so that lights do not meet a
    // mesh without normals. The normal points to the side from which the triangle winds
    // counter-clockwise, or, where the face set says ccw FALSE, clockwise.
    bool flat = normalCount == 0 && faceCount > 0;
    if (flat) mesh.addNormals(faceCount, true);
    // f counts triangles through all kept polygons and is the common index of face, texture face
    // and, for flat lighting, normal.
    int f = 0;
    for (int p : kept) {
        for (int j = 1; j + 1 < polygons.corners(p); ++j, ++f) {
            // The triangle of corners 0, j, j + 1, turned the other way round for scene space.
            int c[3] = {0, 0, 0};
            // The result cannot fail here: kept polygons have at least three corners and j + 1
            // stays below their number.
            polygons.triangle(p, j, c);
            Face& face = *mesh.getFace(f);
            face.setVertexIndices(c[0], c[1], c[2]);

            int n[3] = {0, 0, 0};
            if (flat) {
                Vector3 normal =
                    Mesh::faceNormalOf(*mesh.getVertex(c[0]), *mesh.getVertex(c[1]), *mesh.getVertex(c[2]));
                *mesh.getNormal(f) = clockwise ? normal * -1.0f : normal;
                // With one normal per triangle, normal f belongs to face f and all three corners
                // use it.
                face.setNormalIndices(f, f, f);
            } else if (normalPerVertex) {
                if (normalCorners.triangle(p, j, n)) face.setNormalIndices(n[0], n[1], n[2]);
            } else if (perFace(normalIndex, normalCount, p, n[0])) {
                face.setNormalIndices(n[0], n[0], n[0]);
            }

            int t[3] = {0, 0, 0};
            // Left at 0, 0, 0 when texCoordIndex lacks this triangle; texture point 0 exists in
            // any case.
            textureCorners.triangle(p, j, t);
            texFaces.get(f)->setIndices(t[0], t[1], t[2])->addSetBase(&mesh, 0);

            int k[3] = {0, 0, 0};
            if (colorPerVertex) {
                if (colorCorners.triangle(p, j, k)) face.setColorIndices(k[0], k[1], k[2]);
            } else if (perFace(colorIndex, colorCount, p, k[0])) {
                face.setColorIndices(k[0], k[0], k[0]);
            }

            face.setMaterial(m);
            // Comes last on each face: up to here its indices count within this face set.
            face.addMeshBases(&mesh);
        }
    }
}

// The fields of a light as read, over the defaults of its kind.
struct LightFields {
    float intensity = 1;
    Color color{1, 1, 1, 1};
    Vector3 location{0, 0, 0};
    Vector3 direction{0, 1, 0};
    Vector3 attenuation{1, 0, 0};
    float cutOffAngle = 0;
    float beamWidth = 0;
    float radius = 10;
    bool on = false;

    // Keeps the values in file space; the caller converts them, because each kind of light uses
    // other fields. Of a field given twice the last one wins.
    void read(const VrmlSectionList* list)
    {
        for (int i = 0; list && i < list->getCount(); ++i) {
            const VrmlSection& s = (*list)[i];
            if (named(s, "intensity", VrmlSection::floatKind)) intensity = s.getFloat();
            else if (named(s, "color", VrmlSection::vectorKind)) color = colorOf(*s.getVector());
            else if (named(s, "location", VrmlSection::vectorKind)) location = *s.getVector();
            else if (named(s, "direction", VrmlSection::vectorKind)) direction = *s.getVector();
            else if (named(s, "attenuation", VrmlSection::vectorKind)) attenuation = *s.getVector();
            else if (named(s, "cutOffAngle", VrmlSection::floatKind)) cutOffAngle = s.getFloat();
            else if (named(s, "beamWidth", VrmlSection::floatKind)) beamWidth = s.getFloat();
            else if (named(s, "radius", VrmlSection::floatKind)) radius = s.getFloat();
            else if (named(s, "on", VrmlSection::boolKind)) on = s.getBool();
        }
    }
};

// Returns false without touching the scene when the section is not a light, so callers can go on
// to other types. Otherwise the light is added under the given parent and no other builder should
// see the section.
bool SceneBuilder::buildLight(const VrmlSection& section, const String& parentName)
{
    LightFields f;
    Ref<OneLight> light;
    if (section.typeName == "SpotLight") {
        f.read(section.getNodeList());
        auto* spot = new SpotLight(section.name, renderer);
        // The Ref takes the new light before anything else is done with it; the typed pointer
        // beside it is only there for the setters of that kind.
        light = spot;
        spot->setColor(f.color);
        spot->setIntensity(f.intensity);
        spot->setAttenuation(f.attenuation);
        // A radius is a length, so it takes the factor 0.1 of the positions: the default of 10
        // becomes 1.
        spot->setRadius(f.radius * 0.1f);
        spot->setLocation(convertPosition(f.location));
        Vector3 direction = f.direction;
        direction.transformNormal(vrmlConversionMatrix);
        // The matrix shortens the direction by its factor 0.1, and the 10 restores the length: (0,
        // 0, 1) becomes (0, 0, -0.1) and then (0, 0, -1).
        spot->setDirection(direction * 10);
        spot->setBeamWidth(f.beamWidth);
        spot->setCutOffAngle(f.cutOffAngle);
    } else if (section.typeName == "PointLight") {
        f.read(section.getNodeList());
        auto* point = new PointLight(section.name, renderer);
        light = point;
        point->setColor(f.color);
        point->setIntensity(f.intensity);
        point->setAttenuation(f.attenuation);
        point->setRadius(f.radius * 0.1f);
        point->setLocation(convertPosition(f.location));
    } else if (section.typeName == "DirectionalLight") {
        // A directional light has another default direction than the one in LightFields. It must
        // be set before read, so that a direction in the file still replaces it.
        f.direction = Vector3(1, 0, 0);
        f.read(section.getNodeList());
        auto* directional = new DirectionalLight(section.name, renderer);
        light = directional;
        directional->setColor(f.color);
        directional->setIntensity(f.intensity);
        directional->setDirection(convertNormal(f.direction));
    } else {
        return false;
    }
    light->setOn(f.on);
    scene.addOneLight(light, parentName);
    return true;
}

void SceneBuilder::buildViewpoint(const VrmlSection& section)
{
    Vector3 position(0, 0, 0);
    Vector4 orientation(1, 0, 0, 0);
    float fov = 0.6024f;
    const VrmlSectionList* list = section.getNodeList();
    for (int i = 0; list && i < list->getCount(); ++i) {
        const VrmlSection& s = (*list)[i];
        if (named(s, "position", VrmlSection::vectorKind)) position = *s.getVector();
        else if (named(s, "orientation", VrmlSection::quaternionKind)) orientation = *s.getQuaternion();
        else if (named(s, "fieldOfView", VrmlSection::floatKind)) fov = s.getFloat();
    }
    Ref<OneCamera> camera(new OneCamera(section.name));
    camera->setPosition(convertPosition(position));
    camera->setOrientation(convertRotation(orientation));
    camera->setFov(fov);
    // Position, orientation and field of view must all be set by now, as the matrix is computed
    // from them.
    camera->updateMatrix();
    scene.addOneCamera(camera);
}

// Calls key for every element of the "key" arrays and value for every element of the
// "keyValue" arrays, in the order they stand.
template <class Key, class Value>
void forEachKey(const VrmlSection& section, Key key, Value value)
{
    const VrmlSectionList* list = section.getNodeList();
    for (int i = 0; list && i < list->getCount(); ++i) {
        const VrmlSection& s = (*list)[i];
        // Fields that are not arrays are passed over here; arrays with another name are walked
        // through without calling anything.
        const VrmlSectionList* elements = s.isArray() ? s.getArray() : nullptr;
        if (!elements) continue;
        for (int e = 0; e < elements->getCount(); ++e) {
            if (s.name == "key") key((*elements)[e].getFloat());
            else if (s.name == "keyValue") value((*elements)[e]);
        }
    }
}

// Also takes ColorInterpolator nodes, whose key values are three numbers as well. For those
// converted is false, since scaling a colour or flipping its blue would spoil it.
void SceneBuilder::buildPositionInterpolator(const VrmlSection& section, bool converted)
{
    Ref<PositionInterpolator> p(new PositionInterpolator(section.name));
    forEachKey(
        section, [&](float k) { p->addKey(k); },
        [&](const VrmlSection& e) {
            Vector3 v = e.getVector() ? *e.getVector() : Vector3(0, 0, 0);
            p->addKeyValue(converted ? convertPosition(v) : v);
        });
    // Called once all keys and values are in, as it can only judge a key next to its neighbours.
    p->removeUnusedKeys();
    scene.addPositionInterpolator(p);
}

void SceneBuilder::buildOrientationInterpolator(const VrmlSection& section)
{
    Ref<OrientationInterpolator> o(new OrientationInterpolator(section.name));
    forEachKey(
        section, [&](float k) { o->addKey(k); },
        [&](const VrmlSection& e) {
            // A missing rotation counts as no turn: axis x, angle 0.
            Vector4 q = e.getQuaternion() ? *e.getQuaternion() : Vector4(1, 0, 0, 0);
            o->addKeyValue(convertRotation(q));
        });
    o->prepareKeys();
    scene.addOrientationInterpolator(o);
}

// A key stands for a whole set of points here. The values of all keys follow one another in one
// array, so 2 keys for 3 points bring 6 values; they are added in that order without being
// grouped.
void SceneBuilder::buildCoordinateInterpolator(const VrmlSection& section)
{
    Ref<CoordinateInterpolator> c(new CoordinateInterpolator(section.name));
    forEachKey(
        section, [&](float k) { c->addKey(k); },
        [&](const VrmlSection& e) {
            c->addKeyValue(convertPosition(e.getVector() ? *e.getVector() : Vector3(0, 0, 0)));
        });
    scene.addCoordinateInterpolator(c);
}

void SceneBuilder::buildTimeSensor(const VrmlSection& section)
{
    Ref<TimeSensor> sensor(new TimeSensor(section.name));
    // No loop and a cycle of one second are the defaults of VRML 97 and hold when the file leaves
    // the fields out.
    bool loop = false;
    float cycleInterval = 1;
    const VrmlSectionList* list = section.getNodeList();
    for (int i = 0; list && i < list->getCount(); ++i) {
        const VrmlSection& s = (*list)[i];
        if (named(s, "loop", VrmlSection::boolKind)) loop = s.getBool();
        else if (named(s, "cycleInterval", VrmlSection::floatKind)) cycleInterval = s.getFloat();
    }
    sensor->setLoop(loop);
    sensor->setCycleInterval(cycleInterval);
    scene.addTimeSensor(sensor);
}

void SceneBuilder::buildRoute(const VrmlSection& section)
{
    const VrmlSectionList* list = section.getNodeList();
    // The positions are those in which readRoute appended the two ends: From first, To second. A
    // section without both strings adds no route.
    const VrmlSection* from = list ? list->getSection(0) : nullptr;
    const VrmlSection* to = list ? list->getSection(1) : nullptr;
    if (!from || !to || !from->getString() || !to->getString()) return;
    String fromNode, fromField, toNode, toField;
    splitRouteText(*from->getString(), fromNode, fromField);
    splitRouteText(*to->getString(), toNode, toField);
    // Both node names come first, then both fields. All four are strings, so a swapped pair would
    // compile and connect the wrong ends.
    scene.addRoute(fromNode, toNode, fromField, toField);
}

} // namespace

MeshContainer* VrmlImport::createMeshContainer()
{
    auto* scene = new MeshContainer(renderer, fileName);
    // Without a parsed tree the scene stays empty but is still returned. The builder only reads
    // the tree, so each call makes another scene from it.
    if (root) SceneBuilder(*scene, renderer).buildTopLevel(*root);
    return scene;
}
