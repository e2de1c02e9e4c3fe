/*
 * Checks that the data files of the sample show satisfy what their readers depend on, from
 * configurations and recordings to soundtracks, scripts and scene texts. Small helpers turn a file
 * into a list by way of the program's own reading classes, and the tests walk these lists and
 * compare them with tables of expected values. The suite names are aliases of one fixture, so they
 * differ in the test report but share its set-up. A file is reached either by its path relative to
 * the sample folder or through makeDataPath, and the latter is used here after
 * useSampleShowAsProgramFolder. Some checks tie files together, so a longer script may need longer
 * music, and a new character in a text needs an entry in a font table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/wFile.h"
#include "host/audio/Mp3Stream.h"
#include "io/IniFile.h"
#include "io/Tokenizer.h"
#include "io/dataPath.h"
#include "platform/Midi.h"
#include "platform/MidiEvent.h"
#include "platform/Timer.h"
#include "sampleTestSupport.h"

namespace {

using SampleConfigurations = SampleShowReads;
using SampleRecordings = SampleShowReads;
using SampleSound = SampleShowReads;
using SampleScripts = SampleShowReads;

// The 54 keys the program reads, in the order of the common block, with their types.
const std::pair<const char*, int> configKeys[] = {
    {"mode", IniEntry::Number}, {"revision", IniEntry::Number}, {"fastStart", IniEntry::Bool},
    {"fullScreen", IniEntry::Bool}, {"screenWidth", IniEntry::Number}, {"screenHeight", IniEntry::Number},
    {"antialias", IniEntry::Number}, {"softwareVertex", IniEntry::Bool}, {"16BitTarget", IniEntry::Bool},
    {"16BitTextures", IniEntry::Bool}, {"isGlow", IniEntry::Bool}, {"isStencil", IniEntry::Bool},
    {"isGerman", IniEntry::Bool}, {"musicOn", IniEntry::Bool}, {"createMidi", IniEntry::Bool},
    {"saveDemo", IniEntry::Bool}, {"midiInputPort", IniEntry::Text}, {"waitForSyncSignal", IniEntry::Bool},
    {"demoFileName", IniEntry::Text}, {"musicFileName", IniEntry::Text}, {"renderOut", IniEntry::Bool},
    {"frameRate", IniEntry::Number}, {"renderOutX", IniEntry::Number}, {"renderOutY", IniEntry::Number},
    {"jpegQuality", IniEntry::Number}, {"jpegPrefix", IniEntry::Text}, {"noRender", IniEntry::Bool},
    {"fileCount", IniEntry::Number}, {"stencilShadows", IniEntry::Bool}, {"stencilSelfShadow", IniEntry::Bool},
    {"stencilDirectional", IniEntry::Bool}, {"objectPath", IniEntry::Text}, {"vrmlPath", IniEntry::Text},
    {"texturePath", IniEntry::Text}, {"musicPath", IniEntry::Text}, {"demoPath", IniEntry::Text},
    {"miscPath", IniEntry::Text}, {"containerFileName", IniEntry::Text}, {"generateContainer", IniEntry::Bool},
    {"useContainer", IniEntry::Bool}, {"extractContainer", IniEntry::Bool}, {"vrmlEveryTime", IniEntry::Bool},
    {"generateQLN", IniEntry::Bool}, {"ConvQLNWithShadowInformation", IniEntry::Bool}, {"checkQLN", IniEntry::Bool},
    {"loadedObject", IniEntry::Text}, {"skyBoxFileName", IniEntry::Text}, {"ObjectBright", IniEntry::Number},
    {"RGBDirLights", IniEntry::Bool}, {"useFirstFileCam", IniEntry::Bool}, {"mouseScaleX", IniEntry::Number},
    {"mouseScaleY", IniEntry::Number}, {"mouseScaleZ", IniEntry::Number}, {"waitForFader", IniEntry::Bool},
};

// Clears config before parsing, so an object used before starts without its old entries. The text
// stays in scope until parse has returned.
void readConfig(const std::string& relative, IniFile& config)
{
    std::string text = readSampleFile(relative);
    Tokenizer tokens;
    tokens.setText(text.data(), int(text.size()));
    config.clear();
    config.parse(tokens);
}

// Linear search that gives the first entry of that name, or null when there is none, so callers
// test the result before using it. The pointer leads into config and must not be used after config
// is cleared or gone.
const IniEntry* entry(const IniFile& config, const char* key)
{
    for (int i = 0; i < config.getCount(); ++i)
        if (config.getEntry(i).name == key) return &config.getEntry(i);
    return nullptr;
}

// Every configuration holds the 54 keys once each, in order and of their types; what a run
// needs follows from its values: the recording exists whenever live input is off, render-out
// has its size and rate, folders end with "/".
TEST_F(SampleConfigurations, everyVariantIsCompleteAndConsistent)
{
    std::vector<std::string> files = {"demo.cfg"};
    // A directory iterator gives its entries in no fixed order, which is why each check below
    // prints the file name.
    for (const auto& e : std::filesystem::directory_iterator(samplePath("configs"))) files.push_back("configs/" + e.path().filename().string());
    // demo.cfg and 19 entries of configs. The iterator counts whatever lies in that folder, so
    // adding a variant, or any other file, means changing this number.
    EXPECT_EQ(files.size(), 20u);
    for (const std::string& file : files) {
        IniFile config;
        readConfig(file, config);
        // Declared outside the loop because the check after it goes on from here: behind the 54
        // keys index is 54, and entries from there on must be nameless. A 55th entry with a name
        // fails.
        int index = 0;
        for (const auto& [key, type] : configKeys) {
            // blanks after the last pair add one nameless entry; everything before is the block
            ASSERT_LT(index, config.getCount()) << file;
            EXPECT_EQ(config.getEntry(index).name, key) << file;
            EXPECT_EQ(config.getEntry(index).type, type) << file << ": " << key;
            ++index;
        }
        for (; index < config.getCount(); ++index) {
            EXPECT_TRUE(config.getEntry(index).name.isEmpty()) << file;
        }
        if (!config.getBool("createMidi")) {
            // The key holds a bare name, so "liveshow" is looked up as data/demo/liveshow.dmo.
            // With createMidi on, the name may point to a recording that does not exist.
            String demo = config.getString("demoFileName");
            EXPECT_TRUE(sampleFileExists("data/demo/" + std::string(demo.getText()) + ".dmo")) << file;
        }
        // While renderOut is off, size and rate are not looked at and may be zero.
        if (config.getBool("renderOut")) {
            EXPECT_GT(config.getInt("renderOutX"), 0) << file;
            EXPECT_GT(config.getInt("renderOutY"), 0) << file;
            EXPECT_GT(config.getInt("frameRate"), 0) << file;
        }
        EXPECT_GT(config.getInt("fileCount"), 0) << file;
        for (const char* folder : {"objectPath", "vrmlPath", "texturePath", "musicPath", "demoPath", "miscPath"}) {
            String value = config.getString(folder);
            // Has to be an ASSERT: the next line reads the character at length - 1, which for an
            // empty value would be index -1.
            ASSERT_GT(value.getLength(), 0) << file;
            EXPECT_EQ(value[value.getLength() - 1], '/') << file << ": " << folder;
            EXPECT_TRUE(std::filesystem::is_directory(samplePath(value.getText()))) << file << ": " << folder;
        }
        // Scene and sky are bare names too, without folder or extension: "viewerbones" stands for
        // data/vrml/viewerbones.wrl.
        String scene = config.getString("loadedObject");
        EXPECT_TRUE(sampleFileExists("data/vrml/" + std::string(scene.getText()) + ".wrl")) << file;
        String sky = config.getString("skyBoxFileName");
        EXPECT_TRUE(sampleFileExists("data/textures/" + std::string(sky.getText()) + ".jpg")) << file;
    }
}

// Pins one telling key per listed file, so that a variant which silently became a copy of another
// is noticed. Values are compared as text, which lets one table hold numbers, flags and strings.
TEST_F(SampleConfigurations, variantsChangeTheirKeys)
{
    struct Case {
        const char* file;
        const char* key;
        std::string value; // as the getter gives it
    };
    const Case cases[] = {
        {"demo.cfg", "mode", "8"},
        {"configs/mode8-short.cfg", "miscPath", "data/misc-short/"},
        {"configs/mode8-german.cfg", "isGerman", "true"},
        {"configs/mode8-author.cfg", "revision", "2"},
        {"configs/mode2-viewer.cfg", "RGBDirLights", "true"},
        {"configs/mode2-bones.cfg", "loadedObject", "viewerbones"},
        {"configs/mode4-shadows.cfg", "isStencil", "true"},
        {"configs/mode6-scene.cfg", "loadedObject", "sceneviewer"},
        {"configs/mode7-cloth.cfg", "mode", "7"},
        {"configs/mode1-replay.cfg", "demoFileName", "liveshow"},
        {"configs/mode1-live.cfg", "createMidi", "true"},
        {"configs/container-use.cfg", "useContainer", "true"},
        {"configs/qln-convert.cfg", "ConvQLNWithShadowInformation", "true"},
    };
    for (const Case& c : cases) {
        IniFile config;
        readConfig(c.file, config);
        const IniEntry* e = entry(config, c.key);
        ASSERT_NE(e, nullptr) << c.file;
        // The entry's own type picks the text form. A number is cut to its whole part, so 8
        // becomes "8" and a fraction would not show in the comparison.
        std::string value = e->type == IniEntry::Bool ? (e->flag ? "true" : "false")
                          : e->type == IniEntry::Text ? e->text.getText()
                                                      : std::to_string(int(e->number));
        EXPECT_EQ(value, c.value) << c.file << ": " << c.key;
    }
}

// The demo.cfg of the sample show is read by the program's own start-up path.
TEST_F(SampleConfigurations, demoConfigLoadsAsTheProgramsConfiguration)
{
    // Has to come first: demoConfig and makeDataPath are used below without being told a folder.
    useSampleShowAsProgramFolder();
    EXPECT_EQ(demoConfig.getInt("mode"), 8);
    EXPECT_EQ(demoConfig.getString("texturePath"), "data/textures/");
    String path;
    EXPECT_TRUE(makeDataPath(path, "FONT1", "rlc", "misc"));
    EXPECT_TRUE(makeDataPath(path, "soundtrack", "mp3", "music"));
    EXPECT_TRUE(makeDataPath(path, "empty", "dmo", "demo"));
}

// Gives the events of one recording, named without folder or extension. The path check is an
// EXPECT because gtest's ASSERT returns without a value and does not compile in a function that
// returns one.
MidiEventList readRecording(const char* name)
{
    useSampleShowAsProgramFolder();
    String path;
    EXPECT_TRUE(makeDataPath(path, name, "dmo", "demo"));
    wFile file(path, false);
    MidiEventList events;
    events.import(file);
    file.close();
    return events;
}

TEST_F(SampleRecordings, recordingsUnpackIntoSortedEvents)
{
    useSampleShowAsProgramFolder();
    String path;
    ASSERT_TRUE(makeDataPath(path, "empty", "dmo", "demo"));
    wFile empty(path, false);
    // A recording without events is nothing but its 32-bit event count, hence four bytes.
    EXPECT_EQ(empty.size(true), 4);
    // Starts at -1 so that a read which delivers nothing cannot pass for a count of zero.
    int32_t count = -1;
    empty.read(&count, 4);
    EXPECT_EQ(count, 0);
    empty.close();

    struct Case {
        const char* name;
        // Bounds in seconds for the time of the last event, not for the length of any music.
        float minimumLength, maximumLength;
    };
    for (const Case& c : {Case{"liveshow", 110, 120}, Case{"liveshort", 7, 10}}) {
        MidiEventList events = readRecording(c.name);
        // Also makes sure that the list is not empty, since the last event is fetched by
        // getCount() - 1 below.
        ASSERT_GT(events.getCount(), 10) << c.name;
        for (int i = 0; i < events.getCount(); ++i) {
            const MidiEvent& e = events.get(i);
            EXPECT_TRUE(e.type == MidiEvent::Controller || e.type == MidiEvent::Note) << c.name;
            EXPECT_TRUE(e.value >= 0 && e.value <= 127) << c.name;
            if (i > 0) {
                // Equal times are allowed, as several events may fall on the same moment.
                EXPECT_GE(e.time, events.get(i - 1).time) << c.name << " event " << i;
            }
            // PartSTD4 (slot 5, key 53) arms the end screen: it is pressed only at the end.
            if (e.type == MidiEvent::Note && e.number == 53 && e.value > 0) {
                // The press may come at most three seconds before the minimum length: from 107 s
                // on in liveshow, from 4 s on in liveshort. Releases (value 0) are not restricted.
                EXPECT_GE(e.time, c.minimumLength - 3) << c.name;
            }
        }
        float last = events.get(events.getCount() - 1).time;
        EXPECT_GE(last, c.minimumLength) << c.name;
        EXPECT_LE(last, c.maximumLength) << c.name;
    }
}

// The greetings of the live show: shown while slot 23 (key 71) is held, a page step on each
// press of slot 24 (key 72). A page's names arrive five times their size and need 255 / 240 s
// to shrink into place; every page, the first included, stays that long and a second more for
// reading before the next step. The steps end on the last page, the blank one, which stays
// until the names before it have scattered (140 / 240 s).
TEST_F(SampleRecordings, everyGreetingsPageSettlesAndStaysToBeRead)
{
    MidiEventList events = readRecording("liveshow");
    // Negative means not seen yet. The loop below uses these as its state: before the hold, during
    // it, after it.
    double shown = -1, released = -1;
    std::vector<double> steps;
    for (int i = 0; i < events.getCount(); ++i) {
        const MidiEvent& e = events.get(i);
        if (e.type != MidiEvent::Note) continue;
        // The first press of key 71 opens the window, and the first release after it closes it.
        // Later presses and releases of that key change nothing, and steps outside the window are
        // not counted.
        if (e.number == 71 && e.value > 0 && shown < 0) shown = e.time;
        if (e.number == 71 && e.value == 0 && shown >= 0 && released < 0) released = e.time;
        if (e.number == 72 && e.value > 0 && shown >= 0 && released < 0) steps.push_back(e.time);
    }
    ASSERT_GE(shown, 0);
    ASSERT_GT(released, shown);
    EXPECT_EQ(steps.size(), 11u) << "pages 1 to 11 after page 0";
    // 255 / 240 is 1.0625 s, so with the reading time each page needs at least 2.0625 s, and the
    // eleven steps together at least 22.6875 s from the first press.
    const double settle = 255.0 / 240.0, reading = 1.0;
    // The first page has no step of its own and is timed from the moment the greetings appear.
    double pageStart = shown;
    for (double step : steps) {
        EXPECT_GE(step - pageStart, settle + reading) << "the page shown at " << pageStart << " s";
        pageStart = step;
    }
    // pageStart is now the time of the last step, so this is the time the blank page stays: at
    // least about 0.58 s.
    EXPECT_GE(released - pageStart, 140.0 / 240.0);
}

// The flash (controller 12, swept over PartSTD2 from 10 s) adds its amount as white over the
// whole picture: it peaks at 12 s, where the live-show run probes it, and at about a third of
// the controller's range, so that the picture brightens without burning white.
TEST_F(SampleRecordings, theLiveShowFlashPeaksBelowWhite)
{
    MidiEventList events = readRecording("liveshow");
    float peak = 0, peakTime = -1;
    for (int i = 0; i < events.getCount(); ++i) {
        const MidiEvent& e = events.get(i);
        // The strict comparison keeps the first event that reaches the highest value, so a peak
        // that is held is timed at its beginning. Without any event of controller 12, peakTime
        // stays -1 and the next check fails.
        if (e.type == MidiEvent::Controller && e.number == 12 && e.value > peak) peak = e.value, peakTime = e.time;
    }
    EXPECT_NEAR(peakTime, 12.0, 0.05);
    // Recorded values go up to 127, so 32 to 64 is roughly a quarter to a half of the range.
    EXPECT_GE(peak, 32) << "a flash that shows";
    EXPECT_LE(peak, 64) << "a flash that leaves the picture below white";
}

// The short performance replayed through the program's playback port: keys and controllers
// take their values at the recorded times.
TEST_F(SampleRecordings, shortPerformanceReplays)
{
    useSampleShowAsProgramFolder();
    Midi midi;
    midi.setDemoFile("liveshort");
    midi.loadDemo();
    ASSERT_NE(midi.getPort(0), nullptr);
    struct Moment {
        double time;
        int slot, key;
        int controller;
        float value;
    };
    // Time, slot, key value, controller, controller value. Slot 14, for example, reads 100 at 5.5
    // s and 0 again at 6.5 s, which checks a press and its release.
    const Moment moments[] = {
        {0.1, 0, 100, 13, 0.0f}, {2.0, 0, 0, 13, 1.0f}, {4.1, 9, 100, 13, 0.0f}, {5.5, 14, 100, 13, 0.0f},
        {6.5, 14, 0, 13, 0.0f}, {7.5, 5, 100, 13, 0.0f}, {9.0, 5, 0, 13, 0.0f},
    };
    for (const Moment& m : moments) {
        // The time is set before update, so each moment is replayed at an exact time instead of
        // depending on how fast the test runs.
        Timer::setFixedTime(m.time);
        midi.getPort(0)->update(false, false);
        EXPECT_EQ(midi.getKey(m.slot), m.key) << "at " << m.time;
        EXPECT_NEAR(midi.getController(m.controller), m.value, 0.01) << "at " << m.time;
    }
}

TEST_F(SampleSound, soundtracksDecodeWithTheirLengths)
{
    struct Case {
        const char* file;
        unsigned minimumMs, maximumMs;
    };
    for (const Case& c : {Case{"data/music/soundtrack.mp3", 70000, 70300}, Case{"data/music/tone1s.mp3", 1000, 1100}}) {
        // Declared before stream and therefore destroyed after it, so the bytes are there for as
        // long as the stream is.
        std::string bytes = readSampleFile(c.file);
        Mp3Stream stream;
        ASSERT_TRUE(stream.open(bytes.data(), (long long)bytes.size(), false)) << c.file;
        EXPECT_GE(stream.lengthMs(), c.minimumMs) << c.file;
        EXPECT_LE(stream.lengthMs(), c.maximumMs) << c.file;
        stream.play();
        // Two samples per frame for eight buffers' worth of frames. pull below is given the count
        // in frames, half the number of elements in this vector.
        std::vector<int16_t> samples(Mp3Stream::bufferFrames * 2 * 8);
        stream.pull(samples.data(), Mp3Stream::bufferFrames * 8);
        int peak = 0;
        // Widened to int before abs, because the magnitude of -32768 does not fit into 16 bits.
        for (int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
        // The length checks alone would pass for a stream that decodes to silence.
        EXPECT_GT(peak, 2000) << c.file;
        EXPECT_LT(peak, 24000) << c.file << ": louder than about -6 dBFS";
        stream.close();
    }
}

// One command of the action script. Times are in seconds, and parameters holds the tokens between
// the parentheses without the commas.
struct Command {
    double start, duration;
    std::string word;
    std::vector<std::string> parameters;
};

// The action script read by the rules of its reader: start, duration, word, "(", parameters, ")".
std::vector<Command> readActionScript(const std::string& relative, bool& trailingBytes)
{
    std::string text = readSampleFile(relative);
    Tokenizer tokens;
    tokens.setText(text.data(), int(text.size()));
    std::vector<Command> commands;
    int position = 0;
    while (position < tokens.getLength()) {
        Command c;
        c.start = tokens.nextToken(position).getFloat();
        c.duration = tokens.nextToken(position).getFloat();
        c.word = tokens.nextToken(position).getText();
        EXPECT_EQ(tokens.nextToken(position), "(") << relative << ": " << c.word;
        // Bounded by the text length as well as by ")", so a command that is never closed ends
        // with the text instead of looping on.
        while (position < tokens.getLength()) {
            String token = tokens.nextToken(position);
            if (token == ")") break;
            // The tokens "&titlecard", "," and "&titlecard_de" give two parameters.
            if (token != ",") c.parameters.push_back(token.getText());
        }
        commands.push_back(c);
    }
    // The outer loop runs while any byte is left, so blanks behind the last ")" start one more
    // command. Its tokens come back empty, and the empty word gives it away.
    trailingBytes = !commands.empty() && commands.back().word.empty();
    return commands;
}

// Takes each byte of the two tables as a character code and joins them into one set, so a
// character found in either font counts as available. Reading as unsigned char keeps codes above
// 127 positive, which the lookup in the script test relies on.
std::set<int> fontCodes()
{
    std::set<int> codes;
    for (const char* table : {"data/misc/FONT1.rlc", "data/misc/FONT2.rlc"})
        for (unsigned char c : readSampleFile(table)) codes.insert(c);
    return codes;
}

// Commands ascend in start time and end with end(); every command word the show player knows
// occurs; texts use only characters of the fonts; the German script is the English one with
// its translation line and German texts; the music outlasts the script.
TEST_F(SampleScripts, actionScriptsFollowTheirRules)
{
    // A list of words that must occur, not of words that are allowed: a command missing here, such
    // as "deutsch", is no failure. It is checked against data/misc/remix.eng alone, so that script
    // has to use each of them.
    const std::set<std::string> words = {
        "loadScene", "loadImages", "updateScene", "setMatrixFromSceneCamera", "setMatrixFromScene",
        "setEffectCamera", "enableEffect", "animateFov", "ISetEnabled", "IAnimateTransparency", "IAnimatePosition",
        "IAnimateSize", "ISetCurTechnique", "drawText", "enableFog", "animateFogColor", "animateFogNearFar",
        "displayScene", "setCamera", "setDisplayMatrix", "setTimeScale", "setStartTime", "disableFogForScene",
        "animateCameraFov", "animateLightIntensity", "reloadTexture", "setMatrixIdentity", "setAddMatrix",
        "disableMatrixElement", "setMatrixZero", "setNearFar", "enableObjectBlender", "ISetInFront", "ISetImageNr",
        "animateScreenMultiply", "animateOverBlend", "animateOverBlendColor", "setMode2", "setWaterColor",
        "setLookAtPoint", "animateMaxDistance", "animateScale", "setEffectTime", "setEffectObjectTransform",
        "enableGlow", "animateGlow", "animateZoomRot", "animateBias", "clearOldScreen", "animateSphereFadeIn",
        "faderTo", "setKey", "end"};
    const std::set<int> codes = fontCodes();
    std::map<std::string, std::vector<Command>> read;
    for (const char* file : {"data/misc/remix.eng", "data/misc/remix.ger", "data/misc-short/remix.eng", "data/misc-short/remix.ger"}) {
        bool trailing = false;
        std::vector<Command> commands = readActionScript(file, trailing);
        EXPECT_FALSE(trailing) << file << ": bytes after the last command read as one more command";
        ASSERT_FALSE(commands.empty()) << file;
        bool sawEffect23 = false;
        for (size_t i = 0; i < commands.size(); ++i) {
            const Command& c = commands[i];
            if (i > 0) {
                EXPECT_GE(c.start, commands[i - 1].start) << file << ": " << c.word;
            }
            // Effect 23 has to be enabled somewhere in each of the four scripts, the short ones
            // included.
            sawEffect23 = sawEffect23 || (c.word == "enableEffect" && c.parameters[0] == "23");
            if (c.word == "setEffectTime" || c.word == "reloadTexture") {
                EXPECT_EQ(c.duration, 0) << file;
            }
            if (c.word == "animateOverBlend") {
                EXPECT_EQ(c.parameters[0], "0") << file;
            }
            // The check leaves out the first character of the text, and also byte 167 and '_'
            // wherever they stand. What remains must be in the fonts, compared as unsigned bytes
            // like the set itself.
            if (c.word == "drawText")
                for (unsigned char ch : c.parameters[0].substr(1))
                    if (ch != 167 && ch != '_') {
                        EXPECT_TRUE(codes.count(ch)) << file << ": byte " << int(ch);
                    }
        }
        EXPECT_TRUE(sawEffect23) << file;
        EXPECT_EQ(commands.back().word, "end") << file;
        EXPECT_EQ(commands.back().duration, 0) << file;
        read[file] = commands;
    }
    std::set<std::string> used;
    for (const Command& c : read["data/misc/remix.eng"]) used.insert(c.word);
    for (const std::string& word : words) {
        EXPECT_TRUE(used.count(word)) << word;
    }
    EXPECT_EQ(read["data/misc/remix.eng"].back().start, 64);

    // German = English plus the translation line, drawText texts aside.
    auto withoutTexts = [](std::vector<Command> commands) {
        // Each command becomes one string of word and start time, "end 64.000000" for instance,
        // while drawText gives its word alone. German texts may therefore start at other times but
        // must keep their place among the other commands. Durations and parameters are not
        // compared.
        std::vector<std::string> out;
        for (const Command& c : commands)
            if (c.word != "deutsch") out.push_back(c.word + (c.word == "drawText" ? "" : " " + std::to_string(c.start)));
        return out;
    };
    EXPECT_EQ(withoutTexts(read["data/misc/remix.eng"]), withoutTexts(read["data/misc/remix.ger"]));
    bool translated = false;
    for (const Command& c : read["data/misc/remix.ger"])
        translated = translated || (c.word == "deutsch" && c.parameters == std::vector<std::string>{"&titlecard", "&titlecard_de"});
    EXPECT_TRUE(translated);

    double scriptEnd = 0;
    // The maximum over all commands, because an earlier command with a long duration can outlast
    // the final one.
    for (const Command& c : read["data/misc/remix.eng"]) scriptEnd = std::max(scriptEnd, c.start + c.duration);
    std::string music = readSampleFile("data/music/soundtrack.mp3");
    Mp3Stream stream;
    ASSERT_TRUE(stream.open(music.data(), (long long)music.size(), false));
    // Five seconds of music must remain after the script. With its end at 64 s that takes at least
    // 69 s, and as the soundtrack test above allows 70.3 s at most, no command may run beyond 65.3
    // s.
    EXPECT_GE(stream.lengthMs() / 1000.0, scriptEnd + 5);
}

// The scene viewer's text objects name meshes of its scene and use only the mesh font's
// alphabet; its timing script ends with an end entry.
TEST_F(SampleScripts, sceneViewerFilesMatchItsSceneAndFont)
{
    // The 44 signs that have a mesh in the font scene, and the blank. Lower-case letters are not
    // among them, so a text using one fails.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ()!?.,0123456789 +-";
    std::string scene = readSampleFile("data/vrml/sceneviewer.wrl");
    for (const char* folder : {"data/misc/", "data/misc-short/"}) {
        std::string text = readSampleFile(std::string(folder) + "texte.txt");
        Tokenizer tokens;
        tokens.setText(text.data(), int(text.size()));
        int position = 0, groups = 0;
        while (true) {
            String name = tokens.nextToken(position);
            // An empty token means the end of the file, the regular way out of this loop.
            if (name.isEmpty()) break;
            ++groups;
            // A plain text search in the VRML source, so the name must be followed by exactly "
            // Transform" with single blanks.
            EXPECT_NE(scene.find("DEF " + std::string(name.getText()) + " Transform"), std::string::npos) << name.getText();
            EXPECT_EQ(tokens.nextToken(position), "{");
            while (true) {
                String quoted = tokens.readQuotedString(position);
                // The quoted text "-empty-" closes a group's list and is the one way out of this
                // loop. No values follow it, so the next token is the closing brace.
                if (quoted == "-empty-") break;
                for (char c : std::string(quoted.getText())) {
                    EXPECT_NE(alphabet.find(c), std::string::npos) << quoted.getText();
                }
                // Each text is followed by three values, which are passed over unchecked to bring
                // position to the next quoted string.
                for (int k = 0; k < 3; ++k) tokens.nextToken(position);
            }
            EXPECT_EQ(tokens.nextToken(position), "}");
        }
        EXPECT_EQ(groups, 2);
        std::string timing = readSampleFile(std::string(folder) + "script.txt");
        // Both searches are for literal text, so even a changed blank in the timing script fails
        // them.
        EXPECT_NE(timing.find("24 end"), std::string::npos);
        EXPECT_NE(timing.find("cam = Camera02"), std::string::npos);
    }
}

} // namespace
