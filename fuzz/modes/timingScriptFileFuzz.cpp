// The timing script reader on arbitrary text, and every field of what it read.
#include <cstddef>
#include <cstdint>

#include "core/diagnostics.h"
#include "io/Tokenizer.h"
#include "modes/viewers/TimeStamp.h"
#include "modes/viewers/TimingScriptFile.h"

namespace {
class QuietSink : public DebugSink {
public:
    void write(const char*) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QuietSink sink;
    // Set for each input, since the sink is removed again before returning; being static, it
    // outlives every use.
    setDebugSink(&sink);
    clearQuit();
    Tokenizer tokens;
    tokens.setText(reinterpret_cast<const char*>(data), int(size));
    TimingScriptFile script;
    script.readTokens(tokens);
    float sum = 0;
    for (int i = 0; i < script.getCount(); ++i) {
        const TimeStamp* e = script.get(i);
        // Adding up the numbers and both name lengths touches each of these fields, so a memory
        // checker sees a bad one.
        sum += e->time + e->cameraTimeValue + e->fogPlaneValue + float(e->cameraName.getLength() + e->meshName.getLength());
    }
    setDebugSink(nullptr);
    // The volatile store keeps the sum, and with it the loop's reads, from being optimised away.
    volatile auto kept = sum;
    (void)kept;
    return 0;
}
