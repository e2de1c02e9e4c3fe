// The configuration file and the tokenizer under it.
#include "fuzzFolder.h"
#include "io/Tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder;
    folder.begin();
    folder.write("demo.cfg", data, size);
    demoConfig.loadIniFile("demo");
    for (int i = 0; i < demoConfig.getCount() && i < 64; ++i) {
        String name = demoConfig.getEntry(i).name;
        demoConfig.getInt(name);
        demoConfig.getBool(name);
        demoConfig.getString(name);
    }
    demoConfig.setString("miscPath", "x/");
    demoConfig.getInt("mode");

    // The tokenizer's two readers interleaved, as the script readers use them.
    Tokenizer tokens;
    tokens.setText(reinterpret_cast<const char*>(data), int(size));
    int p = 0;
    for (int round = 0; p < tokens.getLength(); ++round) {
        int before = p;
        if (round % 3 == 0) tokens.readQuotedString(p);
        else tokens.nextToken(p);
        if (p < before || p > tokens.getLength()) __builtin_trap();
    }
    return 0;
}
