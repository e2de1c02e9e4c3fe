// The packed scene reader on arbitrary content (the unpacked bytes of a file): read, prepare
// on the recording device (so the mesh display is built from the indices read), animate,
// draw, and write the scene again.
#include <cstddef>
#include <cstdint>

#include "../core/silentSink.h"
#include "../render/fuzzRenderer.h"
#include "core/diagnostics.h"
#include "core/wFile.h"
#include "playScene.h"
#include "scene/MeshContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SilentSink sink;
    setDebugSink(&sink);
    static FuzzRenderer device;
    Renderer* renderer = device.get();
    {
        wFile in;
        in.openMemory(data, int(size));
        Ref<MeshContainer> scene(new MeshContainer(renderer));
        scene->importFile(in, "fuzz");
        scene->prepare();
        playScene(renderer, *scene);
        wFile out;
        out.openMemoryWrite();
        scene->serialize(out);
        out.close();
    }
    device.endInput();
    clearQuit();
    return 0;
}
