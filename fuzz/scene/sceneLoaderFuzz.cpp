// The scene manager on a VRML file and a packed scene file of the same name, with the packed
// file read back over the imported scene (checkQLN): the first byte chooses whether the packed
// file is first written from the import (generateQLN; the second bit adds the shadow data) or
// is the one given; the next two give the length of the VRML text, and the packed bytes follow
// it. With the third bit there is no packed file. The scene manager and the texture cache work
// for the recording device, as a mode hands them the application's, and the scene is prepared
// and drawn on it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "../io/fuzzFolder.h"
#include "../render/fuzzRenderer.h"
#include "host/process/hostClock.h"
#include "io/IniFile.h"
#include "io/Tokenizer.h"
#include "playScene.h"
#include "render/RM_Texture.h"
#include "scene/MeshContainer.h"
#include "scene/RM_Object.h"

namespace {

void hostSleepless(int) {}

// The loader's switches as bool entries, as the configuration file gives them (getBool reads a
// string entry as false).
void setSwitches(bool generate, bool shadows)
{
    std::string text = "vrmlEveryTime true checkQLN true generateQLN ";
    text += generate ? "true" : "false";
    text += " ConvQLNWithShadowInformation ";
    text += shadows ? "true" : "false";
    Tokenizer tokens;
    tokens.setText(text.data(), int(text.size()));
    demoConfig.parse(tokens);
}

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
    setSwitches(flags & 1, flags & 2);

    Renderer* renderer = device.get();
    rmObject.setRenderer(renderer);
    rmTexture.setRenderer(renderer);
    {
        Ref<MeshContainer> scene = rmObject.loadObjectIntern("scene");
        if (scene) playScene(renderer, *scene);
    }
    // The cache keeps every name it was asked for: emptied, it stays flat over a long run.
    rmTexture.clear();
    rmTexture.setRenderer(nullptr);
    rmObject.setRenderer(nullptr);
    device.endInput();
    return 0;
}
