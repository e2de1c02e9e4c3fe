/*
 * Checks how paths written with either separator and in any ASCII case are matched to what is
 * really on disk, and how the program's folder and command line are derived. The path tests build
 * a small tree in a temporary folder, ask for it under altered spellings and compare the resolved
 * text. Two tests change state of the whole process, the working directory and an environment
 * variable, and set it back at their end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/process/hostCommandLine.h"
#include "host/process/hostPaths.h"

namespace fs = std::filesystem;

namespace {

// Owns a fresh temporary directory for one test and deletes it with its contents on destruction,
// so each test sees only the files it made itself.
struct Folder {
    fs::path root;
    Folder()
    {
        // mkdtemp writes the generated name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/hostpathsXXXXXX";
        root = mkdtemp(pattern);
    }
    ~Folder() { fs::remove_all(root); }
    void touch(const std::string& relative) const
    {
        // An ofstream creates a file but not its parent folders, so these have to exist first.
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << relative;
    }
    std::string at(const std::string& relative) const { return (root / relative).string(); }
};

std::string os(const std::string& path, bool forWriting = false)
{
    return hostPath(String(path.c_str()), forWriting).getText();
}

TEST(hostPath, ResolvesSeparatorsAndCase)
{
    Folder f;
    f.touch("Data/Misc/FONT1.rlc");
    f.touch("Data/Textures/cube_LF.jpg");
    f.touch("Twice/Ab.txt");
    f.touch("Twice/aB.txt");
    // The literal is split because a \x escape takes every hex digit that follows: unsplit, the C
    // of CRAN would become part of \x89.
    f.touch("Data/Misc/\xC3\x89" "CRAN.txt");
    std::string base = f.root.string();
    struct Case {
        std::string asked;
        std::string expected;
    } cases[] = {
        {base + "/Data/Misc/FONT1.rlc", base + "/Data/Misc/FONT1.rlc"},
        {base + "\\Data\\Misc\\FONT1.rlc", base + "/Data/Misc/FONT1.rlc"},
        {base + "/data/misc/font1.RLC", base + "/Data/Misc/FONT1.rlc"},
        {base + "/DATA\\textures/CUBE_lf.jpg", base + "/Data/Textures/cube_LF.jpg"},
        // Several candidates: the first in byte order.
        {base + "/twice/ab.txt", base + "/Twice/Ab.txt"},
        // Only ASCII letters are found whatever their case: "É" is not "é".
        {base + "/data/misc/\xC3\x89" "cran.TXT", base + "/Data/Misc/\xC3\x89" "CRAN.txt"},
        {base + "/data/misc/\xC3\xA9" "cran.txt", base + "/Data/Misc/\xC3\xA9" "cran.txt"},
        // Nothing to find: the rest stays as given.
        {base + "/data/Nope/x.jpg", base + "/Data/Nope/x.jpg"},
        {base + "/data/misc/", base + "/Data/Misc/"},
        {"C:\\show\\x.jpg", "C:/show/x.jpg"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(os(c.asked), c.expected) << c.asked;

    // Relative paths resolve from the working directory.
    fs::path previous = fs::current_path();
    // The working directory has to be put back before f is destroyed, as its destructor removes
    // this folder. The checks in between are EXPECTs, which do not leave the test early and skip
    // that.
    fs::current_path(f.root);
    EXPECT_EQ(os("data\\misc\\font1.rlc"), "Data/Misc/FONT1.rlc");
    EXPECT_TRUE(hostFileExists("data/MISC/font1.rlc"));
    // The path resolves to Data/Misc, but a folder does not count as an existing file.
    EXPECT_FALSE(hostFileExists("data/misc"));
    fs::current_path(previous);
}

TEST(hostPath, WritingKeepsTheLastComponent)
{
    Folder f;
    f.touch("Out/Old.txt");
    std::string base = f.root.string();
    // For writing, the folders are still matched to those on disk (out becomes Out), while the
    // last component stays as asked, since it names the file to be created.
    EXPECT_EQ(os(base + "/out/NEW.txt", true), base + "/Out/NEW.txt");
    // An existing file of another case is still written under the new spelling.
    EXPECT_EQ(os(base + "/out/old.txt", true), base + "/Out/old.txt");
    EXPECT_EQ(os(base + "/out/old.txt", false), base + "/Out/Old.txt");
    EXPECT_TRUE(hostMakeFolder(String((base + "/out\\Sub").c_str())));
    EXPECT_TRUE(fs::is_directory(base + "/Out/Sub"));
    // Making a folder that already exists succeeds; a file of that name in its place makes it
    // fail.
    EXPECT_TRUE(hostMakeFolder(String((base + "/Out/Sub").c_str())));
    EXPECT_FALSE(hostMakeFolder(String((base + "/Out/Old.txt").c_str())));
}

TEST(hostPath, AbsolutePaths)
{
    // A leading separator of either kind, or a single letter followed by a colon, makes a path
    // absolute. In "ab:c" two letters precede the colon, so it is relative.
    for (const char* p : {"/etc", "\\x", "C:\\show", "d:"}) EXPECT_TRUE(hostIsAbsolutePath(p)) << p;
    for (const char* p : {"", "data/x", "x", ".\\x", "ab:c"}) EXPECT_FALSE(hostIsAbsolutePath(p)) << p;
}

TEST(programFolder, DropsOnlyATrailingDebugOrReleaseFolder)
{
    struct Case {
        const char* program;
        const char* folder;
    } cases[] = {
        {"C:\\show\\Release\\run.exe", "C:\\show\\"},
        {"C:\\show\\run.exe", "C:\\show\\"},
        {"C:\\MyDebug\\show\\run.exe", "C:\\MyDebug\\show\\"},
        {"/opt/show/Debug/show", "/opt/show/"},
        {"/opt/show/MyDebug/show", "/opt/show/MyDebug/"},
        {"/opt/Release/show/show", "/opt/Release/show/"},
        {"/opt/ReleaseX/show", "/opt/ReleaseX/"},
        {"Release/show", ""},
        {"show", ""},
    };
    // The file name goes first, then a last folder named exactly Debug or Release:
    // C:\show\Release\run.exe gives C:\show\, while MyDebug and ReleaseX stay. The trailing
    // separator is kept, and a bare program name gives an empty folder.
    for (const Case& c : cases) EXPECT_EQ(std::string(programFolderOf(c.program).getText()), c.folder) << c.program;

    // The variable overrides the folder derived from the executable, so it must be unset for the
    // derived one to be seen.
    unsetenv("SHOW_PROGRAM_DIR");
    std::string self = hostProgramPath().getText();
    EXPECT_EQ(self, fs::canonical("/proc/self/exe").string());
    EXPECT_EQ(std::string(hostProgramFolder().getText()), std::string(programFolderOf(self.c_str()).getText()));
    // A value without a trailing separator gets one; the value below that already has one is not
    // given a second.
    setenv("SHOW_PROGRAM_DIR", "/tmp/some/where", 1);
    EXPECT_EQ(std::string(hostProgramFolder().getText()), "/tmp/some/where/");
    setenv("SHOW_PROGRAM_DIR", "/tmp/x/", 1);
    EXPECT_EQ(std::string(hostProgramFolder().getText()), "/tmp/x/");
    unsetenv("SHOW_PROGRAM_DIR");
}

TEST(joinCommandLine, ArgumentsJoinedWithSingleBlanks)
{
    const char* none[] = {"show"};
    const char* some[] = {"show", "scene file.wrl", "\"x\"", ""};
    EXPECT_STREQ(joinCommandLine(1, none).getText(), "");
    // The program name is skipped and no quotes are added, so the blank inside "scene file.wrl"
    // looks like the ones between arguments. The empty last argument still gets its blank, which
    // leaves one at the end.
    EXPECT_STREQ(joinCommandLine(4, some).getText(), "scene file.wrl \"x\" ");
}

} // namespace
