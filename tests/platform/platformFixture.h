#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/String.h"
#include "host/process/hostClock.h"
#include "io/IniFile.h"
#include "io/dataPath.h"
#include "platform/SoundSystem.h"
#include "platform/Timer.h"
#include "support/configText.h"

// SDL's dummy audio driver unless the environment names one, before anything starts SDL.
inline const bool dummyAudioDriver = setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;

// A temporary program folder with its configuration, a hand-driven demo clock, and sound off;
// everything is put back at the end.
class PlatformTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/platformXXXXXX";
        folder = mkdtemp(pattern);
        savedBase = baseDirectory;
        baseDirectory = String((folder.string() + "/").c_str());
        configure(defaultConfig);
        soundSystem.init();
        Timer::setClock(&clock);
        Timer::reset();
    }

    void TearDown() override
    {
        soundSystem.close();
        Timer::setClock(nullptr);
        Timer::reset();
        demoConfig.clear();
        baseDirectory = savedBase;
        std::filesystem::remove_all(folder);
    }

    // The data folders are the program folder.
    static constexpr const char* defaultConfig = "musicPath \"\"\ndemoPath \"\"\n";

    std::string pathOf(const std::string& name) const { return (folder / name).string(); }

    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(pathOf(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::filesystem::path folder;
    String savedBase;
    ManualClock clock;
};
