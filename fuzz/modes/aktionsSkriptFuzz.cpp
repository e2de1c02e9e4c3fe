// The action script reader and the parameter getters the command words use.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bases/appGlobals.h"
#include "core/diagnostics.h"
#include "core/wFile.h"
#include "io/IniFile.h"
#include "io/dataPath.h"
#include "modes/player/AktionsSkript.h"

namespace {

class QuietSink : public DebugSink {
public:
    void write(const char*) override {}
};

// A private program folder for the run, removed at exit.
struct ScriptFolder {
    std::filesystem::path root;
    QuietSink sink;
    ScriptFolder()
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/skriptfuzzXXXXXX";
        root = mkdtemp(pattern);
        setenv("SHOW_PROGRAM_DIR", root.c_str(), 1);
        initFileIO();
        containerInUse = false;
        recordOpenedFiles = false;
        setDebugSink(&sink);
    }
    ~ScriptFolder()
    {
        // The sink is a member of this object, so it is unhooked before it is destroyed.
        setDebugSink(nullptr);
        std::filesystem::remove_all(root);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ScriptFolder folder;
    const std::filesystem::path& root = folder.root;
    clearQuit();
    for (const char* name : {"remix.eng", "remix.ger"})
        std::ofstream(root / name, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    // An odd size sets the flag: 7 bytes give true, 8 give false. Both files hold the same bytes,
    // so the flag never decides whether there is a script to read.
    lyricsInGerman = size % 2 == 1;

    static AktionsSkript script;
    script.read();
    for (int i = 0; i < script.getCount(); ++i) {
        const Aktion& a = script[i];
        // The index runs one past the last parameter on purpose: with two parameters k takes 0, 1
        // and 2, and the getters must cope with the missing one.
        for (int k = 0; k <= a.getParameterCount(); ++k) {
            AktionsSkript::getParameter(a, k);
            AktionsSkript::getParameterFloat(a, k);
            AktionsSkript::getParameterString(a, k);
            AktionsSkript::getParameterInt(a, k);
        }
    }
    return 0;
}
