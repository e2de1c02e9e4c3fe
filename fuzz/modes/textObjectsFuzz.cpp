// The text-object reader on arbitrary text, and every line of what it read.
#include <cstddef>
#include <cstdint>

#include "../core/silentSink.h"
#include "core/diagnostics.h"
#include "io/Tokenizer.h"
#include "modes/viewers/TextLine.h"
#include "modes/viewers/TextObject.h"
#include "modes/viewers/TextObjects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SilentSink sink;
    // Hooked up again for every input, because the end of the function takes the sink out.
    setDebugSink(&sink);
    clearQuit();
    Tokenizer tokens;
    tokens.setText(reinterpret_cast<const char*>(data), int(size));
    TextObjects objects;
    objects.readTokens(tokens);
    int characters = 0;
    for (int g = 0; g < objects.getCount(); ++g) {
        const TextObject* group = objects.get(g);
        // The lengths are added up only to make the run touch every name and line that was read.
        characters += group->name.getLength();
        for (int l = 0; l < group->getLineCount(); ++l) characters += group->getLine(l)->text.getLength();
    }
    setDebugSink(nullptr);
    // Storing to a volatile is a visible effect, so the compiler cannot drop the sum and the reads
    // behind it.
    volatile auto kept = characters;
    (void)kept;
    return 0;
}
