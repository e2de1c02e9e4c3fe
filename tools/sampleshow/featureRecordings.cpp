#include "sampleshow/features.h"
#include "sampleshow/recording.h"

namespace sample {

namespace {
// Every note of both recordings starts and ends on an odd tenth of a second: between two frames
// of a render-out at 5 or 25 frames a second, so that a press of 0.2 s is down in at least one
// frame at either rate.

// The controller of the flash layer, which adds its amount as white over the whole screen.
constexpr int flashController = 12;

// The live show replayed for 116 s: every part, its camera set-ups and element switches, the
// controller-driven layers, the lyrics, the greetings and the end screen.
Performance liveShow()
{
    Performance p;
    for (int c = 10; c <= 17; ++c) p.controller(0, c, 0);
    // Parts in the order PartSTD1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12 (slot 5, PartSTD4, comes last).
    const int sceneSlots[11] = {0, 2, 4, 7, 9, 11, 1, 3, 6, 8, 10};
    // The controller swept during the first seven parts: c11 soft dots, c12 flash, c13 pixel
    // fade, c14 cloud dissolve, c17 logo (over the dark metaballs, where it shows), c10 photo
    // wipe, c15 scan-line jitter.
    const int sweeps[7] = {11, 12, 13, 14, 17, 10, 15};
    for (int k = 0; k < 11; ++k) {
        double t = 0.1 + 8.0 * k;
        p.press(t, sceneSlots[k]);
        // Camera set-ups (the release-form parts change on the release).
        p.press(t + 2.6, 12);
        p.press(t + 5.0, 12);
        // Element switches, held.
        p.press(t + 1.0, 14, 1.5);
        p.press(t + 3.0, 15, 1.5);
        p.press(t + 5.4, 16, 1.5);
        // Peaks at 4 s into the part: on a frame at 5 and at 25 frames a second. The flash adds
        // its amount as white to the whole picture: at a third of the controller's range it
        // brightens the bright PartSTD2 without burning it white.
        if (k < 7) p.sweep(t + 1.9, sweeps[k], 4.0, sweeps[k] == flashController ? 40 : 127);
    }
    p.controller(40, 16, 127);
    // Lyrics, variant 1: shown while slot 17 is held, the next line every 2.4 s, one reset.
    p.note(40.1, 48 + 17, 100);
    for (int line = 0; line < 12; ++line) p.press(41.1 + 2.4 * line, 19);
    p.press(69.5, 18);
    p.note(70.1, 48 + 17, 0);
    // Lyrics, variant 0: shown while slot 20 is held, one next, one reset.
    p.note(72.1, 48 + 20, 100);
    p.press(74.1, 21);
    p.press(76.5, 22);
    p.note(78.1, 48 + 20, 0);
    // Greetings over PartSTD12 (chosen at 80.1 s): page 0 as slot 23 goes down, then a step
    // every 2.2 s through the other eleven pages to the last, blank one, which clears the
    // screen. A page's names need about 1.1 s to shrink into place, so each page stays at its
    // final size for about a second before the next arrives.
    const double greetingsStart = 82.1, pageTime = 2.2;
    p.note(greetingsStart, 48 + 23, 100);
    for (int page = 1; page < 12; ++page) p.press(greetingsStart + pageTime * page, 24);
    p.note(greetingsStart + pageTime * 11 + 1.0, 48 + 23, 0);
    // PartSTD4 arms the end screen; releasing its slot shows it for the rest of the run.
    p.note(108.1, 48 + 5, 100);
    p.note(112.1, 48 + 5, 0);
    // The last event marks the end of the performance.
    p.controller(116, 12, 0);
    return p;
}

// Ten seconds for quick runs: PartSTD1 with a pixel-fade sweep, PartSTD6 with an element
// switch, PartSTD4 and the end screen.
Performance liveShort()
{
    Performance p;
    p.press(0.1, 0);
    p.sweep(1.0, 13, 2);
    p.press(4.1, 9);
    p.press(5.1, 14, 1.0);
    p.note(7.1, 48 + 5, 100);
    p.note(8.1, 48 + 5, 0);
    p.controller(10, 13, 0);
    return p;
}
} // namespace

void generateRecordings(SampleFolder& out)
{
    out.write(std::string(folder::demo) + "liveshow.dmo", liveShow().packed());
    out.write(std::string(folder::demo) + "liveshort.dmo", liveShort().packed());
}

} // namespace sample
