/*
 * Gives text-parsing tests a throwaway program folder under /tmp, a tokenizer fed from a string
 * and a component-wise vector check. MiscFolder points process-wide state, namely
 * SHOW_PROGRAM_DIR, the configuration and the data container, at its folder and resets it on
 * destruction. Two of them alive at once would therefore disturb each other.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/Vector3.h"
#include "core/wFile.h"
#include "io/IniFile.h"
#include "io/Tokenizer.h"
#include "io/dataPath.h"
#include "io/wContainer.h"

namespace fs = std::filesystem;

// A program folder with a misc folder for the viewer's text files.
struct MiscFolder {
    fs::path root;
    MiscFolder()
    {
        char pattern[] = "/tmp/viewertextXXXXXX";
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
        root = mkdtemp(pattern);
        setenv("SHOW_PROGRAM_DIR", root.c_str(), 1);
        initFileIO();
        containerInUse = false;
        recordOpenedFiles = false;
        demoConfig.clear();
        demoConfig.setString("miscPath", "misc/");
        fs::create_directories(root / "misc");
    }
    ~MiscFolder()
    {
        fs::remove_all(root);
        demoConfig.clear();
        dataContainer = wContainer();
        unsetenv("SHOW_PROGRAM_DIR");
    }
    void write(const std::string& name, const std::string& text) const
    {
        std::ofstream(root / "misc" / (name + ".txt"), std::ios::binary) << text;
    }
};

struct Tokens {
    Tokenizer tokens;
    explicit Tokens(const std::string& text) { tokens.setText(text.data(), int(text.size())); }
};


struct V3 {
    float x, y, z;
};

inline void expectVector(const Vector3& v, V3 e)
{
    EXPECT_FLOAT_EQ(v.x, e.x);
    EXPECT_FLOAT_EQ(v.y, e.y);
    EXPECT_FLOAT_EQ(v.z, e.z);
}

