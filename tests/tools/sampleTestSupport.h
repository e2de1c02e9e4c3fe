#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/wFile.h"
#include "io/IniFile.h"
#include "io/dataPath.h"
#include "sample/sampleFolder.h"
#include "support/captureLog.h"

// The generated sample show as the program sees it: its folder is the program folder and its
// demo.cfg is the configuration, read by the program's own reader.
inline void useSampleShowAsProgramFolder()
{
    static bool done = false;
    if (done) return;
    done = true;
    setenv("SHOW_PROGRAM_DIR", showSampleFolder, 1);
    initFileIO();
    containerInUse = false;
    recordOpenedFiles = false;
    loadDemoConfig();
}

inline std::filesystem::path samplePath(const std::string& relative)
{
    return std::filesystem::path(showSampleFolder) / relative;
}

inline std::string readSampleFile(const std::string& relative)
{
    std::ifstream in(samplePath(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool sampleFileExists(const std::string& relative)
{
    return std::filesystem::is_regular_file(samplePath(relative));
}

// Tests that read the sample show with the program's readers: no reader may report a fault
// (a fatal report posts the quit).
class SampleShowReads : public ::testing::Test {
protected:
    void SetUp() override { useSampleShowAsProgramFolder(); }
    void TearDown() override { EXPECT_FALSE(log.quit()) << log.joined(); }
    CaptureLog log;
};
