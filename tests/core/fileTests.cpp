#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include "core/diagnostics.h"
#include "core/wFile.h"
#include "support/captureLog.h"

namespace {

namespace fs = std::filesystem;

struct TempFolder {
    fs::path path;
    TempFolder()
    {
        char pattern[] = "/tmp/wfileXXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() { fs::remove_all(path); }
    String file(const char* name) const { return String((path / name).c_str()); }
};

std::string readAll(const String& path)
{
    std::ifstream in(path.getText(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(wFile, MemoryReadsPastTheEndGiveZeros)
{
    const unsigned char content[3] = {1, 2, 3};
    wFile f;
    f.openMemory(content, 3);
    unsigned char out[6];
    std::memset(out, 0xAA, sizeof out);
    EXPECT_EQ(f.read(out, 6), 6);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[5], 0);
    EXPECT_EQ(f.remaining(), 0);
}

TEST(wFile, PackedFileRoundTripIsOneZlibStream)
{
    TempFolder dir;
    String path = dir.file("scene.qln");
    std::string payload;
    for (int i = 0; i < 5000; ++i) payload += char('a' + i % 7);
    {
        wFile out(path, true);
        out.write(payload.data(), int(payload.size()));
        out.close();
    }
    EXPECT_FALSE(fs::exists(std::string(path.getText()) + ".tmp"));
    std::string onDisk = readAll(path);
    std::string inflated(payload.size(), 0);
    uLongf length = uLongf(inflated.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length,
                         reinterpret_cast<const Bytef*>(onDisk.data()), uLong(onDisk.size())), Z_OK);
    EXPECT_EQ(inflated, payload);

    wFile in(path, false);
    EXPECT_TRUE(in.isMemoryMode());
    ASSERT_EQ(in.size(true), int(payload.size()));
    std::string back(payload.size(), 0);
    in.read(back.data(), int(back.size()));
    EXPECT_EQ(back, payload);

    // An upper-case extension is not a packed kind.
    EXPECT_FALSE(isPackedPath("x.QLN"));
    EXPECT_TRUE(isPackedPath("a.b\\x.dmo"));
}

TEST(wFile, DamagedPackedFileIsReportedAndGivesWhatWasUnpacked)
{
    TempFolder dir;
    String path = dir.file("bad.pkd");
    {
        std::ofstream bad(path.getText(), std::ios::binary);
        bad << "not a zlib stream at all";
    }
    CaptureLog log;
    wFile in(path, false);
    EXPECT_TRUE(log.contains("wFile::open - unpack failed:"));
    int32_t count = 77;
    in.read(&count, 4);
    EXPECT_EQ(count, 0);
}

// A small stream that unpacks past its kind's bound is refused whole, with a message; a
// container may be larger, to hold the soundtrack.
TEST(wFile, APackedFileUnpackingPastItsKindsBoundIsRefused)
{
    TempFolder dir;
    struct Case {
        const char* name;
        long long size;
        bool refused;
    } cases[] = {
        {"full.qln", packedContentLimit, false},
        {"bomb.qln", packedContentLimit + 1, true},
        {"bomb.dmo", packedContentLimit + 1, true},
        {"large.pkd", packedContentLimit + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String path = dir.file(c.name);
        {
            std::string zeros(size_t(c.size), '\0');
            std::string packed(compressBound(uLong(zeros.size())), '\0');
            uLongf length = uLongf(packed.size());
            ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &length,
                                reinterpret_cast<const Bytef*>(zeros.data()), uLong(zeros.size()), 1), Z_OK);
            std::ofstream out(path.getText(), std::ios::binary);
            out.write(packed.data(), std::streamsize(length));
        }
        CaptureLog log;
        wFile in(path, false);
        EXPECT_EQ(log.contains("MiB, refused:"), c.refused) << log.joined();
        EXPECT_EQ(log.quit(), c.refused);
        EXPECT_EQ(in.size(true), c.refused ? 0 : int(c.size));
    }
}

TEST(wFile, FailuresAreReported)
{
    CaptureLog log;
    wFile f;
    char buffer[4] = {1, 1, 1, 1};
    EXPECT_EQ(f.read(buffer, 4), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(log.count("wFile::read - error"), 1);
    f.close();
    EXPECT_EQ(log.count("wFile::close - file not opened"), 1);
    EXPECT_EQ(f.size(true), 0);
    EXPECT_TRUE(log.contains("wFile::size - file not opened"));
    f.write(buffer, 4);
    EXPECT_TRUE(log.contains("wFile::write - error"));
}

// A file that cannot be made or read is named with the system's reason: a missing folder, a
// folder or a FIFO in the file's place, a file in the folder's place, a name longer than a folder
// entry.
// Making one is a fatal report. A packed file is made as the temporary file beside it, which is
// the file named; for a name that leaves no room for ".tmp" that is the shorter one.
TEST(wFile, AFileThatCannotBeOpenedIsNamedWithTheSystemsReason)
{
    TempFolder dir;
    const std::string nearlyFull = std::string(NAME_MAX - 6, 'n') + ".dmo";
    const std::string shortTemporary =
        fs::path(partFilePath(dir.file(nearlyFull.c_str()), ".tmp").getText()).filename().string();
    const std::string tooLong = std::string(NAME_MAX - 3, 't') + ".qln";
    fs::create_directories(dir.path / "folder.txt");
    fs::create_directories(dir.path / "taken.dmo.tmp");
    fs::create_directories(dir.path / shortTemporary);
    std::ofstream((dir.path / "plain").c_str()) << "a file";
    ASSERT_EQ(mkfifo((dir.path / "fifo.txt").c_str(), 0600), 0);
    struct Case {
        std::string name;
        bool write;
        const char* report;
        std::string named;
        const char* reason;
    } cases[] = {
        {nearlyFull, true, "wFile::open - couldn't create:", shortTemporary, "Is a directory"},
        {tooLong, true, "wFile::open - couldn't create:", tooLong + ".tmp", "File name too long"},
        {"missing/x.dmo", true, "wFile::open - couldn't create:", "missing/x.dmo.tmp", "No such file or directory"},
        {"folder.txt", true, "wFile::open - couldn't create:", "folder.txt", "Is a directory"},
        {"taken.dmo", true, "wFile::open - couldn't create:", "taken.dmo.tmp", "Is a directory"},
        {"plain/x.qln", true, "wFile::open - couldn't create:", "plain/x.qln.tmp", "Not a directory"},
        {"liverecording.dmo", false, "wFile::open - error not known2:", "liverecording.dmo",
         "No such file or directory"},
        {"notes.txt", false, "wFile::open - error not known1:", "notes.txt", "No such file or directory"},
        {"folder.txt", false, "wFile::open - error not known1:", "folder.txt", "Is a directory"},
        {"fifo.txt", false, "wFile::open - error not known1:", "fifo.txt", "Invalid argument"},
        {"plain/x.txt", false, "wFile::open - error not known1:", "plain/x.txt", "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 16) + (c.write ? " written" : " read"));
        CaptureLog log;
        wFile file(dir.file(c.name.c_str()), c.write);
        EXPECT_FALSE(file.isOpen());
        const std::string said = c.report + std::string(dir.file(c.named.c_str()).getText()) + ": " + c.reason;
        EXPECT_EQ(log.count(said), 1) << log.joined();
        EXPECT_EQ(log.quit(), c.write);
    }
}

// Every name that fits in a folder entry is written, also one that leaves no room for ".tmp"
// behind it, and nothing but the file is left in its folder.
TEST(wFile, APackedFileWhoseNameNearlyFillsAFolderEntryIsWritten)
{
    for (int length : {NAME_MAX - 4, NAME_MAX - 3, NAME_MAX}) {
        SCOPED_TRACE(length);
        TempFolder dir;
        const std::string name = std::string(size_t(length) - 4, 'n') + ".dmo";
        CaptureLog log;
        {
            wFile out(dir.file(name.c_str()), true);
            out.write("recording", 9);
            out.close();
        }
        EXPECT_TRUE(log.lines().empty()) << log.joined();
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir.path)) found.push_back(entry.path().filename().string());
        EXPECT_EQ(found, std::vector<std::string>{name});
        wFile in(dir.file(name.c_str()), false);
        std::string back(9, '\0');
        in.read(back.data(), 9);
        EXPECT_EQ(back, "recording");
    }
}

// A part name cut short to fit a folder entry: still in the file's folder, still ending in
// "\.tmp", cut between UTF-8 characters, and unique to its file where names start alike for
// longer than the cut.
TEST(wFile, APartNameCutShortIsItsFilesOwnAndCutBetweenCharacters)
{
    const std::string folder = "/show/data/demo/";
    // Each name differs from the one before it only in its last bytes.
    const std::string same(NAME_MAX - 6, 'a');
    // A recording's name of the character over and over, after the start; the starts put the
    // character at each offset against the cut.
    auto filledWith = [](const std::string& start, const std::string& character) {
        std::string name = start;
        while (name.size() + character.size() <= size_t(NAME_MAX - 4)) name += character;
        return name + ".dmo";
    };
    struct Case {
        const char* what;
        std::vector<std::string> names;
    } cases[] = {
        {"names alike for all but their last bytes", {same + "1.dmo", same + "2.dmo", same + "12.qln", same + ".qln"}},
        {"two-byte characters", {filledWith("", "\xc3\xa4"), filledWith("x", "\xc3\xa4")}},
        {"three-byte characters",
         {filledWith("", "\xe2\x82\xac"), filledWith("x", "\xe2\x82\xac"), filledWith("xx", "\xe2\x82\xac")}},
        {"four-byte characters",
         {filledWith("", "\xf0\x9f\x8e\xb5"), filledWith("x", "\xf0\x9f\x8e\xb5"),
          filledWith("xx", "\xf0\x9f\x8e\xb5"), filledWith("xxx", "\xf0\x9f\x8e\xb5")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> parts;
        for (const std::string& name : c.names) {
            ASSERT_LE(name.size(), size_t(NAME_MAX));
            const std::string part = partFilePath((folder + name).c_str(), ".tmp").getText();
            ASSERT_EQ(part.rfind(folder, 0), 0u) << part;
            const std::string file = part.substr(folder.size());
            EXPECT_EQ(file.find('/'), std::string::npos) << file;
            EXPECT_LE(file.size(), size_t(NAME_MAX));
            EXPECT_TRUE(file.ends_with("\\.tmp")) << file;
            // The name's first bytes up to a whole character, then what marks it as cut.
            size_t kept = 0;
            while (kept < file.size() && kept < name.size() && file[kept] == name[kept]) ++kept;
            EXPECT_GT(kept, size_t(NAME_MAX - 24)) << file;
            EXPECT_NE(static_cast<unsigned char>(name[kept]) & 0xC0, 0x80) << "cut within a character: " << file;
            for (const std::string& other : parts) EXPECT_NE(file, other);
            parts.push_back(file);
        }
    }
    // A name that fits with the plain suffix, or with '\' before it, is not cut.
    EXPECT_EQ(std::string(partFilePath((folder + "x.dmo").c_str(), ".tmp").getText()), folder + "x.dmo.tmp");
    EXPECT_EQ(std::string(partFilePath((folder + "x.dmo").c_str(), ".tmp", true).getText()), folder + "x.dmo\\.tmp");
}

// Two recordings whose names start alike for longer than the part name keeps, written at once:
// each file holds its own content, and no part file is left.
TEST(wFile, PackedFilesWhoseNamesStartAlikeAreWrittenApart)
{
    TempFolder dir;
    const std::string first = std::string(NAME_MAX - 5, 'n') + "1.dmo";
    const std::string second = std::string(NAME_MAX - 5, 'n') + "2.dmo";
    CaptureLog log;
    {
        wFile one(dir.file(first.c_str()), true);
        wFile two(dir.file(second.c_str()), true);
        one.write("first recording", 15);
        two.write("second", 6);
        one.close();
        two.close();
    }
    EXPECT_TRUE(log.lines().empty()) << log.joined();
    for (const auto& [name, content] : {std::pair{first, "first recording"}, std::pair{second, "second"}}) {
        wFile in(dir.file(name.c_str()), false);
        std::string back(size_t(in.size(true)), '\0');
        in.read(back.data(), int(back.size()));
        EXPECT_EQ(back, content) << name.substr(NAME_MAX - 8);
    }
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir.path)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{first, second}));
}

// What stands under a packed file's part name is replaced by a new file, never written through:
// a link to another file leaves that file as it was, a link to nowhere makes nothing at its
// target, a part file left by a killed run goes. The file itself is written.
TEST(wFile, APackedFilesPartFileIsMadeAnewNotThroughALink)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path& part, const fs::path& elsewhere)> prepare;
        bool elsewhereKept;
    } cases[] = {
        {"a link to another file",
         [](const fs::path& part, const fs::path& elsewhere) {
             std::ofstream(elsewhere) << "another file";
             fs::create_symlink(elsewhere, part);
         },
         true},
        {"a link to nowhere", [](const fs::path& part, const fs::path& elsewhere) { fs::create_symlink(elsewhere, part); },
         false},
        {"a part file left behind",
         [](const fs::path& part, const fs::path&) { std::ofstream(part) << "left by a killed run"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        TempFolder outside;
        const fs::path elsewhere = outside.path / "elsewhere";
        c.prepare(dir.path / "sampleshow.pkd.tmp", elsewhere);
        CaptureLog log;
        {
            wFile out(dir.file("sampleshow.pkd"), true);
            out.write("container", 9);
            out.close();
        }
        EXPECT_TRUE(log.lines().empty()) << log.joined();
        EXPECT_EQ(fs::exists(fs::symlink_status(elsewhere)), c.elsewhereKept);
        if (c.elsewhereKept) {
            EXPECT_EQ(readAll(elsewhere.c_str()), "another file");
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path / "sampleshow.pkd.tmp")));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path / "sampleshow.pkd")));
        wFile in(dir.file("sampleshow.pkd"), false);
        std::string back(9, '\0');
        in.read(back.data(), 9);
        EXPECT_EQ(back, "container");
    }
}

TEST(wFile, APackedFileIsWrittenOnce)
{
    TempFolder dir;
    String path = dir.file("rec.dmo");
    {
        wFile out(path, true);
        out.write("abcd", 4);
        out.close();
        // Destroying the closed file must not write it again.
        std::ofstream(path.getText(), std::ios::binary) << "X";
    }
    EXPECT_EQ(readAll(path), "X");
    // A plain file streams through the handle.
    String plain = dir.file("notes.txt");
    {
        wFile out(plain, true);
        out.write("hello", 5);
    }
    EXPECT_EQ(readAll(plain), "hello");
    wFile in(plain, false);
    EXPECT_FALSE(in.isMemoryMode());
    EXPECT_EQ(in.size(true), 5);
    EXPECT_EQ(in.remaining(), 5);
}

// Content that grows past its kind's limit, written field by field as records write it: the
// first refused write is the one report, and the close renames nothing, so the file that stood
// under the name stays as it was and no temporary file is left. Up to the limit is accepted.
TEST(wFile, APackedFileOverItsLimitKeepsTheOlderFile)
{
    TempFolder dir;
    const std::string block(1 << 20, 'x');
    for (const char* name : {"scene.qln", "rec.dmo"}) {
        SCOPED_TRACE(name);
        String path = dir.file(name);
        std::ofstream(path.getText(), std::ios::binary) << "older";
        CaptureLog log;
        {
            wFile out(path, true);
            for (long long written = 0; written < packedContentLimit; written += (long long)block.size())
                out.write(block.data(), int(block.size()));
            EXPECT_FALSE(log.quit()) << log.joined();
            for (int i = 0; i < 1000; ++i) out.write("field", 5);
            out.close();
        }
        EXPECT_EQ(log.count("wFile::write - file too large:"), 1);
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.quit());
        std::string kept = readAll(path);
        EXPECT_TRUE(kept == "older") << kept.size() << " bytes";
        EXPECT_FALSE(fs::exists(std::string(path.getText()) + ".tmp"));
    }
}

// A packed file the system refuses part way, as a disk that fills up does (here the largest file
// the process may write, which holds for root as well): the close names the file with the
// system's reason, removes the temporary file and keeps the older file.
TEST(wFile, APackedFileTheSystemRefusesKeepsTheOlderFile)
{
    TempFolder dir;
    String path = dir.file("scene.qln");
    std::ofstream(path.getText(), std::ios::binary) << "older";
    // Bytes that pack to about their own size, four times the limit.
    std::string noise(64 << 10, '\0');
    uint32_t state = 1;
    for (char& c : noise) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    // In a child process, which ends with 0 when the write was reported.
    auto writeUnderTheLimit = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {16 << 10, 16 << 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        wFile out(path, true);
        out.write(noise.data(), int(noise.size()));
        out.close();
        _exit(fatalReported() ? 0 : 1);
    };
    EXPECT_EXIT(writeUnderTheLimit(), ::testing::ExitedWithCode(0),
                "wFile::close - write failed:.*scene\\.qln: File too large");
    EXPECT_EQ(readAll(path), "older");
    EXPECT_FALSE(fs::exists(std::string(path.getText()) + ".tmp"));
}

} // namespace
