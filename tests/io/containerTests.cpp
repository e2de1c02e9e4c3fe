#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "ioTestSupport.h"
#include "support/captureLog.h"

namespace fs = std::filesystem;

namespace {

std::string entryName(int i) { return dataContainer.getEntry(i).getName().getText(); }

TEST(wContainer, GenerateLoadAndExtractReproduceEveryFile)
{
    ProgramFolder folder;
    std::string jpegA(3000, 'a'), jpegB = "bbbb", script = "0 1 end ( )\n";
    jpegA[17] = 0;
    folder.write("Textures/a.jpg", jpegA);
    folder.write("Textures/b.jpg", jpegB);
    folder.write("misc/s.txt", script);
    fs::create_directories(folder.path("q"));
    {
        wFile scene(folder.file("q/s.qln"), true);
        scene.write("packed scene", 12);
    }
    std::string sceneOnDisk = folder.read("q/s.qln");

    CaptureLog log;
    dataContainer.setup("show", true);
    for (const char* name : {"Textures\\a.jpg", "Textures\\a.jpg", "Textures\\a.jpg", "misc\\s.txt",
                             "Textures\\b.jpg", "q\\s.qln", "gone.txt"}) {
        wFile f(baseDirectory + name, false);
    }
    dataContainer.generateContainer();
    EXPECT_TRUE(log.contains("wContainerFileEntry::loadFile - file not found"));
    EXPECT_FALSE(log.quit());
    ASSERT_TRUE(fs::exists(folder.path("show.pkd")));
    // Duplicates are removed by moving the last entry into their place.
    ASSERT_EQ(dataContainer.getCount(), 5);
    EXPECT_EQ(entryName(0), "Textures\\a.jpg");
    EXPECT_EQ(entryName(1), "gone.txt");
    EXPECT_EQ(entryName(2), "q\\s.qln");
    EXPECT_EQ(entryName(3), "misc\\s.txt");
    EXPECT_EQ(entryName(4), "Textures\\b.jpg");

    fs::remove_all(folder.path("Textures"));
    fs::remove_all(folder.path("misc"));
    fs::remove_all(folder.path("q"));
    dataContainer = wContainer();
    folder.write("demo.cfg", "useContainer true extractContainer true\n");
    demoConfig.loadIniFile("demo");
    log.clear();
    dataContainer.setup("show", false);
    EXPECT_TRUE(containerInUse);
    EXPECT_FALSE(recordOpenedFiles);
    EXPECT_TRUE(log.contains("Name:[misc\\s.txt] fileSize:12"));
    EXPECT_TRUE(log.contains("Name:[gone.txt] fileSize:0"));
    EXPECT_FALSE(log.quit());
    EXPECT_TRUE(folder.read("Textures/a.jpg") == jpegA);
    EXPECT_EQ(folder.read("Textures/b.jpg"), jpegB);
    EXPECT_EQ(folder.read("misc/s.txt"), script);
    EXPECT_EQ(folder.read("q/s.qln"), sceneOnDisk);
    EXPECT_TRUE(fs::exists(folder.path("gone.txt")));
    EXPECT_EQ(fs::file_size(folder.path("gone.txt")), 0u);
}

TEST(wContainer, UseModeAndMissingOrEmptyContainers)
{
    ProgramFolder folder;
    // useContainer false: the container file is not even looked for.
    {
        CaptureLog log;
        folder.write("demo.cfg", "useContainer false\n");
        demoConfig.loadIniFile("demo");
        dataContainer.setup("show", false);
        EXPECT_FALSE(containerInUse);
        EXPECT_FALSE(log.contains("wContainer::load"));
        EXPECT_FALSE(log.contains("wContainer Debug Output"));
    }
    // A missing container file only logs.
    {
        CaptureLog log;
        folder.write("demo.cfg", "useContainer true\n");
        demoConfig.loadIniFile("demo");
        dataContainer.setup("show", false);
        EXPECT_TRUE(log.contains("wContainer::load - file not found:show"));
        EXPECT_FALSE(log.quit());
    }
    // A count of 0 loads and serves nothing.
    {
        CaptureLog log;
        folder.write("show.pkd", packed(containerRecord({})));
        dataContainer.setup("show", false);
        EXPECT_EQ(dataContainer.getCount(), 0);
        EXPECT_FALSE(fileExists(baseDirectory + "x.txt"));
        EXPECT_FALSE(log.quit());
    }
}

TEST(wContainer, DamagedRecordsKeepTheGoodEntries)
{
    ProgramFolder folder;
    std::string good = containerRecord({{"a.txt", "AAAA"}});
    std::string two = containerRecord({{"a.txt", "AAAA"}, {"b.txt", "BB"}});
    auto withCount = [](std::string record, int32_t count) {
        record.replace(0, 4, reinterpret_cast<const char*>(&count), 4);
        return record;
    };
    std::string hugeSize = two;
    int32_t size = 0x7fffff00;
    hugeSize.replace(hugeSize.size() - 6, 4, reinterpret_cast<const char*>(&size), 4);
    std::string hugeName = two;
    int32_t length = 1 << 30;
    hugeName.replace(good.size(), 4, reinterpret_cast<const char*>(&length), 4);
    std::string negativeSize = two;
    size = -5;
    negativeSize.replace(negativeSize.size() - 6, 4, reinterpret_cast<const char*>(&size), 4);
    struct Case {
        const char* what;
        std::string record;
        int kept;
    } cases[] = {
        {"count above the entries", withCount(good, 1000000), 1},
        {"negative count", withCount(good, -1), 0},
        {"size beyond the data", hugeSize, 1},
        {"negative size", negativeSize, 1},
        {"name beyond the data", hugeName, 1},
        {"cut inside an entry", two.substr(0, two.size() - 1), 1},
        {"only a count", withCount("", 3) + std::string(4, '\0'), 0},
    };
    for (const Case& c : cases) {
        dataContainer = wContainer();
        CaptureLog log;
        loadContainerRecord(c.record);
        EXPECT_TRUE(log.contains("wContainer::import - bad ")) << c.what;
        EXPECT_TRUE(log.quit()) << c.what;
        ASSERT_EQ(dataContainer.getCount(), c.kept) << c.what;
        if (c.kept) {
            EXPECT_EQ(entryName(0), "a.txt");
            EXPECT_EQ(dataContainer.getEntry(0).getSize(), 4);
        }
    }
    // The same through the packed container file.
    dataContainer = wContainer();
    folder.write("show.pkd", packed(withCount(good, 1000000)));
    folder.write("demo.cfg", "useContainer true\n");
    demoConfig.loadIniFile("demo");
    CaptureLog log;
    dataContainer.setup("show", false);
    EXPECT_TRUE(log.contains("wContainer::import - bad entry:1"));
    EXPECT_EQ(dataContainer.getCount(), 1);
}

// Names that leave the program folder are refused, and so are names that name no file (the
// folder itself, or a folder in it): nothing is made or removed for them, not even a part file
// or a folder, and the good entries are still written.
TEST(wContainer, ExtractionRefusesNamesThatLeaveTheProgramFolderOrNameNoFile)
{
    ProgramFolder folder;
    // The program folder is one level down, so that anything written beside it shows.
    fs::create_directories(folder.path("base"));
    baseDirectory = String((folder.root / "base/").c_str());
    // Files whose names a part file of the folder names would take.
    folder.write("base/.part", "kept");
    folder.write("base/..part", "kept too");
    std::string outside = (folder.root / "escaped").string();
    std::string hostile[] = {
        "..\\escaped", "../escaped", "a/../../escaped", "a\\..\\..\\escaped", outside, "\\escaped", "C:\\escaped",
        std::string("ok\0/../../escaped", 17),
    };
    std::string noFile[] = {"", ".", "dir/", "dir\\", "made/.", "./", "made\\sub\\"};
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string& name : hostile) entries.push_back({name, "bad"});
    for (const std::string& name : noFile) entries.push_back({name, "no file"});
    entries.push_back({"Textures\\sub\\good.jpg", "good"});
    entries.push_back({"..ok.txt", "dots"});
    loadContainerRecord(containerRecord(entries));

    CaptureLog log;
    dataContainer.extractContainer();
    EXPECT_EQ(log.count("wContainer::extractContainer - refused path:"), int(std::size(hostile)));
    for (const std::string& name : noFile)
        EXPECT_EQ(log.count("wContainer::extractContainer - couldn't create file:" + name + ": names no file"), 1)
            << "[" << name << "]\n" << log.joined();
    EXPECT_TRUE(log.quit());
    // Only the program folder was written to, and the good entries still were.
    int beside = 0;
    for (const auto& e : fs::directory_iterator(folder.root)) beside += e.path().filename() != "base";
    EXPECT_EQ(beside, 0);
    EXPECT_FALSE(fs::exists("/escaped"));
    EXPECT_EQ(folder.read("base/Textures/sub/good.jpg"), "good");
    EXPECT_EQ(folder.read("base/..ok.txt"), "dots");
    EXPECT_EQ(folder.read("base/.part"), "kept");
    EXPECT_EQ(folder.read("base/..part"), "kept too");
    std::vector<std::string> inside;
    for (const auto& e : fs::directory_iterator(folder.path("base"))) inside.push_back(e.path().filename().string());
    std::sort(inside.begin(), inside.end());
    EXPECT_EQ(inside, (std::vector<std::string>{"..ok.txt", "..part", ".part", "Textures"}));
}

// An entry's part file lies in its file's folder, so that it takes the file's name at once.
// Where "<name>.part" would not fit in a folder entry, or is the name of another entry's file,
// the part file has a shorter name that no entry's file can have: every name that fits a folder
// entry is written, and no entry's file goes with another entry's part file.
TEST(wContainer, ExtractionWritesEveryNameThatFitsAndLosesNoEntrysFile)
{
    ProgramFolder folder;
    const std::string cut(NAME_MAX - 4, 'c');
    const std::string tooLong(NAME_MAX + 1, 't');
    const std::vector<std::pair<std::string, std::string>> entries = {
        // The name that the next entry's name cut short for ".part" would give, written first.
        {std::string(NAME_MAX - 5, 'c') + ".part", "beside"},
        {cut, "cut"},
        {"dir/" + std::string(NAME_MAX, 'l'), "longest"},
        {std::string(NAME_MAX - 5, 'f'), "fits with .part"},
        {"x.part", "an entry's own file"},
        {"x", "x"},
        {tooLong, "too long"},
    };
    loadContainerRecord(containerRecord(entries));

    CaptureLog log;
    dataContainer.extractContainer();
    // The one name longer than a folder entry is the one report, which names its part file.
    EXPECT_EQ(log.count("wContainer::extractContainer - couldn't create file:" + folder.path(tooLong) +
                        ".part: File name too long"),
              1)
        << log.joined();
    EXPECT_EQ(log.count("wContainer::extractContainer"), 1) << log.joined();
    std::vector<std::string> written;
    for (const auto& [name, bytes] : entries) {
        if (name == tooLong) continue;
        EXPECT_EQ(folder.read(name), bytes) << name.size() << " bytes: " << name.substr(0, 12);
        written.push_back(name);
    }
    // Nothing else is left, no part file either.
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(folder.root))
        if (!e.is_directory()) found.push_back(fs::relative(e.path(), folder.root).string());
    std::sort(found.begin(), found.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(found, written);
}

// A folder of an entry's name that cannot be made is what keeps its entries from being written:
// it is named once with the system's reason (here a file stands in its place), the entries below
// it are not tried, and the others are written.
TEST(wContainer, AFolderThatCannotBeMadeIsNamedOnceForItsEntries)
{
    ProgramFolder folder;
    folder.write("taken", "a file");
    loadContainerRecord(containerRecord({{"taken/a.txt", "a"},
                                         {"taken\\deeper\\b.txt", "b"},
                                         {"made/c.txt", "c"},
                                         {"taken/d.txt", "d"}}));
    CaptureLog log;
    dataContainer.extractContainer();
    EXPECT_EQ(log.count("wContainer::extractContainer - couldn't create folder:" + folder.path("taken") +
                        ": File exists"),
              1)
        << log.joined();
    EXPECT_EQ(log.count("wContainer::extractContainer"), 1) << log.joined();
    EXPECT_TRUE(log.quit());
    EXPECT_EQ(folder.read("taken"), "a file");
    EXPECT_EQ(folder.read("made/c.txt"), "c");
}

// A container whose file cannot be made is reported once, and nothing is written to it.
TEST(wContainer, AContainerThatCannotBeMadeIsOneReport)
{
    ProgramFolder folder;
    folder.write("a.txt", "aaaa");
    // A folder in the place of the container's temporary file.
    fs::create_directories(folder.path("show.pkd.tmp"));
    CaptureLog log;
    dataContainer.setup("show", true);
    {
        wFile read(baseDirectory + "a.txt", false);
    }
    dataContainer.generateContainer();
    EXPECT_EQ(log.count("wFile::open - couldn't create:" + folder.path("show.pkd.tmp") + ": Is a directory"), 1)
        << log.joined();
    EXPECT_EQ(log.count("wFile::"), 1) << log.joined();
    EXPECT_TRUE(log.quit());
    EXPECT_FALSE(fs::exists(folder.path("show.pkd")));
}

TEST(wContainer, FindComparesSeparatorsAlikeAndFallsBackToCase)
{
    ProgramFolder folder;
    loadContainerRecord(containerRecord({{"data\\Textures\\Wall.jpg", "w"}, {"/abs/x.txt", "x"}}));
    dataContainer.addFile(baseDirectory + "recorded.txt");
    const wContainerFileEntry* wall = &dataContainer.getEntry(0);
    EXPECT_EQ(dataContainer.find(baseDirectory + "data\\Textures\\Wall.jpg"), wall);
    EXPECT_EQ(dataContainer.find(baseDirectory + "data/Textures/Wall.jpg"), wall);
    EXPECT_EQ(dataContainer.find(baseDirectory + "DATA/textures/wall.JPG"), wall);
    EXPECT_EQ(dataContainer.find("data/Textures/Wall.jpg"), wall);
    // A path outside the program folder is compared whole.
    EXPECT_EQ(dataContainer.find("/abs/x.txt"), &dataContainer.getEntry(1));
    EXPECT_EQ(dataContainer.find(baseDirectory + "abs/x.txt"), nullptr);
    // A recorded entry without data serves nothing.
    EXPECT_EQ(dataContainer.find(baseDirectory + "recorded.txt"), nullptr);
    EXPECT_EQ(dataContainer.find(baseDirectory + "data/Textures/Wall.jpgx"), nullptr);
}

} // namespace
