#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Array.h"
#include "core/String.h"
#include "render/TextureFormat.h"

class DialogFrontEnd;
class GfxFactory;
class SoundSystem;

// The set-up dialog in which the viewer picks adapter, resolution, antialiasing, sound driver
// and a few options before the program starts, and the settings it hands to the Application.
// The model here owns the lists, the option flags, the selection rules and the dialog loop; the
// window itself is a DialogFrontEnd.

// One entry of the resolution list.
struct DisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    TextureFormat format;     // back-buffer pixel format
    int32_t refreshRate = 0;  // Hz; 0 = not specified
};

// What the set-up dialog hands to Application::create.
struct StartupSettings {
    int32_t width = 0;
    int32_t height = 0;
    bool fullScreen = false;
    void* instance = nullptr;  // the module instance; there is none on this platform
    bool stencil = false;
    const char* title = "QLN/Tiriven";
    bool softwareVertexProcessing = false;
    TextureFormat backBufferFormat;
    bool glow = false;
    int32_t adapter = 0;
    int32_t refreshRate = 0;
    int32_t multisample = 0;
};

// The dialog's option flags, one per check box.
struct SetupOptions {
    bool fullScreen = false;
    bool softwareVertex = false;
    bool createMidi = false;
    bool bit16Target = false;
    bool glow = false;
    bool stencil = false;
    bool germanLyrics = false;
    bool bit16Textures = false;
};

// The final option flags of the dialog once the program starts; the Application reads
// createMidi from here.
extern SetupOptions setupOptions;

// The sound drivers the dialog lists and the one it starts; entry 0 is "NoSound".
class SoundDriverList {
public:
    virtual ~SoundDriverList() = default;
    virtual int getDriverCount() = 0;
    virtual String getDriverName(int index) = 0;
    virtual void initSetSoundDriver(int index) = 0;
};

// The drivers of a SoundSystem.
class SoundSystemDrivers : public SoundDriverList {
public:
    explicit SoundSystemDrivers(SoundSystem& sound) : sound(sound) {}
    int getDriverCount() override;
    String getDriverName(int index) override;
    void initSetSoundDriver(int index) override;

private:
    SoundSystem& sound;
};

class SetupDialog {
public:
    // The configuration is read from demoConfig. frontEnd may be null: the dialog then cannot
    // be shown and the program starts with the preselected entries.
    SetupDialog(DialogFrontEnd* frontEnd, GfxFactory& factory, SoundDriverList& drivers);

    // Opens the dialog and runs its loop until start, exit, Escape, fastStart or a quit ends
    // it; closes the front end. True when start was chosen.
    bool run();

    // After run: false when the program must end (exit chosen, silently; or no valid
    // resolution, with the box "ModeSelection failed"). Otherwise switches the default texture
    // format for 16-bit textures, fills the settings, publishes the option flags
    // (setupOptions, germanLyrics) and starts the chosen sound driver.
    bool finish(StartupSettings& settings);

    // The state, for the Application's set-up and for inspection.
    const SetupOptions& getOptions() const { return options; }
    const Array<DisplayMode>& getDisplayModes() const { return displayModes; }
    const Array<int>& getAntialiasValues() const { return antialiasValues; }
    const std::vector<std::string>& getResolutionTexts() const { return resolutionTexts; }
    const std::vector<std::string>& getAntialiasTexts() const { return antialiasTexts; }
    const std::vector<std::string>& getAdapterTexts() const { return adapterTexts; }
    const std::vector<std::string>& getSoundDriverTexts() const { return soundDriverTexts; }
    int getResolutionIndex() const { return resolutionIndex; }
    int getAntialiasIndex() const { return antialiasIndex; }
    int getAdapterIndex() const { return adapterIndex; }
    int getSoundDriverIndex() const { return soundDriverIndex; }
    bool exitWasChosen() const { return exitChosen; }
    // How often each list was built.
    int getResolutionBuilds() const { return resolutionBuilds; }
    int getAntialiasBuilds() const { return antialiasBuilds; }

private:
    void openDialog();
    void readOptions();
    void fillAdapterList();
    void fillSoundDriverList();
    void rebuildResolutionList();
    void rebuildAntialiasList();
    void handleMessages();
    void toggleOption(int controlId);
    void end(bool exit);
    // The adapter to ask and to start on: an index outside the list means entry 0.
    int effectiveAdapter() const;

    DialogFrontEnd* frontEnd;
    GfxFactory& factory;
    SoundDriverList& drivers;

    SetupOptions options;
    bool configuredFullScreen = false;
    int screenWidth = 0;
    int screenHeight = 0;

    int resolutionIndex = 0;
    int antialiasIndex = 0;
    int adapterIndex = 0;
    int soundDriverIndex = 0;

    bool shown = false;
    bool running = false;
    bool exitChosen = false;
    bool fastStart = false;
    // A list is built on the first pass whatever its key, then whenever its key changes.
    bool resolutionBuilt = false;
    bool antialiasBuilt = false;
    int64_t resolutionKey = 0;
    int64_t antialiasKey = 0;
    int resolutionBuilds = 0;
    int antialiasBuilds = 0;

    Array<DisplayMode> displayModes;
    Array<int> antialiasValues;
    std::vector<std::string> resolutionTexts;
    std::vector<std::string> antialiasTexts;
    std::vector<std::string> adapterTexts;
    std::vector<std::string> soundDriverTexts;
};
