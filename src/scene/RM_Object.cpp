#include "scene/RM_Object.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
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

    // A fatal report during the import (a damaged file, a missing picture) leaves the scene cut
    // short. The fatal mark tells it, not the quit: a stop signal during the loading posts the
    // quit too, and that import is whole.
    bool fatalBefore = fatalReported();
    Ref<VrmlImport> importer(new VrmlImport(renderer));
    importer->loadVrml(name);
    Ref<MeshContainer> scene(importer->createMeshContainer());
    scene->prepare();
    bool importWhole = !fatalBefore && !fatalReported();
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
        if (demoConfig.getBool("ConvQLNWithShadowInformation")) scene->generateShadowData();
        // The packed file of an earlier import goes first: it is read in preference to the VRML
        // file just imported, and would stand for it wherever no new one takes its place (a cut
        // import, a write that fails or passes the size limit, a run killed while writing).
        // Without it the next run imports the VRML file again and gives that run's report; the
        // VRML file is there, so nothing is lost. The file removed is the one a later run would
        // read. One that cannot be removed (a read-only folder) would go on standing for the VRML
        // file unseen, so it is a fatal report, and no new one is written beside it.
        String older = toOsPath(qlnPath, false);
        bool removed = std::remove(older.getText()) == 0;
        int reason = removed ? 0 : errno;
        // A missing file, or a file in the place of its folder, leaves nothing to remove.
        if (!removed && reason != ENOENT && reason != ENOTDIR) {
            fatalError(String("RM_Object::loadObjectIntern - couldn't remove the older packed scene:") + older + ": " +
                       systemReason(reason));
        } else if (importWhole) {
            wFile file(qlnPath, true);
            // A file that could not be made has been reported; its writes would each be one more.
            if (file.isOpen()) {
                scene->serialize(file);
                file.close();
            }
        } else {
            // A cut scene is not packed. After a fatal report earlier in the run this import's
            // own cannot be told apart, so it counts as cut.
            debugLog(String("RM_Object::loadObjectIntern - after a fatal report no packed scene is written:") +
                     name);
        }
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
