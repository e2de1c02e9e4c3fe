// Packed files (one zlib stream) as the file layer reads them, and the record readers that
// work on their content.
#include <cstring>
#include <vector>

#include "core/Array.h"
#include "core/String.h"
#include "fuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder;
    folder.begin();
    folder.write("f.pkd", data, size);
    wFile in(String(folder.base("f.pkd").c_str()), false);
    int n = in.size(true);
    std::vector<uint8_t> content(size_t(n > 0 ? n : 0));
    in.read(content.data(), n);
    uint8_t extra[16];
    in.read(extra, 16);
    for (uint8_t b : extra)
        if (b != 0) __builtin_trap();
    in.close();

    // The unpacked bytes as records.
    wFile records;
    records.openMemory(data, int(size));
    String text;
    text.import(records);
    Array<int32_t> numbers;
    numbers.import(records);
    Array<String> none;
    none.importElements(records, 5);

    // Writing the content packed and reading it back gives the same bytes.
    if (n > 0 && n < (1 << 20)) {
        String path(folder.base("g.qln").c_str());
        {
            wFile out(path, true);
            out.write(content.data(), n);
        }
        wFile back(path, false);
        if (back.size(true) != n) __builtin_trap();
        std::vector<uint8_t> again(content.size());
        back.read(again.data(), n);
        if (std::memcmp(again.data(), content.data(), size_t(n)) != 0) __builtin_trap();
    }
    return 0;
}
