#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "sampleTestSupport.h"
#include "sampleshow/features.h"

namespace {

std::map<std::string, std::string> readTree(const std::filesystem::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[std::filesystem::relative(entry.path(), root).string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

struct TemporaryFolder {
    std::filesystem::path path;
    TemporaryFolder()
    {
        char pattern[] = "/tmp/sampleshowXXXXXX";
        path = mkdtemp(pattern);
    }
    ~TemporaryFolder() { std::filesystem::remove_all(path); }
};

// Two runs into fresh folders give the same files byte for byte, the build's own copy of the
// sample show is that same data with the build's file counts (so the tests of every folder read
// current data), and a third run over current data changes nothing.
TEST(SampleGenerator, runsAreByteIdenticalAndMatchTheBuildsCopy)
{
    TemporaryFolder first, second;
    const sample::FileCounts counts = sample::readFileCounts(SHOW_SAMPLE_FILE_COUNTS);
    EXPECT_FALSE(counts.empty()) << SHOW_SAMPLE_FILE_COUNTS;
    std::vector<std::string> written = sample::generateSampleShow(first.path, counts);
    sample::generateSampleShow(second.path, counts);
    std::map<std::string, std::string> a = readTree(first.path), b = readTree(second.path);
    ASSERT_EQ(a.size(), written.size());
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        ASSERT_TRUE(b.count(name)) << name;
        EXPECT_TRUE(bytes == b[name]) << name << " differs between two runs";
    }
    std::map<std::string, std::string> built = readTree(showSampleFolder);
    for (const auto& [name, bytes] : a) {
        ASSERT_TRUE(built.count(name)) << name << " missing in " << showSampleFolder;
        EXPECT_TRUE(bytes == built[name]) << name << " in the build tree is stale";
    }
    // A run over a current folder rewrites nothing (a build leaves unchanged data alone).
    auto stamp = std::filesystem::last_write_time(first.path / "data/music/soundtrack.mp3");
    sample::SampleFolder again(first.path);
    sample::writeConfigurations(again, counts);
    for (const sample::Feature& feature : sample::features()) feature.generate(again);
    EXPECT_EQ(again.changedCount(), 0);
    EXPECT_EQ(std::filesystem::last_write_time(first.path / "data/music/soundtrack.mp3"), stamp);
    // The folders the program writes into but never creates.
    EXPECT_TRUE(std::filesystem::is_directory(first.path / "out"));
    EXPECT_TRUE(std::filesystem::is_directory(first.path / "data/qln"));
}

// Names are plain file names (no separator beyond the data folder, no ".."), and the whole
// set fits one container of a full run.
TEST(SampleGenerator, namesArePlainAndTheSetFitsOneContainer)
{
    std::uintmax_t total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(showSampleFolder)) {
        if (!entry.is_regular_file()) continue;
        std::string relative = std::filesystem::relative(entry.path(), showSampleFolder).string();
        if (relative.rfind("sampleshow.pkd", 0) == 0 || relative.rfind("out/", 0) == 0) continue;
        total += entry.file_size();
        std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".."), std::string::npos) << relative;
        EXPECT_EQ(name.find('\\'), std::string::npos) << relative;
        EXPECT_EQ(name.find(".part"), std::string::npos) << relative << ": a write was left unfinished";
    }
    EXPECT_LT(total, 12u * 1024 * 1024);
}

} // namespace
