// The show clock, the time line, the effects' and scenes' clocks, and the authoring keys.

#include "effects/Effect20.h"
#include "liveshow/RemixFader.h"
#include "modes/player/PlayerEffects.h"
#include "modes/player/PlayerPart.h"
#include "modes/player/SceneEntry.h"
#include "platform/SoundSystem.h"

namespace {

enum Key {
    keySpace = 0x20,
    keyPageUp = 0x21,
    keyPageDown = 0x22,
    keyHome = 0x24,
    key1 = 0x31,
    key2 = 0x32,
    key3 = 0x33,
    key4 = 0x34,
    keyS = 0x53,
    keyT = 0x54,
    keyF5 = 0x74,
    keyF6 = 0x75,
};

} // namespace

void PlayerPart::putMusicAtShowTime() { soundSystem.seekTo((long long)(showTime * 1000.0)); }

void PlayerPart::update(double seconds)
{
    double a = paused ? 0.0 : seconds;
    // Each held key replaces the step of the lines before it; the show never goes below 0.
    if (pageDownHeld) {
        a = -step;
        if (showTime + a < 0) a = -showTime;
    }
    if (pageUpHeld) {
        a = step;
        if (showTime + a < 0) a = -showTime;
    }
    if (homeHeld) a = -showTime;
    showTime += a;
    // The music, which plays on between frames, is put where the keys moved the show, not
    // moved by the same step: so what is heard stays with what is shown.
    if (pageDownHeld || pageUpHeld || homeHeld) putMusicAtShowTime();

    if (script) {
        if (revision == 1)
            timeLine.play(*script, *this, float(showTime));
        else if (revision == 2)
            timeLine.seek(*script, *this, float(showTime));
    }

    // The same signed step as the show, so the effects run backwards while the author rewinds.
    if (effects) effects->advanceTime(a);
    if (fader) fader->advanceTime(a);

    for (int i = 0; i < usedScenes.getCount(); i++) {
        SceneEntry* entry = getSceneEntry(usedScenes[i]);
        if (!entry || !entry->scene || !entry->animated) continue;
        entry->time += float(a * entry->timeScale);
        if (entry->time < 0) entry->time = 0;
    }
}

void PlayerPart::onKey(int key, int released)
{
    bool down = released == 0;
    if (revision == 2) {
        switch (key) {
        case keySpace:
            if (!down) return;
            // The music plays on during the pause; on resume it goes to where the show stands.
            paused = !paused;
            if (!paused) putMusicAtShowTime();
            return;
        case keyPageUp: pageUpHeld = down; return;
        case keyPageDown: pageDownHeld = down; return;
        case keyHome: homeHeld = down; return;
        case key1: step = 0.01f; return;
        case key2: step = 0.1f; return;
        case key3: step = 1.0f; return;
        case key4: step = 5.0f; return;
        case keyS:
            if (!down) return;
            musicVolumeOn = !musicVolumeOn;
            soundSystem.setVolume(musicVolumeOn ? 1.0f : 0.0f);
            return;
        case keyF5: reloadScript(true); return;
        case keyF6: reloadScript(false); return;
        default: break;
        }
    }
    if (key == keyT && down) overlayOn = !overlayOn;
}
