// The mesh record reader on arbitrary bytes: whatever it accepts must write back, read again
// to the same bytes, and survive the geometry operations that run on loaded meshes.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/diagnostics.h"
#include "core/wFile.h"
#include "render/Mesh.h"

namespace {
struct SilentSink : DebugSink {
    void write(const char*) override {}
};
SilentSink silent;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setDebugSink(&silent);
    clearQuit();
    wFile in;
    in.openMemory(data, int(size));
    Mesh mesh;
    mesh.import(in);
    if (mesh.wasCorrupt()) {
        if (mesh.getNumVertices() != 0 || mesh.getNumFaces() != 0) std::abort();
        return 0;
    }

    wFile out;
    out.openMemoryWrite();
    mesh.serialize(out);
    out.close();
    Mesh again;
    wFile back;
    back.openMemory(out.getBuffer().data(), out.getBuffer().getCount());
    again.import(back);
    if (again.wasCorrupt()) std::abort();
    wFile second;
    second.openMemoryWrite();
    again.serialize(second);
    second.close();
    const Array<uint8_t>& a = out.getBuffer();
    const Array<uint8_t>& b = second.getBuffer();
    if (a.getCount() != b.getCount() || std::memcmp(a.data(), b.data(), size_t(a.getCount())) != 0)
        std::abort();

    mesh.generateShadowData();
    mesh.generateSmoothNormals();
    mesh.generateBoundingBox(Matrix());
    mesh.updateSkin();
    return 0;
}
