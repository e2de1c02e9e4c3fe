// The mesh record: every element written field by field, little-endian. The reader bounds
// every count and every text length by the bytes the file still holds, so a damaged record can
// neither allocate without limit nor read past its content.

#include <cstring>

#include "core/diagnostics.h"
#include "core/wFile.h"
#include "render/Mesh.h"

namespace {

// Smallest records, for bounding counts by the bytes left.
constexpr int vector3Bytes = 12;
constexpr int colorBytes = 16;
constexpr int matrixBytes = 64;
// Thirteen 32-bit integers: three vertex, three normal and three colour indices, the material,
// then three neighbour words, 13 x 4 = 52.
constexpr int faceBytes = 52;
constexpr int texFaceBytes = 12;
constexpr int texCoordBytes = 16;
// An empty set is still written as its count, so it takes 4 bytes; a texture coordinate set adds
// its component number after the list, which makes 8.
constexpr int texFaceSetMinBytes = 4;
constexpr int texCoordSetMinBytes = 8;
// A 4-byte length plus the one byte that follows the characters even when the text is empty.
constexpr int stringMinBytes = 5;
constexpr int influenceBytes = 8;
constexpr int skinWeightsMinBytes = 8;
constexpr int boundingBoxBytes = 40;
// Adds up to 5 + 64 + 4 + 3 + 12 + 4 = 92: an empty name, four colours, the power, three one-byte
// flags, three blend integers and the count of an empty texture name list. A new field in
// Material::serialize belongs in this sum too.
constexpr int materialMinBytes = stringMinBytes + 4 * colorBytes + 4 + 3 + 3 * 4 + 4;

// Reads a record with a sticky failure: after the first field that cannot be right every
// further read gives zeros and reads nothing.
class RecordReader {
public:
    explicit RecordReader(wFile& f) : file(f) {}

    bool failed() const { return what != nullptr; }
    const char* failure() const { return what; }

    // Only the first failure is kept, so the report names the field where the damage showed and
    // not one of the reads skipped after it. The pointer is stored, not the text, so callers pass
    // string literals.
    void fail(const char* field)
    {
        if (!what) what = field;
    }

    // The destination is filled on both paths, with file data or with zeros, so callers may use
    // the value without testing the result. A read that would run short consumes nothing.
    bool bytes(void* destination, int n, const char* field)
    {
        if (failed() || file.remaining() < n) {
            fail(field);
            std::memset(destination, 0, size_t(n));
            return false;
        }
        file.read(destination, n);
        return true;
    }

    int32_t int32(const char* field)
    {
        int32_t v = 0;
        bytes(&v, 4, field);
        return v;
    }

    float float32(const char* field)
    {
        float v = 0;
        bytes(&v, 4, field);
        return v;
    }

    bool boolean(const char* field)
    {
        uint8_t v = 0;
        bytes(&v, 1, field);
        return v != 0;
    }

    // A list count: at least 0, and count x the smallest element record within the bytes
    // left. -1 after a failure.
    int count(int minElementBytes, const char* field)
    {
        // The 4 bytes of the count are consumed before the bound is tested, so the bytes left are
        // those after it. With 52-byte faces, a count of 10 needs 520 bytes; 519 left is a
        // failure.
        int32_t n = int32(field);
        // After a failure int32 gives 0, which would look like a valid empty list; -1 lets callers
        // tell the two apart.
        if (failed()) return -1;
        // The product is taken in 64 bits because a damaged count can overflow 32: 100000000 x 52
        // is 5200000000. For elements of varying size this proves only the minimum, so their loops
        // still have to watch for failure.
        if (n < 0 || (long long)n * minElementBytes > (long long)file.remaining()) {
            fail(field);
            return -1;
        }
        return n;
    }

    // Reads a length, that many characters and one closing byte that the length does not count. On
    // failure the string keeps its former value.
    void text(String& s, const char* field)
    {
        int32_t n = int32(field);
        if (failed()) return;
        // Widening before adding 1 keeps a length of 2147483647 from wrapping to a negative number
        // and passing the test.
        if (n < 0 || (long long)n + 1 > (long long)file.remaining()) {
            fail(field);
            return;
        }
        Array<char> buffer;
        buffer.allocate(n + 1);
        file.read(buffer.data(), n + 1);
        s = String(buffer.data(), n);
    }

    void vector3(Vector3& v, const char* field)
    {
        float f[3];
        bytes(f, 12, field);
        v.set(f[0], f[1], f[2]);
    }

    void color(Color& c, const char* field)
    {
        float f[4];
        bytes(f, 16, field);
        c.set(f[0], f[1], f[2], f[3]);
    }

    void matrix(Matrix& m, const char* field)
    {
        // After a failure this leaves a matrix of zeros, not an identity; Mesh::import relies on
        // clearRecordedData to put bindMatrix right again.
        float f[16];
        bytes(f, matrixBytes, field);
        std::memcpy(m.data(), f, sizeof f);
    }

private:
    wFile& file;
    // Null means no failure so far; the field name doubles as the flag.
    const char* what = nullptr;
};

void writeInt(wFile& file, int32_t v) { file.write(&v, 4); }
void writeFloat(wFile& file, float v) { file.write(&v, 4); }
void writeBool(wFile& file, bool v)
{
    uint8_t b = v ? 1 : 0;
    file.write(&b, 1);
}

void readFace(RecordReader& r, Face& face)
{
    int32_t v[13];
    // A failed read returns before anything is assigned, so the face keeps the values it had.
    if (!r.bytes(v, faceBytes, "faces")) return;
    // The material sits at index 9, between the colour indices and the neighbour words, which is
    // why the last group starts at 10. Face::serialize fills the same layout.
    for (int k = 0; k < 3; ++k) {
        face.vertexIndices[k] = v[k];
        face.normalIndices[k] = v[3 + k];
        face.colorIndices[k] = v[6 + k];
        face.neighbors[k] = v[10 + k];
    }
    face.material = v[9];
}

void readTexFaceSet(RecordReader& r, TexFaceSet& set)
{
    int n = r.count(texFaceBytes, "texFaceSets");
    if (n < 0) return;
    set.texFaces.setSize(n);
    // The loop needs no failure test: the count has already shown that n x 12 bytes are there.
    for (int i = 0; i < n; ++i) r.bytes(set.texFaces[i].indices, texFaceBytes, "texFaceSets");
}

void readTexCoordSet(RecordReader& r, TexCoordSet& set)
{
    int n = r.count(texCoordBytes, "texCoordSets");
    if (n < 0) return;
    set.coords.setSize(n);
    for (int i = 0; i < n; ++i) {
        float f[4];
        r.bytes(f, texCoordBytes, "texCoordSets");
        set.coords[i].set(f[0], f[1], f[2], f[3]);
    }
    // The bound on the count covers the coordinates but not this trailing integer, so the read can
    // still fail after a complete list.
    set.components = r.int32("texCoordSets");
}

void readMaterial(RecordReader& r, Material& m)
{
    r.text(m.name, "materials");
    r.color(m.diffuse, "materials");
    r.color(m.ambient, "materials");
    r.color(m.specular, "materials");
    r.color(m.emissive, "materials");
    m.power = r.float32("materials");
    m.lit = r.boolean("materials");
    m.twoSided = r.boolean("materials");
    m.clearTextureWhenUntextured = r.boolean("materials");
    m.srcBlend = r.int32("materials");
    m.destBlend = r.int32("materials");
    m.blendOp = r.int32("materials");
    int n = r.count(stringMinBytes, "textureNames");
    if (n < 0) return;
    m.textureNames.clear();
    m.textureNames.setSize(n);
    // Names vary in length and the count vouches for just 5 bytes each, so a later name can still
    // run out; the loop stops there and leaves the remaining entries as setSize made them.
    for (int i = 0; i < n && !r.failed(); ++i) r.text(m.textureNames[i], "textureNames");
}

void readSkinWeights(RecordReader& r, SkinWeights& s, const char* field)
{
    int n = r.count(influenceBytes, field);
    if (n < 0) return;
    s.influences.clear();
    s.influences.setSize(n);
    for (int i = 0; i < n; ++i) {
        s.influences[i].weight = r.float32(field);
        s.influences[i].bone = r.int32(field);
    }
    // Lies behind the influences and outside their bound, so a record cut off here fails at this
    // read.
    s.extraBone = r.int32(field);
}

void readBoundingBox(RecordReader& r, BoundingBox& b)
{
    r.vector3(b.center, "boundingBox");
    b.radius = r.float32("boundingBox");
    r.vector3(b.min, "boundingBox");
    r.vector3(b.max, "boundingBox");
}

void readVectors(RecordReader& r, Array<Vector3>& list, const char* field)
{
    // Clearing before the count is read means a bad count leaves an empty list and not the
    // previous contents.
    list.clear();
    int n = r.count(vector3Bytes, field);
    if (n < 0) return;
    list.setSize(n);
    for (int i = 0; i < n; ++i) r.vector3(list[i], field);
}

void readSkinWeightList(RecordReader& r, Array<SkinWeights>& list, const char* field)
{
    list.clear();
    int n = r.count(skinWeightsMinBytes, field);
    if (n < 0) return;
    list.setSize(n);
    // Each element holds a list of its own, so the outer bound of 8 bytes per element does not
    // guarantee the inner ones; the loop ends at the first failure.
    for (int i = 0; i < n && !r.failed(); ++i) readSkinWeights(r, list[i], field);
}

void writeVectors(wFile& file, Array<Vector3>& list)
{
    writeInt(file, list.getCount());
    for (Vector3& v : list) v.serialize(file);
}

void writeSkinWeightList(wFile& file, Array<SkinWeights>& list)
{
    writeInt(file, list.getCount());
    for (SkinWeights& s : list) s.serialize(file);
}

// Element records read alone (outside a mesh record) report their own damage.
void reportElement(RecordReader& r, const char* where)
{
    // Mesh::import calls the read helpers directly with its own reader, so damage inside an
    // element is reported once, by the mesh, and not here.
    if (r.failed()) fatalError(String(where) + " - corrupt record:" + r.failure());
}

} // namespace

void Face::serialize(wFile& file)
{
    int32_t v[13];
    for (int k = 0; k < 3; ++k) {
        v[k] = vertexIndices[k];
        v[3 + k] = normalIndices[k];
        v[6 + k] = colorIndices[k];
        v[10 + k] = neighbors[k];
    }
    v[9] = material;
    file.write(v, faceBytes);
}

void Face::import(wFile& file)
{
    RecordReader r(file);
    readFace(r, *this);
    reportElement(r, "Face::import");
}

void TexFace::serialize(wFile& file) { file.write(indices, texFaceBytes); }

void TexFace::import(wFile& file)
{
    RecordReader r(file);
    r.bytes(indices, texFaceBytes, "indices");
    reportElement(r, "TexFace::import");
}

void TexCoord::serialize(wFile& file)
{
    float f[4] = {u, v, w, q};
    file.write(f, texCoordBytes);
}

void TexCoord::import(wFile& file)
{
    RecordReader r(file);
    float f[4];
    // On a short file the array holds zeros, so the coordinate is set to zeros before the damage
    // is reported.
    r.bytes(f, texCoordBytes, "coordinate");
    set(f[0], f[1], f[2], f[3]);
    reportElement(r, "TexCoord::import");
}

void TexFaceSet::serialize(wFile& file)
{
    writeInt(file, texFaces.getCount());
    for (TexFace& t : texFaces) t.serialize(file);
}

void TexFaceSet::import(wFile& file)
{
    RecordReader r(file);
    // readTexFaceSet returns on a bad count without touching the list, so emptying it first keeps
    // old faces from surviving a failed import. The other list elements do the same.
    texFaces.clear();
    readTexFaceSet(r, *this);
    reportElement(r, "TexFaceSet::import");
}

void TexCoordSet::serialize(wFile& file)
{
    writeInt(file, coords.getCount());
    for (TexCoord& c : coords) c.serialize(file);
    writeInt(file, components);
}

void TexCoordSet::import(wFile& file)
{
    RecordReader r(file);
    coords.clear();
    readTexCoordSet(r, *this);
    reportElement(r, "TexCoordSet::import");
}

void SkinInfluence::serialize(wFile& file)
{
    writeFloat(file, weight);
    writeInt(file, bone);
}

void SkinInfluence::import(wFile& file)
{
    RecordReader r(file);
    weight = r.float32("influence");
    bone = r.int32("influence");
    reportElement(r, "SkinInfluence::import");
}

void SkinWeights::serialize(wFile& file)
{
    writeInt(file, influences.getCount());
    for (SkinInfluence& i : influences) i.serialize(file);
    writeInt(file, extraBone);
}

void SkinWeights::import(wFile& file)
{
    RecordReader r(file);
    influences.clear();
    readSkinWeights(r, *this, "influences");
    reportElement(r, "SkinWeights::import");
}

void BoundingBox::serialize(wFile& file)
{
    center.serialize(file);
    writeFloat(file, radius);
    min.serialize(file);
    max.serialize(file);
}

void BoundingBox::import(wFile& file)
{
    RecordReader r(file);
    readBoundingBox(r, *this);
    reportElement(r, "BoundingBox::import");
}

// The order of the writes is the format: readMaterial takes the fields back in this sequence, with
// nothing in the record to identify them.
void Material::serialize(wFile& file)
{
    name.serialize(file);
    diffuse.serialize(file);
    ambient.serialize(file);
    specular.serialize(file);
    emissive.serialize(file);
    writeFloat(file, power);
    writeBool(file, lit);
    writeBool(file, twoSided);
    writeBool(file, clearTextureWhenUntextured);
    writeInt(file, srcBlend);
    writeInt(file, destBlend);
    writeInt(file, blendOp);
    writeInt(file, textureNames.getCount());
    for (String& s : textureNames) s.serialize(file);
}

void Material::import(wFile& file)
{
    RecordReader r(file);
    readMaterial(r, *this);
    reportElement(r, "Material::import");
}

// The record has no field tags, so any change here needs the same change in Mesh::import, and in
// clearRecordedData for a new field. Face normals, bones and the skinned node are not written;
// normals are computed again after loading.
void Mesh::serialize(wFile& file)
{
    name.serialize(file);
    writeInt(file, reserved);
    writeVectors(file, vertices);
    writeVectors(file, normals);
    writeInt(file, colors.getCount());
    for (Color& c : colors) c.serialize(file);
    writeInt(file, faces.getCount());
    for (Face& f : faces) f.serialize(file);
    writeInt(file, texFaceSets.getCount());
    // Each entry is dereferenced, so every channel slot must hold a set before the mesh is
    // written.
    for (Ref<TexFaceSet>& s : texFaceSets) s->serialize(file);
    writeInt(file, texCoordSets.getCount());
    for (Ref<TexCoordSet>& s : texCoordSets) s->serialize(file);
    writeInt(file, materials.getCount());
    for (Material& m : materials) m.serialize(file);
    writeSkinWeightList(file, blendWeights);
    boundingBox.serialize(file);
    // Written as false, these flags make generateWingedEdgeArray and generateSkinWeights return at
    // once after loading, so the neighbour words and skin weights in the record are used as they
    // are.
    writeBool(file, wingedEdgesToCompute);
    writeBool(file, skinWeightsToCompute);
    writeSkinWeightList(file, skinWeights);
    // updateSkin needs the bind positions and bind matrices along with the weights, and
    // generateSkinWeights will not rebuild them while its flag is false.
    writeVectors(file, bindPositions);
    writeInt(file, boneBindMatrices.getCount());
    for (Matrix& m : boneBindMatrices) m.serialize(file);
    bindMatrix.serialize(file);
}

// Fields are read straight through without a test after each one: once the reader fails, the later
// reads yield zeros or empty lists, and the single check at the end discards the whole result.
// Repair runs only on a record that was read completely.
void Mesh::import(wFile& file)
{
    RecordReader r(file);
    corruptRecord = false;

    r.text(name, "name");
    reserved = r.int32("reserved");
    readVectors(r, vertices, "vertices");
    readVectors(r, normals, "normals");

    colors.clear();
    int n = r.count(colorBytes, "colors");
    if (n > 0) {
        colors.setSize(n);
        for (int i = 0; i < n; ++i) r.color(colors[i], "colors");
    }

    // Faces already there are overwritten in place and keep their computed normals.
    n = r.count(faceBytes, "faces");
    // Unlike the lists around it, this one is not cleared first, so a count of 0 must reach
    // setSize too or the old faces would stay.
    if (n >= 0) {
        faces.setSize(n);
        for (int i = 0; i < n; ++i) readFace(r, faces[i]);
    }

    texFaceSets.clear();
    n = r.count(texFaceSetMinBytes, "texFaceSets");
    if (n > 0) {
        texFaceSets.setSize(n);
        // When a set fails, the slots after it get no object. That is why the failure path empties
        // the lists and returns before repairAfterImport, which dereferences every remaining slot.
        for (int c = 0; c < n && !r.failed(); ++c) {
            texFaceSets[c] = new TexFaceSet;
            readTexFaceSet(r, *texFaceSets[c]);
        }
    }
    texCoordSets.clear();
    n = r.count(texCoordSetMinBytes, "texCoordSets");
    if (n > 0) {
        texCoordSets.setSize(n);
        for (int c = 0; c < n && !r.failed(); ++c) {
            texCoordSets[c] = new TexCoordSet;
            readTexCoordSet(r, *texCoordSets[c]);
        }
    }

    materials.clear();
    n = r.count(materialMinBytes, "materials");
    if (n >= 0) {
        materials.setSize(n);
        for (int i = 0; i < n && !r.failed(); ++i) readMaterial(r, materials[i]);
    }

    readSkinWeightList(r, blendWeights, "blendWeights");
    readBoundingBox(r, boundingBox);
    wingedEdgesToCompute = r.boolean("wingedEdgesToCompute");
    // Normals kept in reused faces belong to the earlier geometry; marking them dirty makes the
    // next generateFaceNormals compute them from the vertices just read.
    faceNormalsDirty = true;
    skinWeightsToCompute = r.boolean("skinWeightsToCompute");
    readSkinWeightList(r, skinWeights, "skinWeights");
    readVectors(r, bindPositions, "bindPositions");

    boneBindMatrices.clear();
    n = r.count(matrixBytes, "boneBindMatrices");
    if (n > 0) {
        boneBindMatrices.setSize(n);
        for (int i = 0; i < n; ++i) r.matrix(boneBindMatrices[i], "boneBindMatrices");
    }
    r.matrix(bindMatrix, "bindMatrix");

    if (r.failed()) {
        // The flag is set before the report, and the mesh is emptied after it, so if fatalError
        // returns the caller holds an empty mesh marked as corrupt and not a half-filled one.
        corruptRecord = true;
        fatalError(String("Mesh::import - corrupt record:") + r.failure());
        clearRecordedData();
        return;
    }
    repairAfterImport();
}

// Empties everything the record fills, back to a new mesh's state.
void Mesh::clearRecordedData()
{
    name = "";
    reserved = 0;
    vertices.clear();
    normals.clear();
    colors.clear();
    faces.clear();
    texFaceSets.clear();
    texCoordSets.clear();
    materials.clear();
    blendWeights.clear();
    boundingBox = BoundingBox();
    // With these flags true the generate methods do their work again instead of returning early,
    // as they would if the discarded record had left them false.
    wingedEdgesToCompute = true;
    skinWeightsToCompute = true;
    faceNormalsDirty = true;
    skinWeights.clear();
    bindPositions.clear();
    boneBindMatrices.clear();
    bindMatrix.setIdentity();
}

// Makes a record that is well formed but inconsistent safe for every later user: the channel
// lists agree in count and fit the display's corner records, a channel without a texture face
// for every face gives no coordinates, and winged-edge words name existing faces only.
void Mesh::repairAfterImport()
{
    // A channel needs both its texture faces and its coordinates, so the shorter list decides: 3
    // face sets with 2 coordinate sets leave 2 channels.
    int channels = texFaceSets.getCount() < texCoordSets.getCount() ? texFaceSets.getCount()
                                                                      : texCoordSets.getCount();
    if (texFaceSets.getCount() != texCoordSets.getCount()) {
        debugLog(String("Mesh::import - texture channel counts differ:") +
                 texFaceSets.getCount() + "/" + texCoordSets.getCount() + " in mesh " + name);
    }
    if (channels > maxTextureChannels) {
        debugLog(String("Mesh::import - more than 8 texture channels:") + channels +
                 " in mesh " + name);
        channels = maxTextureChannels;
    }
    // Both lists are cut only after the messages have used their original counts. From here on,
    // one index below channels is valid in both.
    texFaceSets.setSize(channels);
    texCoordSets.setSize(channels);

    int faceCount = faces.getCount();
    for (int c = 0; c < channels; ++c) {
        if (texFaceSets[c]->getCount() < faceCount && texCoordSets[c]->getCount() > 0) {
            debugLog(String("Mesh::import - texture channel ") + c +
                     " has fewer texture faces than faces in mesh " + name);
            // Only the coordinates are dropped. The channel keeps its place, so the channels after
            // it keep their numbers.
            texCoordSets[c]->coords.clear();
        }
    }

    for (Face& f : faces) {
        for (int e = 0; e < 3; ++e) {
            // Undoes neighborWord: the low part is the face, the bits above it the edge. Two bits
            // can hold 3, but a triangle has edges 0 to 2. In a mesh of 10 faces, face 9 with edge
            // 2 stays, while face 10 or edge 3 becomes noNeighbor.
            int n = f.neighbors[e] & neighborFaceMask;
            int m = (f.neighbors[e] >> neighborEdgeShift) & 3;
            if (n >= faceCount || m > 2) f.neighbors[e] = noNeighbor;
        }
    }
}
