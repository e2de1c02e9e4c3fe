#include <gtest/gtest.h>

#include "app/startup.h"
#include "io/IniFile.h"
#include "support/captureLog.h"

namespace {

std::string valueOf(const char* key)
{
    return demoConfig.searchEntry(key) < 0 ? "<unset>" : demoConfig.getString(key).getText();
}

// A scene file named on the command line: its base name is the object to load, and a packed
// scene or VRML file also gives the folder to load it from (extension in any case).
TEST(StartupCommandLine, SceneFileSetsObjectAndFolder)
{
    struct Case {
        const char* line;
        const char* loadedObject;
        const char* objectPath;
        const char* vrmlPath;
    };
    const Case cases[] = {
        {"C:\\data\\scene.WRL", "scene", "<unset>", "C:\\data\\"},
        {"/home/show/levels/city.qln", "city", "/home/show/levels/", "<unset>"},
        {"scene.3ds", "scene", "<unset>", "<unset>"},
        // The shell has removed the quotes; blanks stay part of the path.
        {"my scenes/old town.wrl", "old town", "<unset>", "my scenes/"},
        {"", "<unset>", "<unset>", "<unset>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CaptureLog log;
        demoConfig.clear();
        applyCommandLine(c.line);
        EXPECT_EQ(valueOf("loadedObject"), c.loadedObject);
        EXPECT_EQ(valueOf("objectPath"), c.objectPath);
        EXPECT_EQ(valueOf("vrmlPath"), c.vrmlPath);
    }
    demoConfig.clear();
}

} // namespace
