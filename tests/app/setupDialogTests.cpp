#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/SetupDialog.h"
#include "bases/appGlobals.h"
#include "host/dialog/DialogFrontEnd.h"
#include "host/gfx/RecordingDevice.h"
#include "io/IniFile.h"
#include "support/captureLog.h"
#include "support/configText.h"

namespace {

namespace Id = DialogControlId;
using Kind = DialogEvent::Kind;
using Strings = std::vector<std::string>;

DialogEvent command(int id, int selection = -1)
{
    DialogEvent e;
    e.kind = Kind::Command;
    e.id = id;
    e.selection = selection;
    return e;
}

DialogEvent kind(Kind k)
{
    DialogEvent e;
    e.kind = k;
    return e;
}

// A front end that plays back what the user does, one batch of events per poll, and keeps
// what the dialog shows. Like a dialog without a display, it reports nothing on the first poll
// unless told otherwise, and Quit once the script is used up, so a test cannot hang.
class ScriptedFrontEnd : public DialogFrontEnd {
public:
    bool opens = true;
    std::vector<std::vector<DialogEvent>> script{{}};
    int polls = 0;
    bool closed = false;
    std::map<int, bool> checked;
    std::map<int, Strings> items;
    std::map<int, int> selection;

    bool open(const char*) override { return opens; }
    void setChecked(int id, bool on) override { checked[id] = on; }
    void setItems(int id, const Strings& texts) override
    {
        items[id] = texts;
        selection[id] = -1;
    }
    void setSelection(int id, int index) override { selection[id] = index; }
    void poll(std::vector<DialogEvent>& events) override
    {
        events.clear();
        if (polls < static_cast<int>(script.size())) {
            events = script[polls];
        } else {
            events.push_back(kind(Kind::Quit));
        }
        ++polls;
    }
    void close() override { closed = true; }
};

class FakeDrivers : public SoundDriverList {
public:
    Strings names{"NoSound"};
    int started = -1;
    int getDriverCount() override { return static_cast<int>(names.size()); }
    String getDriverName(int index) override { return String(names[index].c_str()); }
    void initSetSoundDriver(int index) override { started = index; }
};

// Multisampling that depends on the surface format: 4 samples only on X8R8G8B8, and one
// adapter whose identifier cannot be read.
class Factory : public RecordingFactory {
public:
    using RecordingFactory::RecordingFactory;
    bool formatDependent = false;
    int unreadableAdapter = -1;
    GfxResult checkMultiSampleType(uint32_t adapter, Format format, bool windowed, MultiSample type) override
    {
        if (formatDependent && gfxValue(type) == 4 && format != Format::X8R8G8B8) return GfxResult::NotAvailable;
        return RecordingFactory::checkMultiSampleType(adapter, format, windowed, type);
    }
    GfxResult adapterInfo(uint32_t adapter, GfxAdapterInfo& info) override
    {
        if (static_cast<int>(adapter) == unreadableAdapter) return GfxResult::InvalidCall;
        return RecordingFactory::adapterInfo(adapter, info);
    }
};

RecordingConfig fullScreenModes(std::vector<GfxDisplayMode> modes)
{
    RecordingConfig config;
    config.modes = {std::move(modes)};
    return config;
}

struct Outcome {
    bool started = false;
    bool finished = false;
    StartupSettings settings;
};

class SetupDialogTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        defaultTextureFormat = TextureFormat();
        germanLyrics = false;
        demoConfig.clear();
    }

    Outcome run(SetupDialog& dialog)
    {
        Outcome r;
        r.started = dialog.run();
        r.finished = dialog.finish(r.settings);
        return r;
    }

    CaptureLog log;
    ScriptedFrontEnd frontEnd;
    FakeDrivers drivers;
};

// fastStart: both lists are built once and start is pressed on the first pass, with the
// check boxes from their keys and the preselected entries. A window start lists the
// configured size first, and a first build whose key is 0 is not skipped.
TEST_F(SetupDialogTest, FastStartTakesThePreselectedEntries)
{
    configure("fastStart true fullScreen false screenWidth 1280 screenHeight 960 isGerman true isGlow true "
              "createMidi true antialias 4");
    Factory factory;
    SetupDialog dialog(&frontEnd, factory, drivers);
    Outcome r = run(dialog);

    ASSERT_TRUE(r.started);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(frontEnd.polls, 1);
    EXPECT_TRUE(frontEnd.closed);
    EXPECT_EQ(dialog.getResolutionBuilds(), 1);
    EXPECT_EQ(dialog.getAntialiasBuilds(), 1);
    EXPECT_EQ(dialog.getResolutionTexts(), (Strings{"1280x960", "160x120", "320x240", "640x480", "800x600", "1024x768"}));
    EXPECT_EQ(frontEnd.items[Id::resolutions], dialog.getResolutionTexts());
    EXPECT_EQ(frontEnd.selection[Id::resolutions], 0);
    // The recording factory takes 2 and 4 samples: "8" is left out, and antialias 4 is selected.
    EXPECT_EQ(frontEnd.items[Id::antialiasing], (Strings{"no", "2", "4"}));
    EXPECT_EQ(frontEnd.selection[Id::antialiasing], 2);
    EXPECT_EQ(frontEnd.items[Id::adapters], (Strings{"Recording adapter :recording"}));
    EXPECT_EQ(frontEnd.items[Id::soundDrivers], (Strings{"NoSound"}));

    EXPECT_TRUE(frontEnd.checked[Id::germanLyrics]);
    EXPECT_TRUE(frontEnd.checked[Id::glow]);
    EXPECT_TRUE(frontEnd.checked[Id::createMidi]);
    EXPECT_FALSE(frontEnd.checked[Id::fullScreen]);

    EXPECT_EQ(r.settings.width, 1280);
    EXPECT_EQ(r.settings.height, 960);
    EXPECT_FALSE(r.settings.fullScreen);
    EXPECT_TRUE(r.settings.glow);
    EXPECT_EQ(r.settings.multisample, 4);
    EXPECT_EQ(r.settings.refreshRate, 0);
    EXPECT_EQ(r.settings.backBufferFormat.bits, 32);
    EXPECT_TRUE(r.settings.backBufferFormat.hasAlpha());
    EXPECT_STREQ(r.settings.title, "QLN/Tiriven");
    EXPECT_TRUE(setupOptions.createMidi);
    EXPECT_TRUE(germanLyrics);
    EXPECT_TRUE(lyricsInGerman);
    EXPECT_EQ(drivers.started, 0);
}

// With fullScreen true in the configuration but the box unticked in the dialog, the window
// list starts at 160x120; the list is rebuilt after the click.
TEST_F(SetupDialogTest, UntickingFullScreenGivesTheWindowListWithoutTheConfiguredSize)
{
    configure("fullScreen true screenWidth 1024 screenHeight 768");
    Factory factory(fullScreenModes({{1024, 768, 60, Format::X8R8G8B8}}));
    frontEnd.script = {{command(Id::fullScreen)}, {command(Id::start)}};
    SetupDialog dialog(&frontEnd, factory, drivers);
    Outcome r = run(dialog);

    ASSERT_TRUE(r.finished);
    EXPECT_TRUE(frontEnd.checked[Id::fullScreen]);
    EXPECT_EQ(dialog.getResolutionBuilds(), 2);
    EXPECT_EQ(dialog.getResolutionTexts(), (Strings{"160x120", "320x240", "640x480", "800x600", "1024x768"}));
    EXPECT_EQ(r.settings.width, 160);
    EXPECT_EQ(r.settings.height, 120);
    EXPECT_FALSE(r.settings.fullScreen);
}

// Full-screen lists: modes are listed from the last one enumerated to the first, only the
// formats of the wanted depth make an entry, and the configured size is preselected at its
// lowest refresh rate, or at an entry without a rate.
TEST_F(SetupDialogTest, FullScreenListAndPreselection)
{
    struct Case {
        const char* name;
        const char* config;
        std::vector<GfxDisplayMode> modes;
        Strings texts;
        int selected;
    };
    const Case cases[] = {
        {"lowest rate wins",
         "fullScreen true screenWidth 1024 screenHeight 768",
         {{1024, 768, 85, Format::X8R8G8B8},
          {1024, 768, 60, Format::X8R8G8B8},
          {800, 600, 60, Format::A8R8G8B8},
          {1024, 768, 75, Format::X8R8G8B8},
          {640, 480, 60, Format::R5G6B5}},
         {"1024x768:32->75Hz", "800x600:32alpha->60Hz", "1024x768:32->60Hz", "1024x768:32->85Hz"},
         2},
        {"an unlisted size keeps the first entry",
         "fullScreen true screenWidth 1280 screenHeight 1024",
         {{1024, 768, 60, Format::X8R8G8B8}, {800, 600, 60, Format::R8G8B8}},
         {"800x600:24->60Hz", "1024x768:32->60Hz"},
         0},
        {"a mode without a rate wins without lowering the bar",
         "fullScreen true screenWidth 800 screenHeight 600",
         {{800, 600, 50, Format::X8R8G8B8}, {800, 600, 0, Format::X8R8G8B8}, {800, 600, 70, Format::X8R8G8B8}},
         {"800x600:32->70Hz", "800x600:32", "800x600:32->50Hz"},
         2},
        {"16-bit target lists only 16-bit modes",
         "fullScreen true 16BitTarget true screenWidth 640 screenHeight 480",
         {{640, 480, 60, Format::R5G6B5},
          {640, 480, 60, Format::X8R8G8B8},
          {640, 480, 72, Format::X1R5G5B5},
          {640, 480, 75, Format::A1R5G5B5}},
         {"640x480:15alpha->75Hz", "640x480:15->72Hz", "640x480:16->60Hz"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure((std::string("fastStart true ") + c.config).c_str());
        Factory factory(fullScreenModes(c.modes));
        ScriptedFrontEnd shown;
        SetupDialog dialog(&shown, factory, drivers);
        Outcome r = run(dialog);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(dialog.getResolutionTexts(), c.texts);
        EXPECT_EQ(shown.selection[Id::resolutions], c.selected);
        EXPECT_EQ(dialog.getResolutionIndex(), c.selected);
        EXPECT_TRUE(r.settings.fullScreen);
        const DisplayMode& mode = dialog.getDisplayModes()[c.selected];
        EXPECT_EQ(r.settings.width, mode.width);
        EXPECT_EQ(r.settings.refreshRate, mode.refreshRate);
        EXPECT_EQ(r.settings.backBufferFormat.getD3DFormat(), mode.format.getD3DFormat());
    }
}

// The lists are rebuilt only when what they depend on changes: 16BitTarget in a window leaves
// the resolution list alone, in full screen it rebuilds it; a new resolution rebuilds the
// antialiasing list, whose candidates follow the chosen mode's format.
TEST_F(SetupDialogTest, ListsRebuildWhenTheirKeysChange)
{
    configure("screenWidth 640 screenHeight 480 antialias 4");
    Factory factory(fullScreenModes({{800, 600, 60, Format::X8R8G8B8}, {1024, 768, 60, Format::A8R8G8B8},
                                     {640, 480, 60, Format::R5G6B5}}));
    factory.formatDependent = true;
    frontEnd.script = {
        {command(Id::bit16Target)},    // window: no resolution rebuild
        {command(Id::fullScreen)},     // full screen, 16-bit: rebuild
        {command(Id::bit16Target)},    // full screen, 32-bit: rebuild
        {command(Id::resolutions, 1)}, // 800x600 X8R8G8B8 offers 4 samples
        {command(Id::resolutions, 0)}, // 1024x768 A8R8G8B8 does not
        {command(Id::start)},
    };
    SetupDialog dialog(&frontEnd, factory, drivers);
    Outcome r = run(dialog);
    ASSERT_TRUE(r.finished);

    EXPECT_EQ(dialog.getResolutionBuilds(), 3);
    EXPECT_EQ(dialog.getResolutionTexts(), (Strings{"1024x768:32alpha->60Hz", "800x600:32->60Hz"}));
    // The first build, then one per changed key: 16BitTarget, full screen, 16BitTarget again and
    // the two resolution choices.
    EXPECT_EQ(dialog.getAntialiasBuilds(), 6);
    EXPECT_EQ(dialog.getAntialiasTexts(), (Strings{"no", "2"}));
    EXPECT_EQ(frontEnd.selection[Id::antialiasing], 0);
    EXPECT_EQ(r.settings.width, 1024);
    EXPECT_EQ(r.settings.multisample, 0);
}

TEST_F(SetupDialogTest, OfferedAntialiasValueIsPreselectedAfterChoosingAMode)
{
    configure("fullScreen true screenWidth 1024 screenHeight 768 antialias 4");
    Factory factory(fullScreenModes({{800, 600, 60, Format::X8R8G8B8}, {1024, 768, 60, Format::A8R8G8B8}}));
    factory.formatDependent = true;
    frontEnd.script = {{command(Id::resolutions, 1)}, {command(Id::start)}};
    SetupDialog dialog(&frontEnd, factory, drivers);
    Outcome r = run(dialog);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(dialog.getAntialiasTexts(), (Strings{"no", "2", "4"}));
    EXPECT_EQ(dialog.getAntialiasIndex(), 2);
    EXPECT_EQ(r.settings.width, 800);
    EXPECT_EQ(r.settings.multisample, 4);
}

// The sound list: "NoSound" first; musicOn preselects the first real driver when there is one,
// and the chosen driver is started after the dialog.
TEST_F(SetupDialogTest, SoundDriverPreselectionAndStart)
{
    struct Case {
        const char* config;
        Strings names;
        int started;
    };
    const Case cases[] = {
        {"fastStart true musicOn true", {"NoSound"}, 0},
        {"fastStart true musicOn true", {"NoSound", "pulse", "alsa"}, 1},
        {"fastStart true musicOn false", {"NoSound", "pulse"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config + std::string(" drivers ") + std::to_string(c.names.size()));
        configure(c.config);
        Factory factory;
        FakeDrivers sound;
        sound.names = c.names;
        ScriptedFrontEnd shown;
        SetupDialog dialog(&shown, factory, sound);
        Outcome r = run(dialog);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(shown.items[Id::soundDrivers], c.names);
        EXPECT_EQ(shown.selection[Id::soundDrivers], c.started);
        EXPECT_EQ(sound.started, c.started);
    }
}

// Lists that report no selection (-1) give their first entry: the adapter, the sound driver
// and the antialiasing value; a resolution of -1 is refused.
TEST_F(SetupDialogTest, NoSelectionMeansTheFirstEntry)
{
    configure("screenWidth 640 screenHeight 480 antialias 2 musicOn true");
    Factory factory;
    drivers.names = {"NoSound", "pulse"};
    frontEnd.script = {{command(Id::antialiasing, -1), command(Id::adapters, -1), command(Id::soundDrivers, -1)},
                       {command(Id::start)}};
    SetupDialog dialog(&frontEnd, factory, drivers);
    Outcome r = run(dialog);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.settings.multisample, 0);
    EXPECT_EQ(r.settings.adapter, 0);
    EXPECT_EQ(drivers.started, 0);
    EXPECT_FALSE(log.contains("ModeSelection failed"));

    ScriptedFrontEnd second;
    second.script = {{command(Id::resolutions, -1)}, {command(Id::start)}};
    SetupDialog refused(&second, factory, drivers);
    Outcome bad = run(refused);
    EXPECT_TRUE(bad.started);
    EXPECT_FALSE(bad.finished);
    EXPECT_EQ(log.count("ModeSelection failed"), 1);
}

// A full screen without a mode of the wanted depth: an empty list, only "no" to offer, and
// start is refused with "ModeSelection failed".
TEST_F(SetupDialogTest, EmptyResolutionListIsRefused)
{
    configure("fastStart true fullScreen true 16BitTarget true antialias 2");
    Factory factory(fullScreenModes({{1024, 768, 60, Format::X8R8G8B8}}));
    SetupDialog dialog(&frontEnd, factory, drivers);
    Outcome r = run(dialog);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.finished);
    EXPECT_TRUE(dialog.getResolutionTexts().empty());
    EXPECT_EQ(dialog.getAntialiasTexts(), (Strings{"no"}));
    EXPECT_EQ(log.count("ModeSelection failed"), 1);
    // A refused start is a failed run, unlike the ways out below.
    EXPECT_TRUE(fatalReported());
    EXPECT_EQ(drivers.started, -1);
}

// Every way out but start ends the program silently: the exit button, Escape, the window
// closed, a quit posted before the dialog ran (a fatal start-up report), and a quit posted
// while the antialiasing list was built.
TEST_F(SetupDialogTest, ExitPathsEndSilently)
{
    struct Case {
        const char* name;
        std::vector<std::vector<DialogEvent>> script{{}};
        bool quitBefore;
        bool desktopFails;
        int polls;
    };
    const Case cases[] = {
        {"exit button", {{}, {command(Id::exit), command(Id::start)}}, false, false, 2},
        {"escape", {{kind(Kind::Escape)}}, false, false, 1},
        {"window closed", {{kind(Kind::Quit)}}, false, false, 1},
        {"quit posted before", {{command(Id::start)}}, true, false, 0},
        {"desktop mode unknown", {{command(Id::start)}}, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        configure("screenWidth 640 screenHeight 480");
        RecordingConfig config;
        config.displayModeFails = c.desktopFails;
        Factory factory(config);
        ScriptedFrontEnd shown;
        shown.script = c.script;
        if (c.quitBefore) postQuit();
        SetupDialog dialog(&shown, factory, drivers);
        Outcome r = run(dialog);
        EXPECT_FALSE(r.started);
        EXPECT_FALSE(r.finished);
        EXPECT_TRUE(dialog.exitWasChosen());
        EXPECT_EQ(shown.polls, c.polls);
        EXPECT_TRUE(shown.closed);
        EXPECT_FALSE(log.contains("ModeSelection failed"));
        EXPECT_EQ(log.contains("Unable to detect Desktop DisplayMode for antialiasing"), c.desktopFails);
        EXPECT_EQ(drivers.started, -1);
        // Of these only the desktop mode's fatal report makes the run a failed one.
        EXPECT_EQ(fatalReported(), c.desktopFails);
        clearQuit();
    }
}

// Without a dialog (none can be made, or there is no front end at all) the program starts
// with the preselected entries instead of waiting for a click that cannot come.
TEST_F(SetupDialogTest, WithoutADialogStartsWithThePreselectedEntries)
{
    configure("screenWidth 800 screenHeight 600 isGerman true");
    Factory factory;
    frontEnd.opens = false;
    for (DialogFrontEnd* shown : {static_cast<DialogFrontEnd*>(&frontEnd), static_cast<DialogFrontEnd*>(nullptr)}) {
        log.clear();
        SetupDialog dialog(shown, factory, drivers);
        Outcome r = run(dialog);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.settings.width, 800);
        EXPECT_TRUE(germanLyrics);
        EXPECT_TRUE(log.contains("Not found"));
        EXPECT_TRUE(log.contains("no set-up dialog, starting with the preselected entries"));
    }
    EXPECT_EQ(frontEnd.polls, 0);
    EXPECT_TRUE(frontEnd.items.empty());
    EXPECT_FALSE(frontEnd.closed);
}

// An adapter whose identifier cannot be read is reported and keeps its place in the list, so
// that list indices stay adapter numbers; the lists are then built for the chosen adapter.
TEST_F(SetupDialogTest, AdapterListKeepsUnreadableAdapters)
{
    configure("fullScreen true screenWidth 640 screenHeight 480");
    RecordingConfig config;
    config.adapters = {{"First", "gl"}, {"Second", "gl"}, {"Third", "x11"}};
    config.modes = {{{640, 480, 60, Format::X8R8G8B8}}, {}, {{800, 600, 60, Format::X8R8G8B8}}};
    Factory factory(config);
    factory.unreadableAdapter = 1;
    frontEnd.script = {{command(Id::adapters, 2)}, {command(Id::start)}};
    SetupDialog dialog(&frontEnd, factory, drivers);
    Outcome r = run(dialog);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(log.count("couldn't get adapter"), 1);
    ASSERT_EQ(frontEnd.items[Id::adapters].size(), 3u);
    EXPECT_EQ(frontEnd.items[Id::adapters][0], "First :gl");
    EXPECT_EQ(frontEnd.items[Id::adapters][2], "Third :x11");
    EXPECT_EQ(dialog.getResolutionTexts(), (Strings{"800x600:32->60Hz"}));
    EXPECT_EQ(r.settings.adapter, 2);
    EXPECT_EQ(r.settings.width, 800);
}

// The options reach the settings and the globals; 16BitTextures switches the default texture
// format to 15 bits with alpha.
TEST_F(SetupDialogTest, OptionsReachTheSettings)
{
    configure("fastStart true screenWidth 640 screenHeight 480 16BitTextures true isStencil true softwareVertex true");
    Factory factory;
    SetupDialog dialog(&frontEnd, factory, drivers);
    Outcome r = run(dialog);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(defaultTextureFormat.bits, 15);
    EXPECT_TRUE(defaultTextureFormat.hasAlpha());
    EXPECT_TRUE(r.settings.stencil);
    EXPECT_TRUE(r.settings.softwareVertexProcessing);
    EXPECT_FALSE(r.settings.glow);
    EXPECT_FALSE(germanLyrics);
    EXPECT_TRUE(setupOptions.bit16Textures);

    configure("fastStart true screenWidth 640 screenHeight 480");
    defaultTextureFormat = TextureFormat();
    ScriptedFrontEnd plain;
    SetupDialog untouched(&plain, factory, drivers);
    ASSERT_TRUE(run(untouched).finished);
    EXPECT_EQ(defaultTextureFormat.bits, 32);
}

} // namespace
