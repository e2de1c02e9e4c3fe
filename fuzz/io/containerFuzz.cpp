// The container record: loading, lookups and extraction, which must never write outside the
// program folder.
#include <zlib.h>

#include "fuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made on the first call and kept for the whole run, so the temporary folder is created once
    // and begin() clears the shared state for every input.
    static FuzzFolder folder;
    folder.begin();
    namespace fs = std::filesystem;

    wFile record;
    record.openMemory(data, int(size));
    dataContainer.import(record);
    containerInUse = true;
    // Every name the record lists must be found again under baseDirectory; the trap turns a failed
    // lookup into a crash the fuzzer reports. At most 32 entries are tried.
    for (int i = 0; i < dataContainer.getCount() && i < 32; ++i) {
        String name = dataContainer.getEntry(i).getName();
        if (!dataContainer.find(baseDirectory + name)) __builtin_trap();
        wFile served(baseDirectory + name, false);
        served.size(true);
    }

    fs::path out = folder.root / "base" / "out";
    fs::create_directories(out);
    baseDirectory = String((out.string() + "/").c_str());
    dataContainer.extractContainer();
    // Nothing may appear beside the folder extracted into.
    for (const auto& entry : fs::directory_iterator(folder.root / "base"))
        if (entry.path().filename() != "out") __builtin_trap();
    for (const auto& entry : fs::directory_iterator(folder.root))
        if (entry.path().filename() != "base") __builtin_trap();
    fs::remove_all(out);
    // begin() does not reset baseDirectory, so it is put back here before the next input.
    baseDirectory = String((folder.root.string() + "/base/").c_str());

    // The same record through the packed container file.
    if (size < 65536) {
        // compressBound gives the worst-case size as capacity; compress2 replaces it with the
        // length really used, and only that many bytes are written.
        uLongf packedSize = compressBound(uLong(size));
        std::string packed(packedSize, '\0');
        compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, data, uLong(size), 9);
        folder.write("c.pkd", reinterpret_cast<const uint8_t*>(packed.data()), packedSize);
        dataContainer = wContainer();
        dataContainer.setup("c", false);
        dataContainer.load();
        // The folder check above allows nothing but "out" in base, so a file left here would trap
        // on the next input.
        fs::remove(folder.root / "base" / "c.pkd");
    }
    return 0;
}
