#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/diagnostics.h"
#include "core/wFile.h"
#include "io/IniFile.h"
#include "io/dataPath.h"
#include "io/wContainer.h"

// The setting every reader target runs in: a private program folder, the file layer's
// services installed, and the debug output swallowed (fatal reports are part of the input
// space; message boxes are never shown without a hook).
class QuietSink : public DebugSink {
public:
    void write(const char*) override {}
};

struct FuzzFolder {
    std::filesystem::path root;
    QuietSink sink;

    FuzzFolder()
    {
        char pattern[] = "/tmp/showfuzzXXXXXX";
        root = mkdtemp(pattern);
        setenv("SHOW_PROGRAM_DIR", (root / "base").c_str(), 1);
        std::filesystem::create_directories(root / "base");
        initFileIO();
        setDebugSink(&sink);
        begin();
    }
    ~FuzzFolder()
    {
        setDebugSink(nullptr);
        std::filesystem::remove_all(root);
    }

    // Each input starts from the same state.
    void begin()
    {
        demoConfig.clear();
        dataContainer = wContainer();
        containerInUse = false;
        recordOpenedFiles = false;
        clearQuit();
    }

    // The old file is removed first: a new file is written much faster than one cut back to
    // nothing for every input.
    void write(const std::string& relative, const uint8_t* data, size_t size) const
    {
        std::error_code ignored;
        std::filesystem::remove(root / "base" / relative, ignored);
        std::ofstream(root / "base" / relative, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    std::string base(const std::string& relative) const { return (root / "base" / relative).string(); }
};
