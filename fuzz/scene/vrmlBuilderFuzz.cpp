// The VRML scene builder on arbitrary text: parse, build, prepare, animate and place the scene,
// then write it as a packed scene file and read that back.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "../core/silentSink.h"
#include "core/diagnostics.h"
#include "core/wFile.h"
#include "scene/MeshContainer.h"
#include "scene/VrmlImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SilentSink sink;
    setDebugSink(&sink);
    Ref<VrmlImport> vrml(new VrmlImport(nullptr));
    vrml->parseText(reinterpret_cast<const char*>(data), int(size));
    Ref<MeshContainer> scene(vrml->createMeshContainer());
    scene->prepare();
    scene->startTimeSensors(0);
    for (double t : {0.25, 1.5}) {
        scene->setTime(t);
        scene->render(Matrix());
        for (int i = 0; i < scene->getOneCameraCount(); ++i) scene->getOneCamera(i)->getViewMatrix();
    }

    wFile out;
    out.openMemoryWrite();
    scene->serialize(out);
    out.close();
    wFile in;
    in.openMemory(out.getBuffer().data(), out.getBuffer().getCount());
    Ref<MeshContainer> back(new MeshContainer(nullptr));
    back->importFile(in, "fuzz");
    back->prepare();
    clearQuit();
    return 0;
}
