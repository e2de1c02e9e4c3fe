/*
 * Checks how a name and a kind of data become a path, and where a file opened by that path gets
 * its bytes. makeDataPath builds the path from the configured folder and tells whether the file
 * can be found, and wFile then reads it from disk, or from the container when the disk has none.
 * The tests share global state: baseDirectory, demoConfig, dataContainer, containerInUse and
 * recordOpenedFiles. Each test therefore makes a ProgramFolder first and sets the switches it
 * needs before it opens a file.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ioTestSupport.h"
#include "support/captureLog.h"

namespace {

TEST(initFileIO, TakesTheProgramFolderAndSwitchesTheContainerOn)
{
    ProgramFolder folder;
    initFileIO();
    EXPECT_EQ(std::string(baseDirectory.getText()), folder.root.string() + "/");
    EXPECT_TRUE(containerInUse);
    EXPECT_TRUE(recordOpenedFiles);
}

// The kind is matched without regard to case and picks the configuration key. A relative folder is
// put behind the program folder, while one with a drive letter or a leading slash stands alone:
// "D:\tex\" gives "D:\tex\wall.jpg". A kind without a folder of its own, such as "main" or
// "sounds", gives the program folder itself.
TEST(makeDataPath, FolderOfTheKindPlusNameAndExtension)
{
    ProgramFolder folder;
    std::string base = folder.root.string() + "/";
    struct Case {
        const char* key;
        const char* value;
        const char* kind;
        std::string expected;
    } cases[] = {
        {"texturePath", "Textures\\", "Textures", base + "Textures\\wall.jpg"},
        {"texturePath", "D:\\tex\\", "textures", "D:\\tex\\wall.jpg"},
        {"texturePath", "/srv/tex/", "TEXTURES", "/srv/tex/wall.jpg"},
        {nullptr, nullptr, "textures", base + "wall.jpg"},
        {"miscPath", "data/misc/", "misc", base + "data/misc/wall.jpg"},
        {"objectPath", "q/", "qln", base + "q/wall.jpg"},
        {"demoPath", "d/", "demo", base + "d/wall.jpg"},
        {"musicPath", "m/", "music", base + "m/wall.jpg"},
        {"vrmlPath", "v/", "vrml", base + "v/wall.jpg"},
        {"miscPath", "data/misc/", "main", base + "wall.jpg"},
        {"miscPath", "data/misc/", "sounds", base + "wall.jpg"},
    };
    for (const Case& c : cases) {
        // Clears the folder set by the case before, which would otherwise still apply where a case
        // sets no key.
        demoConfig.clear();
        if (c.key) demoConfig.setString(c.key, c.value);
        String path;
        // No wall.jpg exists in these folders, so the result is false, yet the path is filled in
        // all the same.
        EXPECT_FALSE(makeDataPath(path, "wall", "jpg", c.kind));
        EXPECT_EQ(std::string(path.getText()), c.expected) << c.kind << " " << (c.value ? c.value : "");
    }

    // The result tells whether the file is there.
    demoConfig.clear();
    demoConfig.setString("miscPath", "data/misc/");
    folder.write("data/misc/remix.eng", "1 2 end ( )");
    String path;
    EXPECT_TRUE(makeDataPath(path, "remix", "eng", "misc"));
    // A folder is no file.
    folder.write("data/misc/box.d/x", "");
    EXPECT_FALSE(makeDataPath(path, "box", "d", "misc"));
}

TEST(makeDataPath, NamesThatWouldLeaveTheFolderAreNotFound)
{
    ProgramFolder folder;
    folder.write("data/secret.txt", "x");
    folder.write("data/misc/x.txt", "x");
    demoConfig.setString("miscPath", "data/misc/");
    // data/secret.txt really exists one level above the misc folder, so "../secret" can only come
    // back as not found because the name is refused.
    for (const char* name : {"../secret", "..\\secret", "sub/x", "sub\\x", "C:x", "..", "/etc/passwd"}) {
        // The path starts with text in it, to show that a refused name empties it and leaves no
        // old path for a caller to open.
        String path("untouched");
        EXPECT_FALSE(makeDataPath(path, name, "txt", "misc")) << name;
        EXPECT_TRUE(path.isEmpty()) << name;
    }
    // Dots inside a plain name are fine.
    folder.write("data/misc/a..b.txt", "x");
    String path;
    EXPECT_TRUE(makeDataPath(path, "a..b", "txt", "misc"));
}

// Think of a depth that starts at 0, goes up by one for a folder and down by one for "..": a path
// climbs once the depth falls below 0. "a/../x" goes 1, 0 and stays, while "a/../../x" goes 1, 0,
// -1 and climbs.
TEST(climbsAboveFolder, OnlyDotDotStepsBeyondTheStartCount)
{
    ProgramFolder folder;
    std::string base = baseDirectory.getText();
    struct Case {
        std::string path;
        bool climbs;
    } cases[] = {
        {"shots/frame.jpg", false},
        {"a/../x", false},
        {"a/../../x", true},
        {"..\\x", true},
        // "." stays in the folder it names: it is no level that a ".." could leave.
        {"./x", false},
        {"./../x", true},
        {"a/./../x", false},
        {".\\.\\..\\x", true},
        // A path inside the program folder is measured from there.
        {base + "shots/../x", false},
        {base + "./../x", true},
        // Absolute folders are taken as the configuration names them.
        {"/srv/show/../x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(climbsAboveFolder(String(c.path.c_str())), c.climbs) << c.path;
}

TEST(makeDataPath, FindsFilesWhoseCaseDiffers)
{
    ProgramFolder folder;
    folder.write("Data/Misc/Font1.RLC", "glyphs");
    demoConfig.setString("miscPath", "data/misc/");
    String path;
    // Folders, name and extension all differ in case from what is on disk, and the returned path
    // must still open the file.
    ASSERT_TRUE(makeDataPath(path, "FONT1", "rlc", "misc"));
    wFile file(path, false);
    // One byte more than is read, and zeroed, so that the six bytes end as a string.
    char text[7] = {};
    file.read(text, 6);
    EXPECT_STREQ(text, "glyphs");
}

TEST(wFile, ServesFilesMissingOnDiskFromTheContainer)
{
    ProgramFolder folder;
    std::string scene = "scene content";
    loadContainerRecord(containerRecord({{"misc\\a.txt", "from container"},
                                         {"disk.txt", "container copy"},
                                         {"q\\s.qln", packed(scene)},
                                         {"empty.txt", ""}}));
    folder.write("disk.txt", "disk copy");
    // The lookup in the container depends on this switch; the last part of the test turns it off
    // and the same path no longer opens.
    containerInUse = true;
    CaptureLog log;

    // The file exists only in the container; '/' in the request matches '\' in the name.
    demoConfig.setString("miscPath", "misc/");
    String path;
    EXPECT_TRUE(makeDataPath(path, "a", "txt", "misc"));
    wFile plain(path, false);
    ASSERT_EQ(plain.size(true), 14);
    std::string bytes(14, 0);
    plain.read(bytes.data(), 14);
    EXPECT_EQ(bytes, "from container");
    EXPECT_TRUE(log.contains("wFile::open - loaded file from container:["));

    // The disk always wins.
    wFile disk(baseDirectory + "disk.txt", false);
    // The lengths tell the two sources apart: "disk copy" has 9 bytes, "container copy" has 14.
    ASSERT_EQ(disk.size(true), 9);

    wFile packedEntry(baseDirectory + "q/s.qln", false);
    // The entry holds a packed stream, and the size given is that of the unpacked content.
    ASSERT_EQ(packedEntry.size(true), int(scene.size()));
    std::string back(scene.size(), 0);
    packedEntry.read(back.data(), int(back.size()));
    EXPECT_EQ(back, scene);
    EXPECT_TRUE(log.contains("wFile::open - loaded packed file from container:["));

    // An entry of zero bytes is still a file that was found: it opens, with size 0.
    wFile empty(baseDirectory + "empty.txt", false);
    EXPECT_TRUE(empty.isOpen());
    EXPECT_EQ(empty.size(true), 0);

    // With the container off the entry is not used.
    containerInUse = false;
    log.clear();
    wFile off(path, false);
    EXPECT_FALSE(off.isOpen());
    EXPECT_TRUE(log.contains("wFile::open - error not known1"));
    // A file that is found nowhere is logged on reading but does not ask the program to quit.
    EXPECT_FALSE(log.quit());
}

// Opening for reading adds the file's name, without the program folder in front, even though no
// such file exists here. Opening for writing adds nothing, so the count stays at 1.
TEST(wFile, RecordsFilesOpenedForReadingWhileGenerating)
{
    ProgramFolder folder;
    recordOpenedFiles = true;
    String path = baseDirectory + "data/a.jpg";
    { wFile f(path, false); }
    { wFile w(baseDirectory + "out.txt", true); }
    ASSERT_EQ(dataContainer.getCount(), 1);
    EXPECT_EQ(std::string(dataContainer.getEntry(0).getName().getText()), "data/a.jpg");
}

TEST(wFile, TruncatedOrCorruptPackedFilesAreReported)
{
    ProgramFolder folder;
    std::string content(100000, 0);
    std::mt19937 random(7);
    // Four different letters carry two bits each, so the stream shrinks to roughly a quarter but
    // stays long enough to be cut and damaged in the middle. The fixed seed gives the same stream
    // in each run.
    for (char& c : content) c = char('a' + random() % 4);
    std::string stream = packed(content);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut.qln", stream.substr(0, stream.size() / 2)},
        {"flipped.qln", stream.substr(0, 40) + std::string(1, char(stream[40] ^ 0x55)) + stream.substr(41)},
        {"empty.qln", ""},
        {"garbage.dmo", "PK\x03\x04 not zlib"},
    };
    for (const Case& c : cases) {
        folder.write(c.name, c.bytes);
        CaptureLog log;
        wFile file(folder.file(c.name), false);
        EXPECT_TRUE(log.contains(std::string("wFile::open - unpack failed:") + folder.path(c.name))) << c.name;
        EXPECT_TRUE(log.quit()) << c.name;
        // What was unpacked before the damage is kept; nothing beyond it is invented.
        int n = file.size(true);
        EXPECT_LT(n, int(content.size())) << c.name;
        std::string got(size_t(n), 0);
        file.read(got.data(), n);
        // Only the cut file is compared byte by byte. A flipped byte can decode to wrong content
        // before the damage is noticed, so there the length alone is checked.
        if (std::string(c.name) == "cut.qln") {
            EXPECT_GT(n, 0);
            EXPECT_EQ(got, content.substr(0, size_t(n)));
        }
        // Starts at a value other than 0 to show that a read past the end clears the target and
        // does not leave it as it was.
        int32_t count = 99;
        file.read(&count, 4);
        EXPECT_EQ(count, 0) << c.name;
    }
}

TEST(wFile, PackedFilesLargerThanTheOldWorkAreaRoundTrip)
{
    ProgramFolder folder;
    // Random bytes do not shrink: both the content and the stream are above 16 MiB.
    std::string content((17u << 20) + 123, 0);
    std::mt19937 random(3);
    for (char& c : content) c = char(random());
    {
        // The inner block closes the writer, so that the packed file is complete before its size
        // is taken and it is opened again.
        wFile out(folder.file("big.pkd"), true);
        out.write(content.data(), int(content.size()));
    }
    EXPECT_GT(std::filesystem::file_size(folder.path("big.pkd")), size_t(16u << 20));
    CaptureLog log;
    wFile in(folder.file("big.pkd"), false);
    ASSERT_EQ(in.size(true), int(content.size()));
    std::string back(content.size(), 0);
    in.read(back.data(), int(back.size()));
    EXPECT_TRUE(back == content);
    EXPECT_FALSE(log.quit());
}

} // namespace
