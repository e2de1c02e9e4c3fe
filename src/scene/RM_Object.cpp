#include "scene/RM_Object.h"

#include <chrono>
#include <thread>

#include "core/diagnostics.h"
#include "core/wFile.h"
#include "io/IniFile.h"
#include "io/dataPath.h"
#include "scene/MeshContainer.h"
#include "scene/VrmlImport.h"

RM_Object rmObject;

Ref<MeshContainer> RM_Object::getObject(String name)
{
    Ref<MeshContainer> scene = loadObjectIntern(name.toLower());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return scene;
}

Ref<MeshContainer> RM_Object::loadObjectIntern(const String& name)
{
    String vrmlPath;
    String qlnPath;
    bool vrmlExists = makeDataPath(vrmlPath, name, "wrl", "vrml");
    bool qlnExists = makeDataPath(qlnPath, name, "qln", "qln");
    if (!vrmlExists && !qlnExists) {
        fatalError(String("RM_Object::loadObjectIntern - Object not found:") + name);
        return Ref<MeshContainer>();
    }

    bool vrmlEveryTime = demoConfig.getBool("vrmlEveryTime");
    if (qlnExists && !vrmlEveryTime) {
        Ref<MeshContainer> scene(new MeshContainer(renderer));
        wFile file(qlnPath, false);
        scene->importFile(file, name);
        file.close();
        scene->prepare();
        return scene;
    }
    if (!vrmlExists) return Ref<MeshContainer>();

    Ref<VrmlImport> importer(new VrmlImport(renderer));
    importer->loadVrml(name);
    Ref<MeshContainer> scene(importer->createMeshContainer());
    scene->prepare();
    if (scene->getOneMeshCount() == 0)
        debugLog(String("RM_Object::loadObjectIntern - the scene file holds no meshes:") + name);
    // A name the file layer refuses gives no path at all; nothing is then written.
    bool generate = demoConfig.getBool("generateQLN") && !qlnPath.isEmpty();
    if (generate && climbsAboveFolder(qlnPath)) {
        debugLog(String("RM_Object::loadObjectIntern - the packed scene's path leads above the program folder, "
                        "generateQLN refused:") +
                 qlnPath);
        generate = false;
    }
    if (generate) {
        wFile file(qlnPath, true);
        if (demoConfig.getBool("ConvQLNWithShadowInformation")) scene->generateShadowData();
        scene->serialize(file);
        file.close();
    }
    if (demoConfig.getBool("checkQLN")) {
        if (fileExists(qlnPath)) {
            wFile file(qlnPath, false);
            scene->importFile(file, name);
            file.close();
        } else {
            debugLog(String("RM_Object::loadObjectIntern - no packed scene file to check:") + name);
        }
    }
    scene->prepare();
    return scene;
}
