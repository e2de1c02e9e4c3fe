// Building, drawing and refreshing a mesh's display. The mesh keeps separate index lists per
// attribute; the device wants one vertex per distinct combination of indices, 16-bit indices
// and draws below its primitive limit. Faces are grouped by material, corners that agree in
// every index they use are merged into one device vertex, and each material's faces are cut
// into chunks that fit the device, one display part per chunk.

#include <cstring>
#include <vector>

#include "core/diagnostics.h"
#include "render/IndexBuffer.h"
#include "render/Mesh.h"
#include "render/MeshDisplay.h"
#include "render/RenderCaps.h"
#include "render/Renderer.h"
#include "render/VertexBuffer.h"
#include "render/VertexFormat.h"

namespace {

constexpr int maxChannels = Mesh::maxTextureChannels;
// Stands in for a vertex colour whose index lies outside the colour list.
constexpr uint32_t opaqueWhite = 0xFFFFFFFFu;

// One device vertex of the chunk being built: the mesh indices it is made from.
struct MeshCorner {
    int32_t vertex = 0;
    int32_t color = 0;
    int32_t normal = 0;
    int32_t texCoords[maxChannels] = {};
};

// The corner numbers of one triangle in corner order.
struct IndexTriple {
    int32_t corners[3] = {0, 0, 0};
};

// The upper bound is exclusive and negative indices fail, so the -1 of an untriangulated face is
// rejected, as is any index into an empty list.
bool inside(int index, int count) { return index >= 0 && index < count; }

// Copying bytes avoids any demand on the alignment of p, which is a plain byte offset into a
// locked vertex.
void putFloat(uint8_t* p, float f) { std::memcpy(p, &f, 4); }

void putVector(uint8_t* p, const Vector3& v)
{
    putFloat(p, v.x);
    putFloat(p + 4, v.y);
    putFloat(p + 8, v.z);
}

void putWord(uint8_t* p, uint32_t w) { std::memcpy(p, &w, 4); }

// The first components of a coordinate; an index outside the list leaves the zeros in place.
void putTexCoord(uint8_t* p, const TexCoordSet& set, int index, int components)
{
    // Callers must have zeroed the target first: createDirectXBuffers clears the whole buffer,
    // updateMeshDisplay clears each coordinate just before the call.
    if (!inside(index, set.coords.getCount())) return;
    const TexCoord& t = set.coords[index];
    const float values[4] = {t.u, t.v, t.w, t.q};
    for (int k = 0; k < components && k < 4; k++) putFloat(p + 4 * k, values[k]);
}

uint32_t colorWord(const Mesh& mesh, int index)
{
    return inside(index, mesh.colors.getCount()) ? mesh.colors[index].toARGB() : opaqueWhite;
}

Vector3 normalOf(const Mesh& mesh, int index)
{
    return inside(index, mesh.normals.getCount()) ? mesh.normals[index] : Vector3(0, 0, 0);
}

Vector3 positionOf(const Mesh& mesh, int index)
{
    return inside(index, mesh.vertices.getCount()) ? mesh.vertices[index] : Vector3(0, 0, 0);
}

class DisplayBuilder {
public:
    // Holds the mesh by reference and is made for a single build: the limits, flags and chunk
    // tables start from their defaults and are not reset for a second run.
    DisplayBuilder(Mesh& mesh, Renderer* renderer, bool dynamic)
        : mesh(mesh), renderer(renderer), dynamic(dynamic)
    {
    }

    void build();

private:
    void readLimits();
    void scanBlendWeights();
    void chooseChannels();
    void resetChunk();
    int cornerFor(const Face& face, int faceIndex, int j, bool& added);
    void createDirectXBuffers(int materialIndex);
    Ref<MeshDisplayMaterial> makeMaterial(int materialIndex) const;
    void writeVertex(uint8_t* p, const VertexFormat& format, const MeshCorner& corner) const;

    Mesh& mesh;
    Renderer* renderer;
    bool dynamic;
    MeshDisplay* display = nullptr;

    bool hasNormals = false;
    bool hasColors = false;
    int channelCount = 0;
    // Channels whose coordinates take part: coordinates present and one texture face per face.
    bool channelUsed[maxChannels] = {};
    int maxInfluences = 0;
    bool usesBoneIndices = false;
    int maxCorners = 4095;
    int maxTriangles = 1023;

    std::vector<MeshCorner> corners;
    // The corner numbers in here index corners, so both vectors have to be emptied together when a
    // chunk ends.
    std::vector<IndexTriple> triangles;
    // Per mesh vertex, the corners already made from it in the current chunk, as a list in
    // creation order: the first and last corner of the vertex, and per corner the next one.
    // touched names the vertices with corners, so that a new chunk clears only those.
    std::vector<int> firstCorner;
    std::vector<int> lastCorner;
    std::vector<int> nextCorner;
    std::vector<int> touched;
};

void DisplayBuilder::readLimits()
{
    // Without a renderer or caps both limits fall to their minimum. A vertex limit of 20000 is
    // kept, 1000 is raised to 4095 and 1000000 is cut to 65535, because a corner number has to fit
    // a 16-bit index. The triangle limit has a lower bound but no upper one.
    const RenderCaps* caps = renderer ? renderer->getCaps() : nullptr;
    int vertexLimit = caps ? caps->MaxVertexIndex : 0;
    int primitiveLimit = caps ? caps->MaxPrimitiveCount : 0;
    maxCorners = vertexLimit < 4095 ? 4095 : (vertexLimit > 65535 ? 65535 : vertexLimit);
    maxTriangles = primitiveLimit < 1023 ? 1023 : primitiveLimit;
}

void DisplayBuilder::scanBlendWeights()
{
    for (const SkinWeights& record : mesh.blendWeights) {
        int count = record.influences.getCount();
        // Since maxInfluences starts at 0, this also skips empty records, which makes
        // influences[0] below a valid access. The bone is looked at just for a record that raises
        // the maximum: with counts 2, 4 and 3 the first two are examined and the third is skipped.
        if (count <= maxInfluences) continue;
        maxInfluences = count;
        if (record.influences[0].bone != -1) usesBoneIndices = true;
    }
    // The vertex layout holds at most five weights, or four beside the bone indices.
    int limit = usesBoneIndices ? 4 : 5;
    if (maxInfluences > limit) maxInfluences = limit;
}

void DisplayBuilder::chooseChannels()
{
    // The smaller of the two counts keeps c valid in both lists.
    int channels = mesh.texFaceSets.getCount() < mesh.texCoordSets.getCount() ? mesh.texFaceSets.getCount()
                                                                              : mesh.texCoordSets.getCount();
    if (channels > maxChannels) {
        debugLog(String("Mesh::createMeshDisplay - more than 8 texture channels:") + channels + " in mesh " +
                 mesh.name);
        channels = maxChannels;
    }
    channelCount = channels;
    int faceCount = mesh.faces.getCount();
    for (int c = 0; c < channelCount; c++) {
        const TexCoordSet* coords = mesh.texCoordSets[c].get();
        const TexFaceSet* texFaces = mesh.texFaceSets[c].get();
        // Requiring a texture face for every mesh face lets cornerFor index texFaces by face
        // number without a check. A channel that fails still counts in channelCount, so the later
        // channels keep their numbers in the vertex format; its coordinates simply stay zero.
        channelUsed[c] = coords && texFaces && coords->getCount() > 0 && texFaces->getCount() >= faceCount;
    }
}

void DisplayBuilder::resetChunk()
{
    // This has to run before touched is cleared. Old corner numbers left in firstCorner would
    // point into the emptied corners vector when the next chunk meets the same vertex. Walking
    // touched costs as much as the chunk used, not as much as the mesh has vertices.
    for (int v : touched) firstCorner[size_t(v)] = lastCorner[size_t(v)] = -1;
    touched.clear();
    corners.clear();
    nextCorner.clear();
    triangles.clear();
}

// Returns the number of the chunk's corner for corner j of the face, reusing an equal one or
// making a new one; added tells which. Just the attributes in use are compared. Where three sides
// of a cube meet with three different normal indices, the one mesh vertex becomes three corners,
// while two triangles of the same side with equal indices share one. The vertex index must already
// be checked, because it indexes firstCorner directly.
int DisplayBuilder::cornerFor(const Face& face, int faceIndex, int j, bool& added)
{
    int v = face.vertexIndices[j];
    for (int k = firstCorner[size_t(v)]; k >= 0; k = nextCorner[size_t(k)]) {
        const MeshCorner& c = corners[size_t(k)];
        if (hasNormals && c.normal != face.normalIndices[j]) continue;
        if (hasColors && c.color != face.colorIndices[j]) continue;
        bool same = true;
        for (int ch = 0; ch < channelCount && same; ch++) {
            if (channelUsed[ch] && c.texCoords[ch] != mesh.texFaceSets[ch]->texFaces[faceIndex].indices[j])
                same = false;
        }
        if (!same) continue;
        added = false;
        return k;
    }
    MeshCorner c;
    c.vertex = v;
    c.color = face.colorIndices[j];
    c.normal = face.normalIndices[j];
    for (int ch = 0; ch < channelCount; ch++)
        if (channelUsed[ch]) c.texCoords[ch] = mesh.texFaceSets[ch]->texFaces[faceIndex].indices[j];
    corners.push_back(c);
    nextCorner.push_back(-1);
    int k = static_cast<int>(corners.size()) - 1;
    // Appends to the vertex's list at its tail. If vertex 7 gets corners 0 and then 4,
    // firstCorner[7] stays 0, nextCorner[0] becomes 4 and lastCorner[7] becomes 4. The vertex
    // enters touched with its first corner alone, so it is listed once per chunk.
    if (firstCorner[size_t(v)] < 0) {
        firstCorner[size_t(v)] = k;
        touched.push_back(v);
    } else {
        nextCorner[size_t(lastCorner[size_t(v)])] = k;
    }
    lastCorner[size_t(v)] = k;
    added = true;
    return k;
}

// Each part gets a copy of its own, even when several chunks share a material, so a render
// callback that changes one part's copy leaves the others alone.
Ref<MeshDisplayMaterial> DisplayBuilder::makeMaterial(int materialIndex) const
{
    const Material& source = mesh.materials[materialIndex];
    Ref<MeshDisplayMaterial> m(new MeshDisplayMaterial);
    int names = source.textureNames.getCount();
    m->textureSlots.setSize(names);
    // Lower-casing lets the case-sensitive marker and "notexture" tests in TextureSlot match names
    // in any case.
    for (int i = 0; i < names; i++) m->textureSlots[i] = new TextureSlot(source.textureNames[i].toLower());
    m->diffuse = source.diffuse;
    m->ambient = source.ambient;
    m->specular = source.specular;
    m->emissive = source.emissive;
    m->power = source.power;
    m->lit = source.lit;
    m->twoSided = source.twoSided;
    m->clearTextureWhenUntextured = source.clearTextureWhenUntextured;
    m->srcBlend = source.srcBlend;
    m->destBlend = source.destBlend;
    m->blendOp = source.blendOp;
    // replaceTexture uses this index to get back to the source material and its names.
    m->materialIndex = materialIndex;
    return m;
}

void DisplayBuilder::writeVertex(uint8_t* p, const VertexFormat& format, const MeshCorner& corner) const
{
    // The position is read without a range check because build has already left out faces with a
    // bad vertex index. Normals and colours have had no such check, so they go through helpers
    // with a fallback. A negative offset means that the format lacks the element.
    putVector(p + format.getPositionOffset(), mesh.vertices[corner.vertex]);
    if (format.getNormalOffset() >= 0) putVector(p + format.getNormalOffset(), normalOf(mesh, corner.normal));
    if (format.getDiffuseOffset() >= 0) putWord(p + format.getDiffuseOffset(), colorWord(mesh, corner.color));

    int weights = format.getBlendWeightCount();
    if (weights > 0) {
        const SkinWeights* record =
            inside(corner.vertex, mesh.blendWeights.getCount()) ? &mesh.blendWeights[corner.vertex] : nullptr;
        int r = record ? record->influences.getCount() : 0;
        if (r > weights) r = weights;
        for (int k = 0; k < r; k++)
            putFloat(p + format.getBlendWeightOffset() + 4 * k, record->influences[k].weight);
        if (format.getLastBetaOffset() >= 0) {
            uint32_t word = 0;
            // Packs one bone number per byte, lowest byte first, which requires numbers from 0 to
            // 255. With bones 3 and 5 and extraBone 7, the word is 3 + 5 * 256 + 7 * 65536 =
            // 460035, or 0x070503. With four influences all bytes are taken and extraBone is left
            // out.
            for (int k = 0; k < r; k++) word += static_cast<uint32_t>(record->influences[k].bone) << (8 * k);
            if (record && r <= 3) word += static_cast<uint32_t>(record->extraBone) << (8 * r);
            putWord(p + format.getLastBetaOffset(), word);
        }
    }

    for (int c = 0; c < channelCount; c++) {
        if (!channelUsed[c]) continue;
        int index = corner.texCoords[c];
        // This is a log message and nothing more; putTexCoord makes its own range check and writes
        // nothing for an index outside the list.
        if (index < 0 || index > 3276800) debugLog("Mesh::createDirectXBuffers - unknow how this could happen");
        putTexCoord(p + format.getTexCoordOffset(c), *mesh.texCoordSets[c], index, format.getTexCoordSize(c));
    }
}

// Turns the current chunk into one display part, and leaves emptying the chunk to the caller. An
// empty chunk makes no part, which covers a material without usable faces and one whose last face
// has just closed a chunk.
void DisplayBuilder::createDirectXBuffers(int materialIndex)
{
    if (corners.empty() || triangles.empty()) return;
    int cornerCount = static_cast<int>(corners.size());
    int triangleCount = static_cast<int>(triangles.size());

    Ref<MeshDisplayPart> part(new MeshDisplayPart(display));
    display->parts.append();
    display->parts[display->parts.getCount() - 1] = part;
    part->material = makeMaterial(materialIndex);

    VertexFormat format;
    format.setPosition(true);
    format.setDiffuse(hasColors);
    format.setNormal(hasNormals);
    format.setTexCoordCount(channelCount);
    for (int c = 0; c < channelCount; c++) format.setTexCoordSize(c, mesh.texCoordSets[c]->components);
    format.setBlendWeightCount(maxInfluences);
    format.setLastBetaUByte4(maxInfluences > 0 && usesBoneIndices);

    part->vertexBuffer = renderer->createVertexBuffer();
    part->vertexBuffer->init(cornerCount, &format, dynamic ? VertexBuffer::dynamicFlag : 0);
    if (dynamic) {
        part->sourceVertices.setSize(cornerCount);
        part->sourceNormals.setSize(cornerCount);
        part->sourceColors.setSize(cornerCount);
        // Laid out as channel plus vertex times channelCount: with 2 channels, channel 1 of vertex
        // 3 is at 1 + 3 * 2 = 7. updateMeshDisplay reads the table by the same formula, so the two
        // must change together.
        part->sourceTexCoords.setSize(cornerCount * channelCount);
        for (int j = 0; j < cornerCount; j++) {
            const MeshCorner& c = corners[size_t(j)];
            part->sourceVertices[j] = c.vertex;
            part->sourceNormals[j] = c.normal;
            part->sourceColors[j] = c.color;
            for (int ch = 0; ch < channelCount; ch++)
                part->sourceTexCoords[ch + j * channelCount] = channelUsed[ch] ? c.texCoords[ch] : 0;
        }
    }

    // Offsets and stride are taken from the buffer's own format rather than the local one, as
    // updateMeshDisplay does later, so both write to the same layout.
    const VertexFormat& laidOut = *part->vertexBuffer->getFormat();
    if (uint8_t* bytes = part->vertexBuffer->lock(0, -1, false)) {
        int stride = laidOut.getStride();
        // Elements that are not written (channels without coordinates, weights beyond a
        // vertex's influences) read as zeros.
        std::memset(bytes, 0, size_t(stride) * size_t(cornerCount));
        for (int j = 0; j < cornerCount; j++)
            writeVertex(bytes + size_t(j) * size_t(stride), laidOut, corners[size_t(j)]);
        part->vertexBuffer->unLock();
    }

    part->indexBuffer = renderer->createIndexBuffer();
    part->indexBuffer->init(triangleCount * 3, false);
    if (int32_t* indices = part->indexBuffer->lockInt(0, -1, true)) {
        for (int t = 0; t < triangleCount; t++)
            for (int k = 0; k < 3; k++) indices[3 * t + k] = triangles[size_t(t)].corners[k];
        part->indexBuffer->unLockInt(false);
    }
    mesh.faceNormalsDirty = true;
}

void DisplayBuilder::build()
{
    hasNormals = mesh.normals.getCount() > 0;
    hasColors = mesh.colors.getCount() > 0;
    // These three steps come before any face is handled: cornerFor compares by the used channels,
    // and the chunk limits and influence count shape every part.
    chooseChannels();
    scanBlendWeights();
    readLimits();

    display = new MeshDisplay(&mesh);
    // The mesh owns the display from here on. The pointer is simply overwritten, so an earlier
    // display must already be deleted, as createMeshDisplay does.
    mesh.display = display;

    int vertexCount = mesh.vertices.getCount();
    int faceCount = mesh.faces.getCount();
    int materialCount = mesh.materials.getCount();
    std::vector<std::vector<int>> facesOfMaterial(static_cast<size_t>(materialCount));
    for (int f = 0; f < faceCount; f++) {
        int m = mesh.faces[f].material;
        // Faces keep their mesh order within a material. A face whose material number is outside
        // the list lands in no group and is not drawn.
        if (inside(m, materialCount)) facesOfMaterial[size_t(m)].push_back(f);
    }
    firstCorner.assign(static_cast<size_t>(vertexCount), -1);
    lastCorner.assign(static_cast<size_t>(vertexCount), -1);

    bool reportedBadFace = false;
    for (int m = 0; m < materialCount; m++) {
        // Needed for each material, because the flush at the end of the previous one leaves its
        // corners in place and a part can have just one material.
        resetChunk();
        for (int f : facesOfMaterial[size_t(m)]) {
            const Face& face = mesh.faces[f];
            // A vertex index outside the list (-1 marks faces that were not triangulated)
            // cannot become a device vertex: the face is left out.
            if (!inside(face.vertexIndices[0], vertexCount) || !inside(face.vertexIndices[1], vertexCount) ||
                !inside(face.vertexIndices[2], vertexCount)) {
                if (!reportedBadFace) fatalError(String("Mesh::createMeshDisplay - wrong triangled mesh:") + mesh.name);
                reportedBadFace = true;
                continue;
            }
            triangles.emplace_back();
            // A chunk is closed after a whole triangle, so the tests leave a margin. With
            // maxCorners 65535, a chunk still open holds at most 65530 corners and the next
            // triangle adds up to 3, giving 65533 at most. With maxTriangles 1023, the chunk
            // closes at triangle 1019.
            bool closeChunk = static_cast<int>(triangles.size()) > maxTriangles - 5;
            for (int j = 0; j < 3; j++) {
                bool added = false;
                triangles.back().corners[j] = cornerFor(face, f, j, added);
                if (added && static_cast<int>(corners.size()) > maxCorners - 5) closeChunk = true;
            }
            if (closeChunk) {
                createDirectXBuffers(m);
                resetChunk();
            }
        }
        // Flushes what is left since the last closed chunk.
        createDirectXBuffers(m);
    }
    resetChunk();
}

} // namespace

void Mesh::createMeshDisplay(Renderer* newRenderer, bool dynamic)
{
    renderer = newRenderer;
    // The old display goes first, because each path below overwrites the pointer. The renderer is
    // stored even when no parts result, since renderMeshDisplay passes it to the parts.
    deleteMeshDisplay();
    if (vertices.getCount() == 0) {
        fatalError("Mesh::createMeshDisplay - no vertices");
        // The mesh still gets a display, without parts, so that drawing it is no error.
        display = new MeshDisplay(this);
        return;
    }
    if (!renderer) {
        display = new MeshDisplay(this);
        return;
    }
    DisplayBuilder(*this, renderer, dynamic).build();
}

void Mesh::deleteMeshDisplay()
{
    delete display;
    // The null marks the display as absent for renderMeshDisplay and updateMeshDisplay, and makes
    // a second delete harmless.
    display = nullptr;
}

void Mesh::renderMeshDisplay()
{
    if (!display) {
        fatalError("Mesh::renderMeshDisplay - meshDisplay not created");
        return;
    }
    for (int i = 0; i < display->parts.getCount(); i++) display->parts[i]->render(renderer);
}

// Changed positions make the face normals stale whether or not a display exists. Only a
// display built dynamic remembers where its device vertices came from; a static one, like a
// mesh without display, has nothing to rewrite.
void Mesh::updateMeshDisplay(bool normals, bool colors, bool texCoords, bool positions)
{
    if (positions) faceNormalsDirty = true;
    if (!display) return;
    for (int i = 0; i < display->parts.getCount(); i++) {
        MeshDisplayPart& part = *display->parts[i];
        if (part.vertexBuffer.isEmpty()) continue;
        int count = part.vertexBuffer->getVertexCount();
        // The source tables of a static part are empty, so this test is what skips it.
        if (count <= 0 || part.sourceVertices.getCount() < count) continue;
        const VertexFormat& format = *part.vertexBuffer->getFormat();
        int channels = format.getTexCoordCount();
        // A table too short for the format turns off the coordinate rewrite for this part, while
        // its other attributes are still refreshed.
        if (part.sourceTexCoords.getCount() < count * channels) channels = 0;
        uint8_t* bytes = part.vertexBuffer->lock(0, -1, false);
        if (!bytes) continue;
        int stride = format.getStride();
        for (int j = 0; j < count; j++) {
            uint8_t* p = bytes + size_t(j) * size_t(stride);
            // The mesh lists may have shrunk since the build, so the remembered index is checked
            // again in positionOf, which gives the origin for a vertex that is gone. Blend weights
            // are not rewritten here; changing them takes a rebuild.
            if (positions && format.getPositionOffset() >= 0)
                putVector(p + format.getPositionOffset(), positionOf(*this, part.sourceVertices[j]));
            if (normals && format.getNormalOffset() >= 0)
                putVector(p + format.getNormalOffset(), normalOf(*this, part.sourceNormals[j]));
            if (colors && format.getDiffuseOffset() >= 0)
                putWord(p + format.getDiffuseOffset(), colorWord(*this, part.sourceColors[j]));
            if (!texCoords) continue;
            for (int c = 0; c < channels && c < texCoordSets.getCount(); c++) {
                const TexCoordSet& set = *texCoordSets[c];
                if (set.getCount() == 0) continue;
                uint8_t* at = p + format.getTexCoordOffset(c);
                // The size comes from the buffer's format, which was fixed at build time; the
                // set's components may have changed since, and a larger value would run into the
                // next element.
                int components = format.getTexCoordSize(c);
                std::memset(at, 0, size_t(4 * components));
                putTexCoord(at, set, part.sourceTexCoords[c + j * channels], components);
            }
        }
        part.vertexBuffer->unLock();
    }
}

void Mesh::replaceTexture(const String& oldName, const String& newName)
{
    if (!display) return;
    String wanted = oldName.toLower();
    for (int i = 0; i < display->parts.getCount(); i++) {
        MeshDisplayMaterial* m = display->parts[i]->material.get();
        // The material list may have become shorter since the build, so the stored index is
        // checked before use.
        if (!m || m->materialIndex < 0 || m->materialIndex >= materials.getCount()) continue;
        const Material& source = materials[m->materialIndex];
        for (int j = 0; j < m->textureSlots.getCount() && j < source.textureNames.getCount(); j++) {
            // The comparison uses the Material's name, not the slot's present one. After "wall"
            // has been replaced by "brick", a further change must again ask for "wall", because
            // the Material still says so.
            if (source.textureNames[j].toLower() == wanted) m->textureSlots[j]->setName(newName);
        }
    }
}
