#include "sampleshow/features.h"
#include "sampleshow/recording.h"

namespace sample {

namespace {
// The live show replayed for about 100 s: every part, its camera set-ups and element switches,
// the controller-driven layers, the lyrics, the greetings and the end screen.
Performance liveShow()
{
    Performance p;
    for (int c = 10; c <= 17; ++c) p.controller(0, c, 0);
    // Parts in the order PartSTD1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12 (slot 5, PartSTD4, comes last).
    const int sceneSlots[11] = {0, 2, 4, 7, 9, 11, 1, 3, 6, 8, 10};
    // The controller swept during the first seven parts.
    const int sweeps[7] = {11, 12, 13, 14, 15, 10, 17};
    for (int k = 0; k < 11; ++k) {
        double t = 0.1 + 8.0 * k;
        p.press(t, sceneSlots[k]);
        p.press(t + 2.7, 12);
        p.press(t + 5.0, 12);
        p.press(t + 1.0, 14, 1.5);
        p.press(t + 3.0, 15, 1.5);
        p.press(t + 5.5, 16, 1.5);
        if (k < 7) p.sweep(t + 2.0, sweeps[k], 4.0);
    }
    p.controller(40, 16, 127);
    // Lyrics, variant 1: shown while slot 17 is held, a new line every 2.5 s, one reset.
    p.note(40, 48 + 17, 100);
    for (int line = 0; line < 12; ++line) p.press(41 + 2.5 * line, 19);
    p.press(69.5, 18);
    p.note(70, 48 + 17, 0);
    // Lyrics, variant 0.
    p.note(72, 48 + 20, 100);
    p.press(74, 21);
    p.press(76.5, 22);
    p.note(78, 48 + 20, 0);
    // Greetings, twelve pages.
    p.note(80, 48 + 23, 100);
    for (int page = 0; page < 12; ++page) p.press(80.4 + 0.8 * page, 24);
    p.note(90, 48 + 23, 0);
    // PartSTD4 arms the end screen; releasing its slot shows it for the rest of the run.
    p.note(92, 48 + 5, 100);
    p.note(96, 48 + 5, 0);
    return p;
}

Performance liveShort()
{
    Performance p;
    p.press(0, 0);
    p.sweep(1, 13, 2);
    p.press(4, 9);
    p.press(5, 14, 1.0);
    p.note(7, 48 + 5, 100);
    p.note(8, 48 + 5, 0);
    return p;
}
} // namespace

void generateRecordings(SampleFolder& out)
{
    out.write(std::string(folder::demo) + "liveshow.dmo", liveShow().packed());
    out.write(std::string(folder::demo) + "liveshort.dmo", liveShort().packed());
}

} // namespace sample
