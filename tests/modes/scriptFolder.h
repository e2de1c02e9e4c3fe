#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bases/appGlobals.h"
#include "core/wFile.h"
#include "io/IniFile.h"
#include "io/dataPath.h"
#include "io/wContainer.h"
#include "core/String.h"

// A program folder of the test's own whose misc folder holds the two language files of the
// action script; the other data folders may point elsewhere (the sample show).
struct ScriptFolder {
    std::filesystem::path root;

    ScriptFolder()
    {
        char pattern[] = "/tmp/playerXXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directories(root / "misc");
        write("eng", "");
        write("ger", "");
    }
    ~ScriptFolder() { std::filesystem::remove_all(root); }

    // The misc folder as the configuration's miscPath, the program folder as the base.
    void use() const
    {
        setenv("SHOW_PROGRAM_DIR", root.c_str(), 1);
        initFileIO();
        containerInUse = false;
        recordOpenedFiles = false;
        useMisc();
    }
    // Only the misc folder, the program folder staying as it is.
    void useMisc() const
    {
        demoConfig.setString("miscPath", String(((root / "misc").string() + "/").c_str()));
    }
    void write(const char* extension, const std::string& text) const
    {
        std::ofstream(root / "misc" / (std::string("remix.") + extension), std::ios::binary) << text;
    }
};
