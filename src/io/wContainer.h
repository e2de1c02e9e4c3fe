#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Object.h"
#include "core/String.h"

// One file of the container: its path relative to the program folder as it was recorded, and
// its bytes once loaded (an entry read from a container file is loaded, also with 0 bytes).
class wContainerFileEntry : public Object {
public:
    // Entry record: the name's String record, int32 size, the bytes.
    void serialize(wFile& file) override;
    // Reads one entry record; false (and nothing kept) when the record does not fit in what
    // the file still holds.
    bool importChecked(wFile& file);
    void import(wFile& file) override { importChecked(file); }

    void setName(const String& newName) { name = newName; }
    // Reads the whole file named by the entry, relative to the program folder, into the entry.
    void loadFile();

    const String& getName() const { return name; }
    const Array<uint8_t>& getData() const { return data; }
    int getSize() const { return data.getCount(); }
    bool isLoaded() const { return loaded; }
    void setData(const void* bytes, int size);

private:
    String name;
    Array<uint8_t> data;
    bool loaded = false;
};

// Many data files kept together in one packed file ("<name>.pkd" in the program folder). While
// it is in use, every data file missing on disk is served from it; while it is being generated,
// every file opened for reading is recorded and written into it at exit.
class wContainer : public Object {
public:
    // Start-up: keeps the name and the mode and sets the file layer's container flags; with
    // useContainer loads the container, and with extractContainer writes it back to disk.
    void setup(const String& containerName, bool generateMode);
    void load();
    // Writes every entry below the program folder. Names that would leave it (absolute, a drive,
    // a ".." component) are refused with a fatal report; the other entries are still written.
    // Each file takes its name only once it is whole: an entry that cannot be written whole is
    // reported with the system's reason and leaves the file that stood there as it was. A folder
    // that cannot be made is reported once with the system's reason, and the entries below it
    // are not written.
    void extractContainer();
    // At exit, in generate mode: reads every recorded file and writes the container file.
    void generateContainer();
    // Appends an entry for the path (without the program folder); its data stays unloaded.
    void addFile(const String& path);
    // The first loaded entry for the path: the program folder is removed from its front, '\'
    // and '/' compare equal, and when no name matches exactly, a match without regard to ASCII
    // case is taken. Null when there is none.
    const wContainerFileEntry* find(const String& path) const;
    void removeDuplicates();
    void debugOutput() const;
    void clear();

    // Container record: int32 count, then each entry record.
    void serialize(wFile& file) override;
    // Checks the count and every entry against the bytes left; stops at the first bad entry,
    // keeps the good ones and makes a fatal report.
    void import(wFile& file) override;

    int getCount() const { return entries.getCount(); }
    const wContainerFileEntry& getEntry(int index) const { return entries[index]; }
    const String& getName() const { return name; }
    bool isGenerating() const { return generate; }

private:
    Array<wContainerFileEntry> entries;
    String name;
    bool generate = false;
};

// The one file container of the run.
extern wContainer dataContainer;
