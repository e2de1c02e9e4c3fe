/*
 * Turns the configuration and the user's choices in the start-up dialog into StartupSettings. The
 * loop in run brings the resolution list up to date, then the antialiasing list that depends on
 * it, then takes the dialog's events, until end clears running. Events change only option flags
 * and list indices; each list notices through a key built from its inputs that it has to be
 * rebuilt. After run, finish reads the same flags, indices and lists to fill in the settings.
 * Without a dialog the loop makes one pass and the preselected entries are used.
 */
#include "app/SetupDialog.h"

#include <string>

#include "bases/appGlobals.h"
#include "core/diagnostics.h"
#include "host/dialog/DialogFrontEnd.h"
#include "host/gfx/GfxDevice.h"
#include "host/window/messageBox.h"
#include "io/IniFile.h"
#include "platform/SoundSystem.h"

SetupOptions setupOptions;

namespace {

namespace Id = DialogControlId;

// The start-up checks' own box: logged, and shown where a box can be shown.
void warningBox(const char* text)
{
    debugLog(text);
    showMessageBox("Blenkerwusch", text, BoxIcon::Warning);
}

// The windowed sizes offered after the configured one.
struct Size {
    int width, height;
};
// Offered as they stand, without asking the adapter about them.
constexpr Size windowSizes[] = {{160, 120}, {320, 240}, {640, 480}, {800, 600}, {1024, 768}};

// The multisample candidates in list order; "no" is always offered.
struct Candidate {
    const char* text;
    int value;
};
constexpr Candidate antialiasCandidates[] = {{"no", 0}, {"2", 2}, {"4", 4}, {"8", 8}};

// The display formats that make a full-screen entry, and the TextureFormat each gets.
bool formatForMode(Format format, bool bit16Target, TextureFormat& out)
{
    // The two groups of formats do not overlap, so switching the 16-bit target exchanges the whole
    // full-screen list. The output is written only when the result is true.
    if (bit16Target) {
        switch (format) {
        case Format::R5G6B5: out.set16Bit(); return true;
        case Format::X1R5G5B5: out.set15Bit(false); return true;
        case Format::A1R5G5B5: out.set15Bit(true); return true;
        default: return false;
        }
    }
    switch (format) {
    case Format::X8R8G8B8: out.set32Bit(false); return true;
    case Format::A8R8G8B8: out.set32Bit(true); return true;
    case Format::R8G8B8: out.set24Bit(); return true;
    default: return false;
    }
}

// A full-screen entry reads like 1024x768:32alpha->60Hz, where the alpha and rate parts appear
// only if the mode has them; a windowed one is just 640x480.
std::string modeText(const DisplayMode& mode, bool fullScreen)
{
    std::string text = std::to_string(mode.width) + "x" + std::to_string(mode.height);
    if (!fullScreen) return text;
    text += ":" + std::to_string(mode.format.bits);
    if (mode.format.hasAlpha()) text += "alpha";
    if (mode.refreshRate != 0) text += "->" + std::to_string(mode.refreshRate) + "Hz";
    return text;
}

// Also catches -1, the index of a list without a selection.
bool outside(int index, int count) { return index < 0 || index >= count; }

} // namespace

int SoundSystemDrivers::getDriverCount() { return sound.getDriverCount(); }

String SoundSystemDrivers::getDriverName(int index) { return sound.getDriverName(index); }

void SoundSystemDrivers::initSetSoundDriver(int index) { sound.initSetSoundDriver(index); }

SetupDialog::SetupDialog(DialogFrontEnd* frontEnd, GfxFactory& factory, SoundDriverList& drivers)
    : frontEnd(frontEnd), factory(factory), drivers(drivers)
{
}

bool SetupDialog::run()
{
    openDialog();
    while (running) {
        // The resolution list comes first because its selected index and mode decide what the
        // antialiasing list is tested against.
        rebuildResolutionList();
        rebuildAntialiasList();
        handleMessages();
        if (!running) break;
        // Without a dialog nobody can press start, so the dialog starts as with fastStart.
        if (fastStart || !shown) end(false);
    }
    if (frontEnd && shown) frontEnd->close();
    // Set on exit too, where finish returns before reaching its own assignment.
    germanLyrics = options.germanLyrics;
    return !exitChosen;
}

void SetupDialog::openDialog()
{
    // From here on shown implies a front end that is not null, so later code tests shown alone.
    shown = frontEnd && frontEnd->open("Qln/Tiriven");
    if (!shown) {
        debugLog("Not found");
        debugLog("SetupDialog::run - no set-up dialog, starting with the preselected entries");
    }
    running = true;
    exitChosen = false;
    readOptions();
    resolutionIndex = 0;
    quitRequested = false;
    // Forces both lists to be built on the first pass, even if their keys equal those of an
    // earlier run.
    resolutionBuilt = antialiasBuilt = false;
    fillAdapterList();
    fillSoundDriverList();
}

void SetupDialog::readOptions()
{
    bool fullScreen = demoConfig.getBool("fullScreen");
    bool softwareVertex = demoConfig.getBool("softwareVertex");
    bool createMidi = demoConfig.getBool("createMidi");
    bool bit16Target = demoConfig.getBool("16BitTarget");
    bool glow = demoConfig.getBool("isGlow");
    bool stencil = demoConfig.getBool("isStencil");
    bool german = demoConfig.getBool("isGerman");
    bool bit16Textures = demoConfig.getBool("16BitTextures");
    screenWidth = demoConfig.getInt("screenWidth");
    screenHeight = demoConfig.getInt("screenHeight");
    // Keeps the configured value, while options.fullScreen follows the check box;
    // rebuildResolutionList needs both.
    configuredFullScreen = fullScreen;
    // The configuration cannot change while the dialog runs, so fastStart is read once rather
    // than on every pass of the loop.
    fastStart = demoConfig.getBool("fastStart");

    // Each check box starts from its key, in the order the dialog ticks them.
    const struct {
        int id;
        bool key;
        bool& flag;
    } boxes[] = {
        {Id::germanLyrics, german, options.germanLyrics},   {Id::fullScreen, fullScreen, options.fullScreen},
        {Id::softwareVertex, softwareVertex, options.softwareVertex},
        {Id::createMidi, createMidi, options.createMidi},   {Id::bit16Target, bit16Target, options.bit16Target},
        {Id::glow, glow, options.glow},                     {Id::stencil, stencil, options.stencil},
        {Id::bit16Textures, bit16Textures, options.bit16Textures},
    };
    // The flags are set even without a dialog, so that such a start still follows the
    // configuration.
    for (const auto& box : boxes) {
        box.flag = box.key;
        if (shown) frontEnd->setChecked(box.id, box.key);
    }
}

void SetupDialog::fillAdapterList()
{
    adapterTexts.clear();
    uint32_t count = factory.adapterCount();
    for (uint32_t i = 0; i < count; ++i) {
        GfxAdapterInfo info;
        if (factory.adapterInfo(i, info) != GfxResult::Ok) {
            warningBox("couldn't get adapter");
            // The entry stays, so that list indices remain adapter numbers.
            adapterTexts.push_back("Adapter " + std::to_string(i) + " :unknown");
            continue;
        }
        adapterTexts.push_back(info.description + " :" + info.driver);
    }
    adapterIndex = 0;
    if (shown) {
        frontEnd->setItems(Id::adapters, adapterTexts);
        frontEnd->setSelection(Id::adapters, 0);
    }
}

void SetupDialog::fillSoundDriverList()
{
    soundDriverTexts.clear();
    int count = drivers.getDriverCount();
    for (int i = 0; i < count; ++i) soundDriverTexts.push_back(drivers.getDriverName(i).getText());
    // Entry 1 needs both musicOn and at least two drivers; with a single driver the index stays 0
    // whatever the key says.
    soundDriverIndex = count > 1 && demoConfig.getBool("musicOn") ? 1 : 0;
    if (shown) {
        frontEnd->setItems(Id::soundDrivers, soundDriverTexts);
        frontEnd->setSelection(Id::soundDrivers, soundDriverIndex);
    }
}

// An adapter list that is empty or has no selection counts as adapter 0, so the result can go
// straight to the factory.
int SetupDialog::effectiveAdapter() const
{
    return outside(adapterIndex, static_cast<int>(adapterTexts.size())) ? 0 : adapterIndex;
}

void SetupDialog::rebuildResolutionList()
{
    bool fullScreen = options.fullScreen;
    int64_t key = (fullScreen ? 1 : 0) | (fullScreen && options.bit16Target ? 2 : 0) | (options.stencil ? 4 : 0) |
                  (static_cast<int64_t>(effectiveAdapter()) << 3);
    // Full screen with stencil on adapter 1, without the 16-bit target, gives 1 + 4 + 8 = 13. The
    // 16-bit target counts only in full screen, because the windowed list does not depend on it;
    // toggling it in a window therefore keeps the chosen size. A rebuild puts the selection back
    // to the preselected entry.
    if (resolutionBuilt && key == resolutionKey) return;
    resolutionBuilt = true;
    resolutionKey = key;
    ++resolutionBuilds;

    displayModes.clear();
    uint32_t adapter = static_cast<uint32_t>(effectiveAdapter());
    if (fullScreen) {
        // Walks the adapter's modes from last to first, so the list shows them in reverse. The
        // signed index lets an adapter without modes start at -1 and skip the loop.
        for (int i = static_cast<int>(factory.modeCount(adapter)) - 1; i >= 0; --i) {
            GfxDisplayMode mode;
            if (factory.mode(adapter, static_cast<uint32_t>(i), mode) != GfxResult::Ok) continue;
            DisplayMode entry;
            if (!formatForMode(mode.format, options.bit16Target, entry.format)) continue;
            entry.width = static_cast<int32_t>(mode.width);
            entry.height = static_cast<int32_t>(mode.height);
            entry.refreshRate = static_cast<int32_t>(mode.refreshRate);
            *displayModes.append() = entry;
        }
    } else {
        // The configured size leads the windowed list, and is thereby preselected, only when the
        // configuration itself asks for a window. Otherwise the list begins with 160x120.
        if (!configuredFullScreen) {
            DisplayMode* entry = displayModes.append();
            entry->width = screenWidth;
            entry->height = screenHeight;
        }
        for (const Size& size : windowSizes) {
            DisplayMode* entry = displayModes.append();
            entry->width = size.width;
            entry->height = size.height;
        }
    }

    resolutionTexts.clear();
    for (const DisplayMode& mode : displayModes) resolutionTexts.push_back(modeText(mode, fullScreen));

    // In full screen the configured size is preselected at its lowest refresh rate; an entry
    // without a rate wins without lowering the bar.
    int selection = 0;
    if (fullScreen) {
        // Matching entries with the rates 75, 60 and 85 select the one with 60. If no entry has
        // the configured size, entry 0 stays selected.
        int lowest = 10000;
        for (int i = 0; i < displayModes.getCount(); ++i) {
            const DisplayMode& mode = displayModes[i];
            if (mode.width != screenWidth || mode.height != screenHeight) continue;
            if (mode.refreshRate == 0) {
                selection = i;
            } else if (mode.refreshRate < lowest) {
                selection = i;
                lowest = mode.refreshRate;
            }
        }
    }
    if (shown) {
        frontEnd->setItems(Id::resolutions, resolutionTexts);
        frontEnd->setSelection(Id::resolutions, selection);
    }
    // Stored directly rather than left to a dialog event, since the antialiasing list is rebuilt
    // next and reads it, with or without a dialog.
    resolutionIndex = selection;
}

void SetupDialog::rebuildAntialiasList()
{
    // resolutionIndex + 1 keeps "no selection" (-1) apart from entry 0.
    int64_t key = (static_cast<int64_t>(resolutionIndex) + 1) | (static_cast<int64_t>(options.bit16Target) << 32) |
                  (static_cast<int64_t>(options.fullScreen) << 33) | (static_cast<int64_t>(effectiveAdapter()) << 34);
    // The resolution takes the low 32 bits, the 16-bit target bit 32, full screen bit 33 and the
    // adapter the bits from 34 up. Entry 2 in full screen on adapter 1 gives 3 + 2^33 + 2^34.
    if (antialiasBuilt && key == antialiasKey) return;
    antialiasBuilt = true;
    antialiasKey = key;
    ++antialiasBuilds;

    // Each rebuild preselects the configured value again, not the one last picked in the dialog.
    int wanted = demoConfig.getInt("antialias");
    antialiasValues.clear();
    antialiasTexts.clear();
    uint32_t adapter = static_cast<uint32_t>(effectiveAdapter());

    // The surface format the candidates are tested with: the chosen mode's in full screen, the
    // desktop's in a window. Without one only "no" can be offered.
    bool haveFormat = false;
    Format surface = Format::Unknown;
    if (options.fullScreen) {
        if (!outside(resolutionIndex, displayModes.getCount())) {
            surface = displayModes[resolutionIndex].format.getD3DFormat();
            haveFormat = true;
        }
    } else {
        GfxDisplayMode desktop;
        if (factory.displayMode(adapter, desktop) == GfxResult::Ok) {
            surface = desktop.format;
            haveFormat = true;
        } else {
            fatalError("Unable to detect Desktop DisplayMode for antialiasing");
        }
    }

    int selection = 0;
    for (const Candidate& candidate : antialiasCandidates) {
        if (candidate.value != 0) {
            if (!haveFormat) continue;
            if (factory.checkMultiSampleType(adapter, surface, !options.fullScreen,
                                             multiSamples(static_cast<uint32_t>(candidate.value))) != GfxResult::Ok)
                continue;
        }
        // The count before the append is the index this candidate is about to get. If 2 is refused
        // and 4 is wanted and supported, the values are 0 and 4 and the selection is 1. A wanted
        // value that is refused leaves "no" selected.
        if (candidate.value == wanted) selection = antialiasValues.getCount();
        *antialiasValues.append() = candidate.value;
        antialiasTexts.push_back(candidate.text);
    }
    if (shown) {
        frontEnd->setItems(Id::antialiasing, antialiasTexts);
        frontEnd->setSelection(Id::antialiasing, selection);
    }
    antialiasIndex = selection;
}

void SetupDialog::handleMessages()
{
    // A quit posted before or during the dialog (a fatal report) ends it as exit does.
    if (quitPosted()) {
        end(true);
        return;
    }
    if (!shown) return;
    std::vector<DialogEvent> events;
    frontEnd->poll(events);
    for (const DialogEvent& event : events) {
        // Events behind a start or an exit in the same batch are dropped.
        if (!running) return;
        switch (event.kind) {
        case DialogEvent::Kind::Quit:
        case DialogEvent::Kind::Escape:
            end(true);
            break;
        case DialogEvent::Kind::Command:
            switch (event.id) {
            case Id::start: end(false); break;
            case Id::exit: end(true); break;
            // Only the index is stored here; the next pass of the loop sees the changed key and
            // rebuilds the antialiasing list.
            case Id::resolutions: resolutionIndex = event.selection; break;
            case Id::antialiasing: antialiasIndex = event.selection; break;
            case Id::adapters: adapterIndex = event.selection; break;
            case Id::soundDrivers: soundDriverIndex = event.selection; break;
            default: toggleOption(event.id); break;
            }
            break;
        }
    }
}

// Flips the flag without asking the control for its state. The two stay in step because
// readOptions gave both the same starting value. Ids that belong to no check box are ignored.
void SetupDialog::toggleOption(int controlId)
{
    bool* flag = nullptr;
    switch (controlId) {
    case Id::fullScreen: flag = &options.fullScreen; break;
    case Id::softwareVertex: flag = &options.softwareVertex; break;
    case Id::createMidi: flag = &options.createMidi; break;
    case Id::bit16Target: flag = &options.bit16Target; break;
    case Id::glow: flag = &options.glow; break;
    case Id::stencil: flag = &options.stencil; break;
    case Id::bit16Textures: flag = &options.bit16Textures; break;
    case Id::germanLyrics: flag = &options.germanLyrics; break;
    default: return;
    }
    *flag = !*flag;
}

void SetupDialog::end(bool exit)
{
    // Set but not cleared here, so a start cannot undo an exit.
    if (exit) exitChosen = true;
    running = false;
}

// Both false returns come before the first write to settings, so the caller's values survive an
// exit or a failed selection.
bool SetupDialog::finish(StartupSettings& settings)
{
    if (exitChosen) return false;
    // Reached when the list has no selection, or is empty because none of the adapter's modes fits
    // the full-screen options.
    if (outside(resolutionIndex, displayModes.getCount())) {
        warningBox("ModeSelection failed");
        markFatal();
        return false;
    }
    if (options.bit16Textures) defaultTextureFormat.set15Bit(true);

    const DisplayMode& mode = displayModes[resolutionIndex];
    settings = StartupSettings();
    settings.width = mode.width;
    settings.height = mode.height;
    settings.fullScreen = options.fullScreen;
    settings.stencil = options.stencil;
    settings.softwareVertexProcessing = options.softwareVertex;
    settings.backBufferFormat = mode.format;
    settings.glow = options.glow;
    settings.adapter = effectiveAdapter();
    settings.refreshRate = mode.refreshRate;
    // A list that reports no selection means its first entry.
    int antialias = outside(antialiasIndex, antialiasValues.getCount()) ? 0 : antialiasIndex;
    // The values, not the list index, go into the settings: with the list 0 and 4, index 1 means 4
    // samples.
    settings.multisample = antialiasValues.getCount() > 0 ? antialiasValues[antialias] : 0;

    setupOptions = options;
    germanLyrics = options.germanLyrics;
    // As with the other lists, a missing selection means entry 0, which is also passed on when
    // there are no drivers.
    int driver = outside(soundDriverIndex, static_cast<int>(soundDriverTexts.size())) ? 0 : soundDriverIndex;
    drivers.initSetSoundDriver(driver);
    return true;
}
