#include "sampleshow/features.h"
#include "sampleshow/soundtrack.h"

namespace sample {

void generateSoundtrack(SampleFolder& out)
{
    // 70 s, longer than the 64 s show; a new chord every 10 s and at the sections of the
    // sample script (titles at 0, scenes at 6, effects at 30 to 58, the end at 64).
    const std::vector<double> chordTimes = {0, 6, 10, 20, 30, 40, 50, 58, 60, 64};
    out.write(std::string(folder::music) + "soundtrack.mp3", encodeMp3(synthesiseSoundtrack(70.0, chordTimes), 2, 44100, 128));
}

} // namespace sample
