// The packed scene file: the record of one MeshContainer with the records of all its elements
// inline. The format has no magic number, version or lengths, so the reader checks everything
// it can before it trusts it: every count against the bytes left, every element record before
// the element reads it, the cross-counts between the lists, the light kinds and the key table
// indices. The first fault ends the read; the scene is then left empty.

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/mathHelpers.h"
#include "core/wFile.h"
#include "scene/MeshContainer.h"

namespace {

// The smallest records: a String is its int32 length and the closing zero.
constexpr long long stringMinBytes = 5;
constexpr long long matrixBytes = 64;
constexpr long long vector3Bytes = 12;
constexpr long long vector4Bytes = 16;
// Name, source, coord; matrix, rotation, translation, scale, scale orientation; mesh tag; the
// four fields after the mesh.
constexpr long long nodeFixedBytes = matrixBytes + vector4Bytes + vector3Bytes + vector3Bytes + vector4Bytes;
constexpr long long nodeTailBytes = 1 + 4 + 1 + 1;
constexpr long long nodeMinBytes = 3 * stringMinBytes + nodeFixedBytes + 4 + nodeTailBytes;
constexpr long long cameraFixedBytes = matrixBytes + vector3Bytes + vector4Bytes + 4;
// After name, kind and on: the fields of each light kind.
constexpr long long pointLightBytes = vector3Bytes + vector3Bytes + 4 + vector4Bytes + 4;
constexpr long long directionalLightBytes = 4 + vector4Bytes + vector3Bytes;
constexpr long long spotLightBytes = 4 + vector4Bytes + 3 * vector3Bytes + 3 * 4;
constexpr long long boundingBoxBytes = 40;

long long lightFieldBytes(int kind)
{
    switch (kind) {
    case OneLight::pointKind:
        return pointLightBytes;
    case OneLight::directionalKind:
        return directionalLightBytes;
    case OneLight::spotKind:
        return spotLightBytes;
    default:
        return -1;
    }
}

// Which nodes write their mesh record. A node with a source gets its mesh back on reading from
// the last node written with a mesh of that name; when that would not be the very mesh it
// holds now (it shares its own faces, or its source names no built mesh), it writes the mesh
// itself, so no geometry is lost. Each node turned writer may hide an earlier match, hence the
// repeat until nothing changes.
std::vector<bool> meshRecords(const Array<Ref<OneMesh>>& nodes)
{
    int count = nodes.getCount();
    std::vector<bool> record(count);
    for (int j = 0; j < count; ++j) record[j] = nodes[j]->getMesh() && nodes[j]->getSource() == "noSource";
    for (bool changed = true; changed;) {
        changed = false;
        std::map<std::string, int> lastWriter;
        for (int k = 0; k < count; ++k) {
            if (record[k]) lastWriter[nodes[k]->getMesh()->getName().getText()] = k;
        }
        for (int j = 0; j < count; ++j) {
            Ref<Mesh> mesh = nodes[j]->getMesh();
            if (record[j] || !mesh) continue;
            auto match = lastWriter.find(nodes[j]->getSource().getText());
            if (match != lastWriter.end() && nodes[match->second]->getMesh().get() == mesh.get()) continue;
            record[j] = true;
            changed = true;
        }
    }
    return record;
}

// The numbers of a mesh record that reach the device: points, normals, colours, materials.
void keepMeshFinite(Mesh& mesh)
{
    // Vector3 carries the object header in front of its coordinates, so the coordinates of a
    // list are not one run of floats: each element is checked on its own.
    for (Vector3& v : mesh.vertices) keepFinite(&v.x, 3);
    for (Vector3& n : mesh.normals) keepFinite(&n.x, 3);
    for (Color& c : mesh.colors) keepFinite(&c.r, 4);
    for (Material& m : mesh.materials) {
        for (Color* c : {&m.diffuse, &m.ambient, &m.specular, &m.emissive}) keepFinite(&c->r, 4);
        keepFinite(&m.power, 1);
    }
}

} // namespace

// Reads one scene file held in memory, from its position on, where it lies: a scene file
// unpacks to up to 16 MiB and is not copied again. Every check looks at the bytes ahead without
// reading them, so that an element's own reader is called only on a record that fits.
class SceneFileReader {
public:
    SceneFileReader(wFile& file, const String& fileName, Renderer* renderer)
        : file(file), fileName(fileName), renderer(renderer)
    {
    }

    bool read(MeshContainer& scene);

private:
    const uint8_t* bytes() const { return file.getBuffer().data(); }
    long long size() const { return file.getBuffer().getCount(); }
    long long position() const { return file.getPosition(); }
    long long left() const { return size() - position(); }

    bool fail(const String& what)
    {
        if (!failed) {
            failed = true;
            debugLog(String("MeshContainer::import - ") + what);
            fatalError(String("MeshContainer::import - corrupt file:") + fileName);
        }
        return false;
    }

    // The int32 at offset bytes ahead of the position, when the file holds it.
    bool peekInt(long long offset, int32_t& value) const
    {
        if (offset < 0 || offset + 4 > left()) return false;
        std::memcpy(&value, bytes() + position() + offset, 4);
        return true;
    }

    // The size of the String record at offset bytes ahead, or -1 when it does not fit.
    long long stringBytes(long long offset) const
    {
        int32_t length = 0;
        if (!peekInt(offset, length) || length < 0) return -1;
        long long total = 4LL + length + 1;
        return offset + total <= left() ? total : -1;
    }

    // The size of the Array<float> record at offset, or -1.
    long long floatArrayBytes(long long offset, int32_t& count) const
    {
        if (!peekInt(offset, count) || count < 0) return -1;
        long long total = 4LL + 4LL * count;
        return offset + total <= left() ? total : -1;
    }

    // The sizes of several Strings in a row, or -1.
    long long stringsBytes(int n) const
    {
        long long total = 0;
        for (int i = 0; i < n; ++i) {
            long long s = stringBytes(total);
            if (s < 0) return -1;
            total += s;
        }
        return total;
    }

    bool fits(long long need) const { return need >= 0 && need <= left(); }

    bool readCount(const char* what, long long minRecordBytes, int32_t& count)
    {
        count = 0;
        if (!fits(4)) return fail(String(what) + " count cut off");
        file.read(&count, 4);
        if (count < 0 || (long long)count * minRecordBytes > left()) {
            return fail(String(what) + " count " + String(int(count)) + " beyond the file");
        }
        return true;
    }

    bool readString(const char* what, String& text)
    {
        if (stringBytes(0) < 0) return fail(String(what) + " cut off");
        text.import(file);
        return true;
    }

    // A time sensor: name, loop, cycle interval.
    bool checkTimeSensor()
    {
        long long s = stringBytes(0);
        return fits(s) && fits(s + 5);
    }

    // A position or orientation interpolator: name, keys, int32 n, n values.
    bool checkInterpolator(long long valueBytes)
    {
        long long s = stringBytes(0);
        if (s < 0) return false;
        int32_t keys = 0;
        long long k = floatArrayBytes(s, keys);
        if (k < 0) return false;
        int32_t n = 0;
        if (!peekInt(s + k, n) || n < 0) return false;
        return fits(s + k + 4 + valueBytes * n);
    }

    // A key table: keys, the key count again, then for a key count n >= 1 the points per key P,
    // P points, and per further key a scale, an offset and three bytes per point.
    bool checkKeyTable()
    {
        int32_t keys = 0;
        long long k = floatArrayBytes(0, keys);
        if (k < 0) return false;
        int32_t n = 0;
        if (!peekInt(k, n) || n != keys) return false;
        if (n < 1) return true;
        int32_t p = 0;
        if (!peekInt(k + 4, p) || p < 0) return false;
        long long need = k + 8 + vector3Bytes * p + (long long)(n - 1) * (2 * vector3Bytes + 3LL * p);
        return fits(need);
    }

    bool readTimeSensors(Array<Ref<TimeSensor>>& list);
    bool readPositionInterpolators(Array<Ref<PositionInterpolator>>& list);
    bool readOrientationInterpolators(Array<Ref<OrientationInterpolator>>& list);
    bool readCoordinateInterpolators(Array<Ref<CoordinateInterpolator>>& list);
    bool readNodes(Array<Ref<OneMesh>>& list);
    bool readLights(Array<Ref<OneLight>>& list);
    bool readCameras(Array<Ref<OneCamera>>& list);
    bool readRoutes(Array<Ref<Route>>& list);
    bool readKeyTables(Array<Ref<CoordinateKeyTable>>& list);
    bool readNames(const char* what, int expected, Array<String>& list);

    wFile& file;
    String fileName;
    Renderer* renderer;
    bool failed = false;
};

bool SceneFileReader::readTimeSensors(Array<Ref<TimeSensor>>& list)
{
    int32_t n = 0;
    if (!readCount("time sensor", stringMinBytes + 5, n)) return false;
    list.setSize(n);
    for (int i = 0; i < n; ++i) {
        if (!checkTimeSensor()) return fail("time sensor record cut off");
        list[i] = new TimeSensor;
        list[i]->importRecord(file);
    }
    return true;
}

bool SceneFileReader::readPositionInterpolators(Array<Ref<PositionInterpolator>>& list)
{
    int32_t n = 0;
    if (!readCount("position interpolator", stringMinBytes + 8, n)) return false;
    list.setSize(n);
    for (int i = 0; i < n; ++i) {
        if (!checkInterpolator(vector3Bytes)) return fail("position interpolator record cut off");
        list[i] = new PositionInterpolator;
        list[i]->importRecord(file);
    }
    return true;
}

bool SceneFileReader::readOrientationInterpolators(Array<Ref<OrientationInterpolator>>& list)
{
    int32_t n = 0;
    if (!readCount("orientation interpolator", stringMinBytes + 8, n)) return false;
    list.setSize(n);
    for (int i = 0; i < n; ++i) {
        if (!checkInterpolator(vector4Bytes)) return fail("orientation interpolator record cut off");
        list[i] = new OrientationInterpolator;
        list[i]->importRecord(file);
    }
    return true;
}

bool SceneFileReader::readCoordinateInterpolators(Array<Ref<CoordinateInterpolator>>& list)
{
    int32_t n = 0;
    if (!readCount("coordinate interpolator", stringMinBytes, n)) return false;
    list.setSize(n);
    for (int i = 0; i < n; ++i) {
        String name;
        if (!readString("coordinate interpolator name", name)) return false;
        list[i] = new CoordinateInterpolator(name);
    }
    return true;
}

bool SceneFileReader::readNodes(Array<Ref<OneMesh>>& list)
{
    int32_t n = 0;
    if (!readCount("node", nodeMinBytes, n)) return false;
    list.setSize(n);
    for (int i = 0; i < n; ++i) {
        long long names = stringsBytes(3);
        int32_t tag = -1;
        if (names < 0 || !peekInt(names + nodeFixedBytes, tag)) return fail("node record cut off");
        if (tag < 0 || tag > 2) return fail(String("node mesh tag ") + String(int(tag)));
        if (tag != 1 && !fits(names + nodeFixedBytes + 4 + nodeTailBytes)) return fail("node record cut off");
        list[i] = new OneMesh;
        list[i]->import(file);
        Ref<Mesh> mesh = list[i]->getMesh();
        if (mesh && mesh->wasCorrupt()) return fail(String("mesh record of node ") + list[i]->getName());
        if (left() < 0) return fail("node record cut off");
    }
    return true;
}

bool SceneFileReader::readLights(Array<Ref<OneLight>>& list)
{
    int32_t n = 0;
    if (!readCount("light", 4 + stringMinBytes + 5 + directionalLightBytes, n)) return false;
    list.setSize(n);
    for (int i = 0; i < n; ++i) {
        int32_t kind = 0;
        if (!fits(4)) return fail("light record cut off");
        file.read(&kind, 4);
        long long fields = lightFieldBytes(kind);
        if (fields < 0) return fail(String("light kind ") + String(int(kind)));
        long long s = stringBytes(0);
        int32_t recordKind = 0;
        if (s < 0 || !peekInt(s, recordKind) || !fits(s + 5 + fields)) return fail("light record cut off");
        if (recordKind != kind) {
            return fail(String("light kind ") + String(int(kind)) + " with a record of kind " +
                        String(int(recordKind)));
        }
        OneLight* light = nullptr;
        if (kind == OneLight::pointKind) light = new PointLight("none", renderer);
        else if (kind == OneLight::spotKind) light = new SpotLight("none", renderer);
        else light = new DirectionalLight("none", renderer);
        list[i] = light;
        light->import(file);
    }
    return true;
}

bool SceneFileReader::readCameras(Array<Ref<OneCamera>>& list)
{
    int32_t n = 0;
    if (!readCount("camera", stringMinBytes + cameraFixedBytes, n)) return false;
    list.setSize(n);
    for (int i = 0; i < n; ++i) {
        long long s = stringBytes(0);
        if (s < 0 || !fits(s + cameraFixedBytes)) return fail("camera record cut off");
        list[i] = new OneCamera;
        list[i]->import(file);
    }
    return true;
}

bool SceneFileReader::readRoutes(Array<Ref<Route>>& list)
{
    int32_t n = 0;
    if (!readCount("route", 4 * stringMinBytes, n)) return false;
    list.setSize(n);
    for (int i = 0; i < n; ++i) {
        if (stringsBytes(4) < 0) return fail("route record cut off");
        list[i] = new Route;
        list[i]->import(file);
    }
    return true;
}

bool SceneFileReader::readKeyTables(Array<Ref<CoordinateKeyTable>>& list)
{
    int32_t n = 0;
    if (!readCount("key table", 1, n)) return false;
    list.setSize(n);
    for (int i = 0; i < n; ++i) {
        uint8_t empty = 0;
        if (!fits(1)) return fail("key table entry cut off");
        file.read(&empty, 1);
        if (empty == 1) continue;
        if (empty != 0) return fail(String("key table entry marked ") + String(int(empty)));
        if (!checkKeyTable()) return fail("key table record does not fit");
        list[i] = new CoordinateKeyTable;
        list[i]->importRecord(file);
    }
    return true;
}

bool SceneFileReader::readNames(const char* what, int expected, Array<String>& list)
{
    int32_t n = 0;
    if (!readCount(what, stringMinBytes, n)) return false;
    if (n != expected) return fail(String(what) + " count " + String(int(n)) + " for " + String(expected));
    list.setSize(n);
    for (int i = 0; i < n; ++i) {
        if (!readString(what, list[i])) return false;
    }
    return true;
}

bool SceneFileReader::read(MeshContainer& scene)
{
    String name;
    Array<Ref<TimeSensor>> timeSensors;
    Array<Ref<PositionInterpolator>> positionInterpolators;
    Array<Ref<OrientationInterpolator>> orientationInterpolators;
    Array<Ref<CoordinateInterpolator>> coordinateInterpolators;
    Array<Ref<OneMesh>> nodes;
    Array<Ref<OneLight>> lights;
    Array<Ref<OneCamera>> cameras;
    Array<Ref<Route>> routes;
    Array<Ref<CoordinateKeyTable>> keyTables;
    Array<String> nodeParentNames;
    Array<String> lightParentNames;
    Array<int> keyTableIndex;
    Array<char> drawFlags;
    BoundingBox boundingBox;

    if (!readString("scene name", name) || !readTimeSensors(timeSensors) ||
        !readPositionInterpolators(positionInterpolators) || !readOrientationInterpolators(orientationInterpolators) ||
        !readCoordinateInterpolators(coordinateInterpolators) || !readNodes(nodes) || !readLights(lights) ||
        !readCameras(cameras) || !readRoutes(routes) || !readKeyTables(keyTables) ||
        !readNames("node parent name", nodes.getCount(), nodeParentNames) ||
        !readNames("light parent name", lights.getCount(), lightParentNames)) {
        return false;
    }

    int32_t n = 0;
    if (!readCount("key table index", 4, n)) return false;
    if (n != coordinateInterpolators.getCount()) {
        return fail(String("key table index count ") + String(int(n)) + " for " +
                    String(coordinateInterpolators.getCount()));
    }
    keyTableIndex.setSize(n);
    for (int i = 0; i < n; ++i) {
        int32_t index = 0;
        file.read(&index, 4);
        if (index < 0 || index >= keyTables.getCount() || !keyTables[index]) {
            return fail(String("key table index ") + String(int(index)) + " names no table");
        }
        keyTableIndex[i] = index;
    }

    if (!fits(boundingBoxBytes)) return fail("bounding box cut off");
    boundingBox.import(file);

    if (!readCount("draw flag", 1, n)) return false;
    if (n != nodes.getCount())
        return fail(String("draw flag count ") + String(int(n)) + " for " + String(nodes.getCount()));
    drawFlags.setSize(n);
    if (n > 0) file.read(drawFlags.data(), n);

    scene.name = name;
    scene.timeSensors = timeSensors;
    scene.positionInterpolators = positionInterpolators;
    scene.orientationInterpolators = orientationInterpolators;
    scene.coordinateInterpolators = coordinateInterpolators;
    scene.nodes = nodes;
    scene.lights = lights;
    scene.cameras = cameras;
    scene.routes = routes;
    scene.keyTables = keyTables;
    scene.nodeParentNames = nodeParentNames;
    scene.lightParentNames = lightParentNames;
    scene.keyTableIndex = keyTableIndex;
    scene.boundingBox = boundingBox;
    scene.drawFlags = drawFlags;
    return true;
}

// ---- MeshContainer -----------------------------------------------------------------------

void MeshContainer::serialize(wFile& file)
{
    shareKeyTables();
    relinkKeyTables();
    name.serialize(file);

    auto writeCount = [&file](int count) {
        int32_t n = count;
        file.write(&n, 4);
    };
    writeCount(timeSensors.getCount());
    for (const Ref<TimeSensor>& s : timeSensors) s->serialize(file);
    writeCount(positionInterpolators.getCount());
    for (const Ref<PositionInterpolator>& p : positionInterpolators) p->serialize(file);
    writeCount(orientationInterpolators.getCount());
    for (const Ref<OrientationInterpolator>& o : orientationInterpolators) o->serialize(file);
    writeCount(coordinateInterpolators.getCount());
    for (const Ref<CoordinateInterpolator>& c : coordinateInterpolators) c->serialize(file);
    writeCount(nodes.getCount());
    std::vector<bool> records = meshRecords(nodes);
    for (int j = 0; j < nodes.getCount(); ++j) nodes[j]->serialize(file, records[j]);
    writeCount(lights.getCount());
    for (const Ref<OneLight>& light : lights) {
        writeCount(light->getKind());
        light->serialize(file);
    }
    writeCount(cameras.getCount());
    for (const Ref<OneCamera>& camera : cameras) camera->serialize(file);
    writeCount(routes.getCount());
    for (const Ref<Route>& route : routes) route->serialize(file);
    writeCount(keyTables.getCount());
    for (const Ref<CoordinateKeyTable>& table : keyTables) {
        uint8_t empty = table ? 0 : 1;
        file.write(&empty, 1);
        if (table) table->serialize(file);
    }
    writeCount(nodeParentNames.getCount());
    for (const String& parent : nodeParentNames) parent.serialize(file);
    writeCount(lightParentNames.getCount());
    for (const String& parent : lightParentNames) parent.serialize(file);
    keyTableIndex.serialize(file);
    boundingBox.serialize(file);
    drawFlags.serialize(file);
}

void MeshContainer::import(wFile& file) { importFile(file, name); }

bool MeshContainer::importFile(wFile& file, const String& fileName)
{
    // A file not held in memory is read into memory first.
    wFile copy;
    if (!file.isMemoryMode()) {
        Array<uint8_t> content;
        int length = file.remaining();
        content.allocate(length);
        if (length > 0) file.read(content.data(), length);
        copy.openMemory(content.data(), content.getCount());
    }

    long long replacedBefore = nonFiniteReplacements();
    SceneFileReader reader(file.isMemoryMode() ? file : copy, fileName, renderer);
    bool good = reader.read(*this);
    if (!good) clearContent();
    for (const Ref<OneMesh>& node : nodes) {
        if (node->getMesh()) keepMeshFinite(*node->getMesh());
    }
    if (nonFiniteReplacements() != replacedBefore)
        debugLog(String("MeshContainer::import - numbers that are not finite read as 0 in:") + fileName);
    shadow = false;
    return good;
}

void MeshContainer::clearContent()
{
    nodes.clear();
    lights.clear();
    cameras.clear();
    positionInterpolators.clear();
    orientationInterpolators.clear();
    coordinateInterpolators.clear();
    timeSensors.clear();
    routes.clear();
    nodeParentNames.clear();
    lightParentNames.clear();
    drawFlags.clear();
    keyTables.clear();
    keyTableIndex.clear();
    boundingBox = BoundingBox();
}
