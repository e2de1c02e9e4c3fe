#pragma once

// The show player on the recording device, with the sample show's pictures and scenes and an
// action script the test writes itself.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>

#include "bases/MainPart.h"
#include "bases/appGlobals.h"
#include "bases/resourceRenderer.h"
#include "core/diagnostics.h"
#include "effects/effectsTestSupport.h"
#include "modes/player/AktionsSkript.h"
#include "modes/player/PlayerPart.h"
#include "scriptFolder.h"

class PlayerTest : public ::testing::Test {
protected:
    // One player for the whole suite: its init loads the whole effect set.
    static void SetUpTestSuite()
    {
        useSampleShow();
        initMath();
        folder = new ScriptFolder();
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(showSampleFolder) / "data/misc"))
            if (entry.path().stem() != "remix")
                std::filesystem::copy(entry.path(), folder->root / "misc" / entry.path().filename());
        folder->useMisc();
        lyricsInGerman = false;
        gfx = new RecordingRenderer();
        ASSERT_TRUE(gfx->start());
        player = new PlayerPart(gfx->renderer.get());
        player->init();
        player->preload();
        gfx->renderer->beginScene();
    }
    static void TearDownTestSuite()
    {
        delete player;
        player = nullptr;
        rmTexture.clear();
        setResourceRenderer(nullptr);
        delete gfx;
        gfx = nullptr;
        delete folder;
        folder = nullptr;
        demoConfig.clear();
        quitRequested = false;
        clearQuit();
    }
    void TearDown() override
    {
        quitRequested = false;
        clearQuit();
    }

    // A new script, read and loaded as by F5, for the given revision; the time line starts
    // again and the show time is 0.
    static void useScript(const std::string& text, int revision = 1)
    {
        // Nothing after the last command: trailing blanks would read as one more, empty command.
        std::string trimmed = text;
        while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back()))) trimmed.pop_back();
        folder->write("eng", trimmed);
        // The reload runs the start handlers of the script it replaces: the earlier test's.
        player->script->clear();
        player->revision = revision;
        player->showTime = 0;
        player->timeLine = ScriptTimeLine();
        player->reloadScript(true);
        player->restartTimeLine();
    }
    // Updates until the show time is `time`, in one step.
    static void runTo(double time) { player->update(time - player->showTime); }

    static inline ScriptFolder* folder = nullptr;
    static inline RecordingRenderer* gfx = nullptr;
    static inline PlayerPart* player = nullptr;
};
