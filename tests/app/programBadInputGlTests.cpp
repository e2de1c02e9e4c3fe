// Bad input at program level: for every kind of file the program reads, damaged copies of the
// sample show's own file are run through the real program. Each run must give the program's
// message for the damage and end without a crash, a sanitizer report or a hang, writing nothing
// beside its program folder. Each damage says how the run ends: on a fatal report, with exit
// status 1, or as runs end, with status 0; a run the quit signal stops ends by it, and its last
// line then says whether a fatal report came.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "core/Array.h"
#include "core/wFile.h"
#include "support/programFiles.h"
#include "support/showProcess.h"

namespace {

// Small frames at a low frame rate keep each run short; these keys come first in demo.cfg, so
// they hold over the sample configuration's own.
const std::string smallRun = "renderOutX 160\nrenderOutY 120\nframeRate 5\nscreenWidth 160\nscreenHeight 120\n";

// How a damaged run ends: as runs end (exit status 0), or on a fatal report (status 1).
enum Ending { normal, fatal };

// One case of a run: apply changes the freshly set-up program folder, the real program then runs
// in it, and ending and said are compared with what it did. Where said is empty, the run is still
// checked for its ending, sanitizer reports, hangs and files written outside its folder.
struct Damage {
    // Shown in the failure trace after the kind's name, as in "config: cut in a line"; no check
    // depends on it.
    const char* what;
    Ending ending;
    // Called on a worker thread while other damages may be at work in their own folders, so it
    // should touch nothing but the folder it is given and the values it captured.
    std::function<void(const ProgramFolder&)> apply;
    // Parts of the messages the program gives for it.
    std::vector<std::string> said;
};

// What the damages of one test have in common: the mode they run in, and the keys and environment
// that make the program read the file in question.
struct Kind {
    // Part of the folder name, "bad-" + name + "-" + index, so two kinds with the same name would
    // ask for the same folders.
    const char* name;
    const char* config;  // the sample configuration the run starts from
    // Placed directly behind smallRun, which ends in a newline. The kinds below that pass keys end
    // them with a newline too, so that the text after them starts on its own line.
    std::string keys;    // keys in front of it
    // The empty default lets most kinds leave this entry out of their braces.
    std::vector<std::string> environment = {};  // NAME=value entries for its runs
};

// Runs every damaged copy in a program folder of its own, a few at a time, and checks each.
void runDamages(const Kind& kind, const std::vector<Damage>& damages)
{
    // Carries all that the checks need out of the worker thread, because the folder itself is gone
    // once runOne returns.
    struct Outcome {
        ProgramRun run;
        std::vector<std::string> outside;
    };
    // Captures by reference, which holds because every future is waited for before runDamages
    // returns. It makes no checks itself: those follow on the calling thread, where the trace with
    // the damage's name is in force.
    auto runOne = [&](size_t index) {
        // The index keeps the folders of one kind apart: the first two damages of "config" run in
        // bad-config-0 and bad-config-1.
        ProgramFolder folder(std::string("bad-") + kind.name + "-" + std::to_string(index));
        folder.writeConfig(kind.config, smallRun + kind.keys);
        // Has to come after writeConfig: damages to demo.cfg replace, cut or extend the finished
        // file, and would otherwise be overwritten or have no file to read. Keys a damage puts in
        // front also win over smallRun and the kind's keys this way.
        damages[index].apply(folder);
        ProgramRunOptions options;
        // The default time limit: a show player run loads every effect and may take a minute
        // under the sanitizers on a busy machine.
        options.quitAfterFrames = 1;
        options.environment = kind.environment;
        // LP_NUM_THREADS sets the number of rasterizer threads of llvmpipe, Mesa's software
        // renderer. With one thread per program, runs side by side compete less for the processor.
        options.environment.push_back("LP_NUM_THREADS=1");
        Outcome outcome;
        outcome.run = folder.run(options);
        // Asked after the run has ended and while the folder object still exists, so it covers
        // what the program wrote during the whole run.
        outcome.outside = folder.writtenOutside();
        return outcome;
    };
    const size_t atOnce = 3;
    // Sized up front so that each result goes to the index of its damage, whatever order the runs
    // finish in.
    std::vector<Outcome> outcomes(damages.size());
    // Works in batches: ten damages start at 0, 3, 6 and 9, and the last batch holds a single run.
    // An empty list starts nothing.
    for (size_t first = 0; first < damages.size(); first += atOnce) {
        std::vector<std::future<Outcome>> running;
        for (size_t i = first; i < damages.size() && i < first + atOnce; ++i)
            running.push_back(std::async(std::launch::async, runOne, i));
        // get() waits for the run and passes on an exception thrown in its thread, such as one
        // from a damage that could not be applied. The next batch starts when this one is
        // complete, so no more than atOnce programs run together.
        for (size_t i = 0; i < running.size(); ++i) outcomes[first + i] = running[i].get();
    }
    for (size_t i = 0; i < damages.size(); ++i) {
        const ProgramRun& run = outcomes[i].run;
        // Puts the kind and the damage into every failure message below, since the same checks
        // serve all cases.
        SCOPED_TRACE(std::string(kind.name) + ": " + damages[i].what);
        EXPECT_FALSE(run.hung);
        // The quit signal ends the process unless the run had ended by itself before it came;
        // a run it stops says so in its last line, which also names a fatal report.
        if (run.signal != 0) {
            // A death by signal is accepted only if the test itself had sent the quit signal; a
            // crash such as SIGSEGV fails here or at the next line.
            EXPECT_TRUE(run.quitSent);
            EXPECT_EQ(run.signal, SIGTERM) << tail(run.output);
            // Looks at the very end of the output, including the newline, so the sentence counts
            // only as the close of the last line. This stands in for the exit status, which a
            // process ended by a signal does not have.
            bool saysFatal = run.output.ends_with("; the run also met a fatal report\n");
            EXPECT_EQ(saysFatal, damages[i].ending == fatal) << tail(run.output);
            // Shows that the program noticed the signal and wrote its closing line, instead of
            // simply being ended by it.
            EXPECT_NE(run.output.find("WinMain - stopped by SIGTERM after "), std::string::npos) << tail(run.output);
        } else {
            EXPECT_EQ(run.exitCode, damages[i].ending == fatal ? 1 : 0) << tail(run.output);
        }
        // "Sanitizer" is part of the names that AddressSanitizer, LeakSanitizer and their
        // relatives print in their reports; "runtime error:" is how UndefinedBehaviorSanitizer
        // marks its findings, which need not contain the first word.
        for (const char* report : {"Sanitizer", "runtime error:"})
            EXPECT_EQ(run.output.find(report), std::string::npos) << tail(run.output);
        // Each text must occur somewhere in the output. Neither their order nor how often they
        // occur is checked, and other messages may come between them.
        for (const std::string& said : damages[i].said)
            EXPECT_NE(run.output.find(said), std::string::npos) << "wanted: " << said << "\n" << tail(run.output);
        // front() is evaluated only when the expectation fails, that is when the list has an
        // entry, so an empty list is never asked for its first one.
        EXPECT_TRUE(outcomes[i].outside.empty()) << outcomes[i].outside.front();
    }
}

// --- ways to damage a file ------------------------------------------------------------------

std::function<void(const ProgramFolder&)> replaced(const std::string& file, const std::string& bytes)
{
    // Captures by value, as the other helpers here do: the damage runs long after the call that
    // made it, when temporary strings passed as arguments no longer exist.
    return [=](const ProgramFolder& f) { f.write(file, bytes); };
}

// Deletes a file the sample folder holds. std::filesystem::remove returns false for a path that
// does not exist and does not throw, so a mistyped path shows up only through the expected message
// that fails to appear.
std::function<void(const ProgramFolder&)> removed(const std::string& file)
{
    return [=](const ProgramFolder& f) { std::filesystem::remove(f / file); };
}

// The first share of the file (0.5: its first half).
// Keys in front of demo.cfg's own.
std::function<void(const ProgramFolder&)> keysInFront(const std::string& keys)
{
    // The whole file is read before it is written again, so the old keys stay behind the new ones.
    // Of two entries for one key the earlier holds, which is how these keys override the sample's.
    // The added newline lets callers pass keys without one.
    return [=](const ProgramFolder& f) { f.write("demo.cfg", keys + "\n" + f.read("demo.cfg")); };
}

// Several damages in one run.
std::function<void(const ProgramFolder&)> both(std::function<void(const ProgramFolder&)> first,
                                               std::function<void(const ProgramFolder&)> second)
{
    // Applies them in the order given, so the second sees the result of the first if both touch
    // the same file. The result is itself a damage and can be nested again.
    return [=](const ProgramFolder& f) {
        first(f);
        second(f);
    };
}

std::function<void(const ProgramFolder&)> cut(const std::string& file, double share)
{
    return [=](const ProgramFolder& f) {
        std::string bytes = f.read(file);
        f.write(file, bytes.substr(0, size_t(double(bytes.size()) * share)));
    };
}

// Reads the file, passes its bytes through change and writes the result back. The change functions
// below, such as replacing, patchedAt and firstShare, know nothing of files, so they serve here
// for plain files and in repacked for packed ones.
std::function<void(const ProgramFolder&)> edited(const std::string& file,
                                                 std::function<std::string(std::string)> change)
{
    return [=](const ProgramFolder& f) { f.write(file, change(f.read(file))); };
}

// All 256 byte values in rising order, repeated: allBytes(4) is 1024 bytes and starts with a zero
// byte. It is text to no reader, yet the same on every run.
std::string allBytes(int repeat)
{
    std::string bytes;
    for (int r = 0; r < repeat; ++r)
        for (int b = 0; b < 256; ++b) bytes += char(b);
    return bytes;
}

// text with its first `from` replaced by `to`
std::function<std::string(std::string)> replacing(const std::string& from, const std::string& to)
{
    // If from does not occur, the text comes back unchanged and the run would see an undamaged
    // file, so the patterns used below have to match the sample files to the letter, spaces
    // included. Later occurrences stay as they are, which allows two calls in a row to change two
    // of them.
    return [=](std::string text) {
        size_t at = text.find(from);
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
}

std::string unpack(const std::string& packed)
{
    Array<uint8_t> content;
    // Takes the program's own limit for unpacked content, so the test reads packed files under the
    // same bound as the loaders.
    uncompressMemory(packed.data(), int(packed.size()), content, containerContentLimit);
    // The length is passed along because the content is binary: without it the string would end at
    // the first zero byte.
    return std::string(reinterpret_cast<const char*>(content.data()), size_t(content.getCount()));
}

// The content of a packed file changed and packed again.
std::function<void(const ProgramFolder&)> repacked(const std::string& file,
                                                   std::function<std::string(std::string)> change)
{
    // Packs the changed content properly again, so unpacking succeeds and the damage reaches the
    // code that reads the content. Damaging the packed bytes directly would already stop the
    // program at "unpack failed".
    return [=](const ProgramFolder& f) { f.write(file, pack(change(unpack(f.read(file))))); };
}

// Overwrites bytes in place without moving what follows, so offsets worked out from the undamaged
// content stay right.
std::function<std::string(std::string)> patchedAt(size_t offset, const std::string& bytes)
{
    return [=](std::string content) {
        // Grows content that is too short with zero bytes, as replace throws if the offset lies
        // beyond the end. Four bytes at offset 4 in a content of 5 bytes first make it 8 long.
        if (content.size() < offset + bytes.size()) content.resize(offset + bytes.size());
        content.replace(offset, bytes.size(), bytes);
        return content;
    };
}

// The counterpart of cut for content that is already in memory, with the same rounding down.
// Handed to repacked, it gives a file that unpacks well but ends too early.
std::function<std::string(std::string)> firstShare(double share)
{
    return [=](std::string content) { return content.substr(0, size_t(double(content.size()) * share)); };
}


// The offset of the frame header (SOF0 to SOF2) in a JPEG file.
size_t frameHeader(const std::string& jpeg)
{
    // Starts behind the two bytes of the start marker and looks for the marker bytes one position
    // at a time, without following segment lengths. The bound of i + 10 keeps the header bytes up
    // to offset 9, the last one patched below, inside the file.
    for (size_t i = 2; i + 10 < jpeg.size(); ++i)
        if (uint8_t(jpeg[i]) == 0xFF && uint8_t(jpeg[i + 1]) >= 0xC0 && uint8_t(jpeg[i + 1]) <= 0xC2) return i;
    // 0 means no header was found; it cannot be a real position because the search starts at 2.
    return 0;
}

// The offset counts from the 0xFF of the marker. After two marker bytes, two of segment length and
// one of sample precision, the height lies at 5 and 6, the width at 7 and 8, and the number of
// components at 9.
std::function<std::string(std::string)> frameHeaderPatched(size_t offset, const std::string& bytes)
{
    return [=](std::string jpeg) {
        size_t at = frameHeader(jpeg);
        // Replaces as many bytes as it puts in, so the rest of the file keeps its place. A file
        // without a frame header passes through unchanged.
        if (at) jpeg.replace(at + offset, bytes.size(), bytes);
        return jpeg;
    };
}

} // namespace

// The scene viewer (mode 6) is the cheapest mode that reads most kinds of file: demo.cfg, a
// packed scene with its pictures, the timing script, the text objects, the font tables, the
// recording and the music.
const char* const sceneViewer = "mode6-scene";

// Covers both the file as a whole (missing, empty, cut, random bytes) and single values, which are
// put in front of an otherwise good configuration. The paths with "../" also rely on the check for
// files written outside the folder, not just on the message.
TEST(ProgramBadInput, Configuration)
{
    const std::string cfg = "demo.cfg";
    runDamages({"config", sceneViewer, ""},
               {
                   {"missing", fatal, removed(cfg), {"IniFile::loadIniFile - file not found:demo"}},
                   // Without fastStart the set-up dialog would wait; headless it starts as with
                   // fastStart and says so, and without a mode the run stops.
                   {"empty", fatal, replaced(cfg, ""),
                    {"IniFile::searchEntry - IniFile variable not found:fastStart",
                     "DialogFrontEnd::poll - no display, starting as with fastStart",
                     "Application::init - unknown mode:0"}},
                   {"cut in a line", fatal, cut(cfg, 0.37), {"IniFile::searchEntry - IniFile variable not found:"}},
                   {"bytes out of range", fatal, replaced(cfg, allBytes(4)), {"IniFile::searchEntry - IniFile variable not found:"}},
                   {"a huge picture size", fatal, keysInFront("renderOutX 2000000000\nrenderOutY 2000000000"),
                    {"Image::create - size too large"}},
                   {"negative and out-of-range numbers", normal,
                    keysInFront("renderOutX -5\nrenderOutY 0\njpegQuality 1000\nfileCount -1"),
                    {"renderOutX or renderOutY not above 0", "fileCount is not above 0"}},
                   // Without a mode the run stops at once, so a frame rate of 0, which switches
                   // render-out off, does not make it run to the script's end.
                   {"an unknown mode, a frame rate of 0", fatal, keysInFront("mode 99\nframeRate 0"),
                    {"Application::init - unknown mode:99", "frameRate must be above 0"}},
                   {"a data folder above the program folder", fatal, keysInFront("miscPath \"../\""),
                    {"TextObjects::read - file not found:texte"}},
                   {"an absolute data folder that does not exist", fatal, keysInFront("miscPath \"/nonexistent/show/\""),
                    {"TextObjects::read - file not found:texte"}},
                   {"a value of a million bytes", fatal, keysInFront("miscPath \"" + std::string(1 << 20, 'x') + "\""),
                    {"TextObjects::read - file not found:texte"}},
                   {"frames written above the program folder", fatal, keysInFront("jpegPrefix \"out/../../frame\""),
                    {"Application::init - jpegPrefix leads above the program folder, refused:out/../../frame"}},
                   {"a recording saved above the program folder", normal,
                    keysInFront("saveDemo true\ncreateMidi true\ndemoPath \"../\""),
                    {"Midi::saveDemo - the recording's path leads above the program folder, not saved:"}},
                   {"packed scenes written above the program folder", normal,
                    keysInFront("vrmlEveryTime true\ngenerateQLN true\nobjectPath \"data/../../\""),
                    {"leads above the program folder, generateQLN refused:"}},
                   {"a full screen of 16-bit modes, which the display lacks", fatal,
                    keysInFront("fullScreen true\n16BitTarget true"), {"ModeSelection failed"}},
                   {"a container name that leaves the folder", fatal,
                    keysInFront("generateContainer true\ncontainerFileName \"../outside\""),
                    {"wFile::open - couldn't create:"}},
               });
}

// A video driver that does not exist: the program has no graphics interface and ends at once.
TEST(ProgramBadInput, GraphicsInterface)
{
    // SDL takes the name of its video driver from SDL_VIDEODRIVER. The cause lies wholly in the
    // environment, so the damage itself leaves the folder as it is.
    runDamages({"graphics", sceneViewer, "", {"SDL_VIDEODRIVER=nosuchdriver"}},
               {
                   {"no video driver", fatal, [](const ProgramFolder&) {},
                    {"Couldn't create Direct3D8 interface probably need to set drivers"}},
               });
}

TEST(ProgramBadInput, ActionScripts)
{
    // The action script is the show player's (mode 8), which loads every effect: its runs are
    // the dearest, so the commands with bad parameters share one run.
    const std::string english = "data/misc-short/remix.eng";
    const std::string german = "data/misc-short/remix.ger";
    // Numbers become slots rounded half up, so slot -5 is -4.
    std::string badCommands = "0 1 displayScene()\n"
                              "0 1 updateScene(&showroom)\n"
                              "0 1 setTimeScale(2147483647, 1)\n"
                              "0 0 loadImages(-5, &titlecard)\n"
                              "0 1e38 IAnimatePosition(1, 1e38, -1e38, 1e39, nan)\n"
                              "0 1 enableEffect(100000)\n"
                              "0 1 noSuchWord(1)\n"
                              "0 0 loadScene(1, &nosuchscene)\n"
                              "0 0 loadScene(2, &../vrml/showroom)\n"
                              "0 0 loadImages(2, &/etc/hostname)\n"
                              "0 1 drawText(&" +
                              std::string(1 << 20, 'W') + ")\n";
    // The bad commands are inserted right behind a good loadScene line, so the rest of the script
    // still follows them. Their numbers probe different limits: 1e38 still fits a float, whose
    // largest value is about 3.4e38, while 1e39 does not. The missing case removes both languages
    // and expects a message for each.
    runDamages({"script", "mode8-short", ""},
               {
                   {"missing", fatal, both(removed(english), removed(german)),
                    {"germanDemoFileNotFound", "englishDemoFileNotFound"}},
                   {"empty", normal, replaced(english, ""), {"AktionsSkript::read - empty file, no commands:"}},
                   {"cut in a command", normal, cut(english, 0.5), {"AktionsSkript::readNextCommand - error"}},
                   {"bytes out of range", normal, replaced(english, allBytes(8)), {"AktionsSkript::readNextCommand - error"}},
                   {"commands with bad parameters", fatal,
                    edited(english, replacing("0 0 loadScene(0, &showroom)\n", "0 0 loadScene(0, &showroom)\n" + badCommands)),
                    {"parameter not defined", "float expected", "no scene in slot:2147483647", "slot out of range:-4",
                     "Could not enable effect:100000", "unknown command, ignored:noSuchWord",
                     "Object not found:nosuchscene", "Object not found:../vrml/showroom",
                     "Image::loadJPG - file not found"}},
               });
}

TEST(ProgramBadInput, TimingScriptAndTextObjects)
{
    // Each run damages the timing script and the text objects, each in its own way.
    const std::string script = "data/misc/script.txt";
    const std::string texts = "data/misc/texte.txt";
    // Sharing a run halves the number of program starts. Where said names a message for one of the
    // two files only, as for the unknown command with the open quote, the other file's damage is
    // still covered by the ending and the sanitizer checks. The long text is 1048576 characters,
    // of which 1024 are to remain.
    runDamages({"timing", sceneViewer, ""},
               {
                   {"both missing", fatal, both(removed(script), removed(texts)),
                    {"TimingScriptFile::read - file not found:script", "TextObjects::read - file not found:texte"}},
                   {"both empty", normal, both(replaced(script, ""), replaced(texts, "")),
                    {"TimingScriptFile::read - empty file:script", "TextObjects::read - empty file:texte"}},
                   {"both cut in an entry", fatal,
                    both(edited(script, replacing("0.50 0.40 0.10 time 4", "0.50")), cut(texts, 0.5)),
                    {"TimeStamp::read - unknow scriptFileCommand"}},
                   {"both bytes out of range", fatal, both(replaced(script, allBytes(8)), replaced(texts, allBytes(8))),
                    {"TimeStamp::read"}},
                   {"an unknown command, an open quote", fatal,
                    both(edited(script, replacing("18 cam scaling", "18 frobnicate")),
                         edited(texts, replacing("\"TEST 123 (OK)!\"", "\"TEST 123 (OK)!"))),
                    {"TimeStamp::read - unknow scriptFileCommand18"}},
                   {"names the scene lacks", fatal,
                    both(edited(script, replacing("0 fog plane 600", "0 fog plane 600\n0 cam = NoSuchCamera\n"
                                                                     "0 ambientLight 1 0.2 0.2 time 3 NoSuchBox")),
                         edited(texts, replacing("Sign02 {", "NoSuchSign {"))),
                    {"MeshContainer::getOneCameraByName - camera:NoSuchCamera not found",
                     "SceneViewerPart::applyTimeStamps - no mesh named:NoSuchBox",
                     "SceneViewerPart::init - no mesh for the text object:NoSuchSign"}},
                   {"huge numbers, a text of a million bytes", normal,
                    both(edited(script, replacing("0 fog plane 600", "0 fog plane 1e39 time -1e38\n0 cam scaling 1e38\n"
                                                                     "-5 cam time 3")),
                         edited(texts, replacing("\"SAMPLE SHOW\"", "\"" + std::string(1 << 20, 'M') + "\""))),
                    // Numbers are taken as they are; a long text is cut.
                    {"TextLine::read - text cut to 1024 characters"}},
               });
}

TEST(ProgramBadInput, FontTables)
{
    const std::string first = "data/misc/FONT1.rlc";
    const std::string second = "data/misc/FONT2.rlc";
    // The two tables are damaged differently in one run, and the expected messages end in FONT1 or
    // FONT2, so each is tied to its own table. allBytes(400) makes the second table 102400 bytes
    // long.
    runDamages({"font", sceneViewer, ""},
               {
                   {"missing", fatal, both(removed(first), removed(second)),
                    {"Effect13::addTextureAndRelocAndCharSize - file not found"}},
                   {"empty, longer than the picture has cells", normal, both(replaced(first, ""), replaced(second, allBytes(400))),
                    {"Effect13::addTextureAndRelocAndCharSize - empty font table:FONT1",
                     "table cells outside the font picture:FONT2"}},
                   // A short table defines fewer glyphs, and a table of zeros only glyph 0: both are
                   // tables the printer can use, so the run goes on without a word.
                   {"cut, zero bytes", normal, both(cut(first, 0.3), replaced(second, std::string(64, '\0'))), {}},
               });
}

TEST(ProgramBadInput, VrmlScenes)
{
    const std::string scene = "data/vrml/viewerimport.wrl";
    // Opens 20000 nodes and closes none, about 460 kB of text. It is appended to the complete
    // scene, so the reader meets good nodes first and must then stop at its limit of 256 levels,
    // long before the text ends.
    std::string nested;
    for (int i = 0; i < 20000; ++i) nested += "Transform { children [ ";
    // The index damages change one corner and keep the -1 entries, which end a face in VRML; -7 is
    // used as the negative index because -1 would be read as such an end. The random bytes come
    // behind a valid first line, so they are met as scene content and not as a wrong file type.
    runDamages({"vrml", "mode2-import", ""},
               {
                   {"a scene that does not exist", fatal, keysInFront("loadedObject \"nosuch\""),
                    {"RM_Object::loadObjectIntern - Object not found:nosuch"}},
                   {"a scene name above the folder", fatal, keysInFront("loadedObject \"../vrml/viewerimport\""),
                    {"Object not found:../vrml/viewerimport"}},
                   {"empty", normal, replaced(scene, ""), {"RM_Object::loadObjectIntern - the scene file holds no meshes:viewerimport"}},
                   // The importer keeps the nodes read before the cut and names nothing.
                   {"cut in half", normal, cut(scene, 0.5), {}},
                   {"bytes out of range", normal, replaced(scene, "#VRML V2.0 utf8\n" + allBytes(64)),
                    {"RM_Object::loadObjectIntern - the scene file holds no meshes:viewerimport"}},
                   {"a corner index beyond the points", normal,
                    edited(scene, replacing("0, 4, 6, -1, 0, 6, 2", "0, 4, 2147483647, -1, 0, 6, 2")), {"faces with indices out of range dropped in:ViewerShareGeo"}},
                   {"a negative corner index", normal, edited(scene, replacing("0, 4, 6, -1, 0, 6, 2", "0, -7, 6, -1, 0, 6, 2")),
                    {"faces with indices out of range dropped in:ViewerShareGeo"}},
                   {"a normal index beyond the normals", normal,
                    edited(scene, replacing("0, 0, 0, -1, 0, 0, 0", "0, 99999, 0, -1, 0, 0, 0")), {"faces with indices out of range dropped in:ViewerShareGeo"}},
                   {"huge numbers", normal, edited(scene, replacing("-0.15 -0.15 -0.15, 0.15", "-1e39 1e39 nan, 0.15")),
                    {"VrmlImport::parse - numbers that are not finite read as 0 in:viewerimport"}},
                   {"a list never closed", normal, edited(scene, replacing("] }", "")), {"faces with indices out of range dropped in:ViewerShareGeo"}},
                   // The importer draws nothing for it and names nothing.
                   {"a USE of a name never defined", normal, edited(scene, replacing("USE ViewerShareGeo", "USE NoSuchGeo")),
                    {}},
                   {"textures above the folder and absolute", fatal,
                    edited(scene, [](std::string t) {
                        // The inner call runs first and turns the first "checker.jpg" into the
                        // path above the folder. The outer one then finds what was the second
                        // occurrence and makes it absolute, so one run tries both. The sample
                        // scene has to name the picture at least twice.
                        return replacing("\"checker.jpg\"", "\"/etc/hostname\"")(
                            replacing("\"checker.jpg\"", "\"../../outside.jpg\"")(t));
                    }),
                    {"Image::loadJPG - file not found:outside", "Image::loadJPG - file not found:hostname"}},
                   {"a list of one value without brackets", fatal,
                    edited(scene,
                           [](std::string t) {
                               // Relies on the sample scene holding a coordIndex list with this
                               // exact spacing.
                               size_t at = t.find("coordIndex [");
                               // Replaces from the keyword up to and including the closing
                               // bracket, hence the + 1: for "coordIndex [0, 1]" the bracket lies
                               // 16 behind the start and 17 characters go.
                               t.replace(at, t.find(']', at) + 1 - at, "coordIndex 0");
                               return t;
                           }),
                    {"VrmlImport::readArrayCoordIndex - couldn't read array"}},
                   {"cut inside a ROUTE", fatal,
                    edited(scene,
                           [](std::string t) {
                               const std::string from = "ROUTE WobbleClock.fraction_changed";
                               // Keeps the text up to the end of the route's source, so the file
                               // stops where the TO and the target should follow.
                               return t.substr(0, t.find(from) + from.size());
                           }),
                    {"VrmlImport::readRoute - buggin (no to in the middle)"}},
                   {"nesting twenty thousand deep", fatal, edited(scene, [=](std::string text) { return text + nested; }),
                    {"VrmlImport::parse - nodes nested deeper than 256 levels:viewerimport"}},
               });
}

// Damages come in two layers. Changes to the file's own bytes must fail while unpacking; changes
// made through pack or repacked unpack well and must be caught by the import of the content.
TEST(ProgramBadInput, PackedScenes)
{
    const std::string scene = "data/qln/sceneviewer.qln";
    std::string content = unpack(sampleFile(scene));
    // Stops the test before the four bytes of the name length are copied from a content that might
    // be too short.
    ASSERT_GT(content.size(), 100u);
    int32_t nameLength = 0;
    // Copied with memcpy because the bytes in a string need not be aligned for an int32_t.
    std::memcpy(&nameLength, content.data(), 4);
    // The content starts with a four-byte name length, the name and one further byte that the
    // length does not count; the first count follows. A name of 11 characters puts it at 4 + 11 +
    // 1 = 16.
    size_t timeSensorCount = 4 + size_t(nameLength) + 1;
    const std::string corrupt = "MeshContainer::import - corrupt file:sceneviewer";
    std::string everyFiftiethByte = content;
    // Starts behind the name, so the scene's name and its length stay whole and the damage falls
    // on counts and data. From offset 16 it changes the bytes at 16, 66, 116 and so on.
    for (size_t i = timeSensorCount; i < everyFiftiethByte.size(); i += 50) everyFiftiethByte[i] = char(0xff);
    // The last case packs 17 MiB of zeros, one more than the limit. Zeros pack very small, so it
    // is the unpacked size, not the size of the file, that has to be refused.
    runDamages({"qln", sceneViewer, ""},
               {
                   {"empty", fatal, replaced(scene, ""), {"wFile::open - unpack failed"}},
                   {"not packed", fatal, replaced(scene, content), {"wFile::open - unpack failed"}},
                   {"packed stream cut", fatal, cut(scene, 0.5), {"wFile::open - unpack failed"}},
                   {"content empty", fatal, replaced(scene, pack("")), {corrupt}},
                   {"content cut", fatal, repacked(scene, firstShare(0.5)), {corrupt}},
                   {"a name longer than the file", fatal, repacked(scene, patchedAt(0, int32Bytes(0x7fffffff))),
                    {"scene name cut off", corrupt}},
                   {"a huge count", fatal, repacked(scene, patchedAt(timeSensorCount, int32Bytes(0x7fffffff))), {corrupt}},
                   {"a negative count", fatal, repacked(scene, patchedAt(timeSensorCount, int32Bytes(-1))), {corrupt}},
                   {"every fiftieth byte out of range", fatal, replaced(scene, pack(everyFiftiethByte)),
                    {"MeshContainer::import"}},
                   {"unpacks to more than the limit", fatal, replaced(scene, pack(std::string(17 << 20, '\0'))),
                    {"unpacks to more than 16 MiB, refused"}},
               });
}

TEST(ProgramBadInput, Containers)
{
    const std::string pkd = "bad.pkd";
    const std::string first = "data/misc/texte.txt";
    // Two entries, so that the checks can tell a fault in the first from one in the second: a text
    // file the program really reads, and a small one under the name given.
    auto entries = [=](const ProgramFolder& f, const std::string& name) {
        return std::vector<std::pair<std::string, std::string>>{{first, f.read(first)},
                                                               {name, "written by the extraction\n"}};
    };
    // Builds a good container from the folder's own file, unpacks it, changes the content and
    // packs it again. Only the change is wrong, and the program gets as far as reading the
    // entries.
    auto withContent = [=](std::function<std::string(std::string)> change) {
        return [=](const ProgramFolder& f) { f.write(pkd, pack(change(unpack(container(entries(f, "data/x.txt"), 2))))); };
    };
    // Offset of the first entry's size: four bytes of entry count, four of name length, the name
    // and one byte after it. For the 19 characters of "data/misc/texte.txt" that is 28.
    const size_t firstSize = 4 + 4 + first.size() + 1;
    // The number in the expected message tells how far the reader came. With a huge entry count,
    // entries 0 and 1 are read well and the third, number 2, is the first with no data left. In
    // the missing case nothing is written, because the sample folder has no bad.pkd of its own.
    runDamages({"pkd", sceneViewer, "useContainer true\ncontainerFileName \"bad\"\n"},
               {
                   {"missing", normal, [](const ProgramFolder&) {}, {"wContainer::load - file not found:bad"}},
                   {"empty", fatal, replaced(pkd, ""), {"wFile::open - unpack failed"}},
                   {"not packed", fatal, replaced(pkd, allBytes(4)), {"wFile::open - unpack failed"}},
                   {"a negative entry count", fatal, withContent(patchedAt(0, int32Bytes(-3))),
                    {"wContainer::import - bad entry count:-3"}},
                   {"a huge entry count", fatal, withContent(patchedAt(0, int32Bytes(0x7fffffff))),
                    {"wContainer::import - bad entry:2"}},
                   {"a name longer than the file", fatal, withContent(patchedAt(4, int32Bytes(0x7ffffff0))),
                    {"wContainer::import - bad entry:0"}},
                   {"a negative name length", fatal, withContent(patchedAt(4, int32Bytes(-1))),
                    {"wContainer::import - bad entry:0"}},
                   {"an entry larger than the file", fatal, withContent(patchedAt(firstSize, int32Bytes(0x7fffffff))),
                    {"wContainer::import - bad entry:0"}},
                   {"cut in an entry", fatal, withContent(firstShare(0.9)), {"wContainer::import - bad entry:1"}},
                   {"extracting names that leave the folder", fatal,
                    [=](const ProgramFolder& f) {
                        // Calls the damage at once on this folder, since extraction has to be
                        // switched on in the same run that gets the container.
                        keysInFront("extractContainer true")(f);
                        // Three ways out of the folder: straight up, down one level and up two,
                        // and an absolute path to the folder's parent. The absolute one differs
                        // from machine to machine, so its expected message stops after the first
                        // slash.
                        f.write(pkd, container({{"../outside.txt", "x"},
                                                {"data/../../climbed.txt", "x"},
                                                {(f.path().parent_path() / "absolute.txt").string(), "x"}},
                                               3));
                    },
                    {"wContainer::extractContainer - refused path:../outside.txt",
                     "wContainer::extractContainer - refused path:data/../../climbed.txt",
                     "wContainer::extractContainer - refused path:/"}},
               });
}

TEST(ProgramBadInput, MidiRecordings)
{
    // The recording is read in every mode without MIDI input.
    const std::string recording = "data/demo/liveshort.dmo";
    // The kind's keys already choose liveshort. The first two damages put another demoFileName in
    // front of it, and the earlier entry holds. An empty content has no count at all and ends
    // normally, while a count that does not fit the data is fatal.
    runDamages({"dmo", sceneViewer, "demoFileName \"liveshort\"\n"},
               {
                   {"a recording that does not exist", fatal, keysInFront("demoFileName \"nosuch\""), {"wFile::read - error"}},
                   {"a name above the folder", fatal, keysInFront("demoFileName \"../demo/liveshort\""),
                    {"wFile::read - error"}},
                   {"empty", fatal, replaced(recording, ""), {"wFile::open - unpack failed"}},
                   {"not packed", fatal, [=](const ProgramFolder& f) { f.write(recording, unpack(f.read(recording))); },
                    {"wFile::open - unpack failed"}},
                   {"packed stream cut", fatal, cut(recording, 0.5), {"wFile::open - unpack failed"}},
                   {"content empty", normal, replaced(recording, pack("")), {"MidiEventList::import - the recording has no event count"}},
                   {"a negative count", fatal, repacked(recording, patchedAt(0, int32Bytes(-1))), {"MidiEventList::import - bad count:-1"}},
                   {"a huge count", fatal, repacked(recording, patchedAt(0, int32Bytes(0x7fffffff))),
                    {"MidiEventList::import - bad count:2147483647"}},
                   {"cut in an event", fatal, repacked(recording, firstShare(0.5)), {"MidiEventList::import - bad count:"}},
                   {"unpacks to more than the limit", fatal, replaced(recording, pack(std::string(17 << 20, '\0'))),
                    {"unpacks to more than 16 MiB, refused"}},
               });
}

TEST(ProgramBadInput, Pictures)
{
    const std::string picture = "data/textures/stone.jpg";
    // A file cut in half is still decoded with a warning, so that run ends normally; with 5
    // percent left it must fail. The huge size sets height and width to 65535 each, above
    // libjpeg's limit of 65500. The zero size is built as std::string(4, '\0') because a literal
    // of zero bytes would give an empty string.
    runDamages({"jpg", sceneViewer, ""},
               {
                   {"missing", fatal, removed(picture), {"Image::loadJPG - file not found:"}},
                   {"empty", fatal, replaced(picture, ""), {"Image::loadJPG - first error", "Empty input file"}},
                   {"cut in half", normal, cut(picture, 0.5), {"Premature end of JPEG file"}},
                   {"only the header", fatal, cut(picture, 0.05), {"Image::loadJPG - first error"}},
                   {"bytes out of range", fatal, replaced(picture, allBytes(16)),
                    {"Image::loadJPG - first error", "Not a JPEG file"}},
                   {"a huge size", fatal, edited(picture, frameHeaderPatched(5, "\xff\xff\xff\xff")),
                    {"Image::loadJPG - first error", "Maximum supported image dimension"}},
                   {"size zero", fatal, edited(picture, frameHeaderPatched(5, std::string(4, '\0'))),
                    {"Image::loadJPG - first error", "Empty JPEG image"}},
                   {"four colour components", fatal, edited(picture, frameHeaderPatched(9, "\x04")),
                    {"Image::loadJPG - first error"}},
                   {"an alpha picture of another size", normal,
                    [](const ProgramFolder& f) {
                        // Takes another picture of the sample show, so the alpha file stays a
                        // valid JPEG and differs only in what it holds and in its size.
                        f.write("data/textures/treealpha.jpg", f.read("data/textures/loadingscreen.jpg"));
                    },
                    // Both pictures are scaled to the larger size: a usable pair.
                    {}},
               });
}

TEST(ProgramBadInput, Music)
{
    const std::string music = "data/music/soundtrack.mp3";
    // The length of 10 is given because the header contains zero bytes, at which the string would
    // otherwise end. An ID3v2 size has seven bits in each of its four bytes, so 7f four times
    // means 268435455 bytes, far more than the file holds.
    std::string id3 = std::string("ID3\x03\x00\x00\x7f\x7f\x7f\x7f", 10);
    // musicOn is set for all cases of this kind. The missing file is reached by naming another
    // one, so the sample's music stays in place. Damaged music that exists ends the run normally,
    // while a name that is not found is fatal.
    runDamages({"mp3", sceneViewer, "musicOn true\n"},
               {
                   {"missing", fatal, keysInFront("musicFileName \"nosuch\""),
                    {"SoundSystem::setMP3Source - file not found:nosuch"}},
                   {"a name above the folder", fatal, keysInFront("musicFileName \"../music/soundtrack\""),
                    {"SoundSystem::setMP3Source - file not found:../music/soundtrack"}},
                   {"empty", normal, replaced(music, ""), {"SoundSystem::setMP3Source - couldn't open stream:soundtrack"}},
                   // A few frames play as a short piece of music.
                   {"cut to a few frames", normal, cut(music, 0.002), {}},
                   {"bytes out of range", normal, replaced(music, allBytes(64)), {"SoundSystem::setMP3Source - couldn't open stream:soundtrack"}},
                   {"a tag of the largest size", normal, edited(music, [=](std::string m) { return id3 + m; }),
                    {"SoundSystem::setMP3Source - couldn't open stream:soundtrack"}},
                   {"frame headers damaged", normal,
                    edited(music,
                           [](std::string m) {
                               // Looks for the eleven set bits that begin an MPEG audio frame and
                               // fills the byte after them, which holds the bit rate and sample
                               // rate. All bits set is a forbidden value for both. Chance matches
                               // inside the sound data are changed as well; the file keeps its
                               // length, and i + 2 stays within it.
                               for (size_t i = 0; i + 2 < m.size(); ++i)
                                   if (uint8_t(m[i]) == 0xFF && (uint8_t(m[i + 1]) & 0xE0) == 0xE0) m[i + 2] = char(0xFF);
                               return m;
                           }),
                    {"SoundSystem::setMP3Source - couldn't open stream:soundtrack"}},
               });
}
