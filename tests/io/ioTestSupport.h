#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "core/wFile.h"
#include "io/IniFile.h"
#include "io/dataPath.h"
#include "io/wContainer.h"

// A fresh program folder for one test: a temporary folder made the program folder through
// SHOW_PROGRAM_DIR and initFileIO, with an empty configuration, an empty container and both
// container flags off. Everything is removed and reset at the end.
struct ProgramFolder {
    std::filesystem::path root;

    ProgramFolder()
    {
        char pattern[] = "/tmp/showioXXXXXX";
        root = mkdtemp(pattern);
        setenv("SHOW_PROGRAM_DIR", root.c_str(), 1);
        initFileIO();
        reset();
    }
    ~ProgramFolder()
    {
        reset();
        std::filesystem::remove_all(root);
        unsetenv("SHOW_PROGRAM_DIR");
    }
    static void reset()
    {
        demoConfig.clear();
        dataContainer = wContainer();
        containerInUse = false;
        recordOpenedFiles = false;
    }

    std::string path(const std::string& relative) const { return (root / relative).string(); }
    String file(const std::string& relative) const { return String(path(relative).c_str()); }

    void write(const std::string& relative, const std::string& bytes) const
    {
        std::filesystem::path p = root / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string read(const std::string& relative) const { return readFile(path(relative)); }

    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// A container record made by hand: int32 count, then per entry the name's String record and
// the int32 size and bytes.
inline std::string containerRecord(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string out;
    auto put32 = [&out](int32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    put32(int32_t(entries.size()));
    for (const auto& [name, bytes] : entries) {
        put32(int32_t(name.size()));
        out += name;
        out += '\0';
        put32(int32_t(bytes.size()));
        out += bytes;
    }
    return out;
}

inline void loadContainerRecord(const std::string& record)
{
    wFile file;
    file.openMemory(record.data(), int(record.size()));
    dataContainer.import(file);
}

// One zlib stream at level 9 of the bytes, as packed files hold them.
inline std::string packed(const std::string& bytes)
{
    std::string out(size_t(compressBound(uLong(bytes.size()))), '\0');
    int length = int(out.size());
    compressMemory(bytes.data(), int(bytes.size()), out.data(), length);
    out.resize(size_t(length));
    return out;
}
