#include "sampleshow/features.h"
#include "sampleshow/recording.h"
#include "sampleshow/soundtrack.h"

namespace sample {

void generateFoundation(SampleFolder& out)
{
    // The replay of a performance without events: every mode with live input off needs one.
    const std::vector<uint8_t> zeroCount = {0, 0, 0, 0};
    out.write(std::string(folder::demo) + "empty.dmo", packBytes(zeroCount));
    // A container of no entries (count 0), for the container tests.
    out.write("emptycontainer.pkd", packBytes(zeroCount));

    // One second of 440 Hz, mono, 32 kbit/s: a soundtrack of known length for the sound tests.
    out.write(std::string(folder::music) + "tone1s.mp3", encodeMp3(synthesiseTone(1.0, 440.0), 1, 44100, 32));

    // Picture fixtures for the JPEG reader: bars of known colours, a grey ramp, a picture whose
    // width is no power of two, and a file cut off in the middle of its data.
    Picture bars(64, 32);
    const Rgb barColours[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    bars.paint([&](double u, double) { return barColours[int(u * 4)]; });
    out.picture("fixturergb", bars, JpegKind::Sharp);
    Picture ramp(32, 32);
    ramp.paint([](double u, double) { double g = std::floor(u * 32) * 8 / 255.0; return Rgb{g, g, g}; });
    out.picture("fixturegrey", ramp, JpegKind::GreyExact);
    Picture wide(250, 2);
    wide.paint([](double u, double v) { return Rgb{u, v < 0.5 ? 0.2 : 0.8, 1 - u}; });
    out.picture("fixture250x2", wide, JpegKind::Sharp);
    Picture photo(128, 128);
    photo.paint([](double u, double v) { return Rgb{u, v, 0.5 + 0.5 * std::sin(u * 12)}; });
    std::vector<uint8_t> whole = encodeJpeg(photo, JpegKind::Photo);
    whole.resize(whole.size() / 2);
    out.write(std::string(folder::textures) + "fixturecut.jpg", whole);

    // Folders the program writes into but never creates.
    out.makeFolder(folder::renderOut);
    out.makeFolder(folder::qln);
}

} // namespace sample
