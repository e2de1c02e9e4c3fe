// The scene manager on a VRML file and a packed scene file of the same name, with the packed
// file read back over the imported scene (checkQLN): the first byte chooses whether the packed
// file is first written from the import (generateQLN, with shadow data) or is the one given;
// the next two give the length of the VRML text, and the packed bytes follow it. The scene is
// prepared and drawn on the recording device. With the third bit there is no packed file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "../io/fuzzFolder.h"
#include "../render/fuzzRenderer.h"
#include "host/process/hostClock.h"
#include "playScene.h"
#include "scene/MeshContainer.h"
#include "scene/RM_Object.h"

namespace {

void hostSleepless(int) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder;
    static FuzzRenderer device;
    static bool once = (setSleepHook(hostSleepless), true);
    (void)once;
    if (size < 3) return 0;
    folder.begin();
    uint8_t flags = data[0];
    size_t vrmlBytes = std::min<size_t>(size - 3, size_t(data[1]) | size_t(data[2]) << 8);
    folder.write("scene.wrl", data + 3, vrmlBytes);
    std::error_code ignored;
    if (flags & 4) std::filesystem::remove(folder.base("scene.qln"), ignored);
    else folder.write("scene.qln", data + 3 + vrmlBytes, size - 3 - vrmlBytes);
    demoConfig.setString("vrmlEveryTime", "true");
    demoConfig.setString("checkQLN", "true");
    demoConfig.setString("generateQLN", flags & 1 ? "true" : "false");
    demoConfig.setString("ConvQLNWithShadowInformation", flags & 2 ? "true" : "false");

    Renderer* renderer = device.get();
    rmObject.setRenderer(renderer);
    {
        Ref<MeshContainer> scene = rmObject.loadObjectIntern("scene");
        if (scene) playScene(renderer, *scene);
    }
    rmObject.setRenderer(nullptr);
    device.endInput();
    return 0;
}
