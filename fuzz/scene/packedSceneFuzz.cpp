// The packed scene reader on arbitrary content (the unpacked bytes of a file): read, prepare,
// animate and place the scene, and write it again.
#include <cstddef>
#include <cstdint>

#include "core/diagnostics.h"
#include "core/wFile.h"
#include "scene/MeshContainer.h"

namespace {

class SilentSink : public DebugSink {
public:
    void write(const char*) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SilentSink sink;
    setDebugSink(&sink);
    wFile in;
    in.openMemory(data, int(size));
    Ref<MeshContainer> scene(new MeshContainer(nullptr));
    scene->importFile(in, "fuzz");
    scene->prepare();
    scene->startTimeSensors(0);
    scene->setTime(0.5);
    scene->render(Matrix());
    wFile out;
    out.openMemoryWrite();
    scene->serialize(out);
    out.close();
    clearQuit();
    return 0;
}
