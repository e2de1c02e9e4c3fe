#pragma once

#include <cstdint>
#include <cstdio>

#include "core/Array.h"
#include "core/Object.h"
#include "core/String.h"

// The services the file class takes from the layers above it. Each is optional; the defaults
// give plain disk files with '\' turned into '/'.
struct wFileServices {
    // The loading screen's step at every open.
    void (*onOpen)() = nullptr;
    // Every path opened for reading (a container being generated records it).
    void (*recordRead)(const String& path) = nullptr;
    // The data container's entry for a path, or null.
    const Array<uint8_t>* (*findInContainer)(const String& path) = nullptr;
    // The path as the operating system takes it (separators, case-insensitive fall-back).
    String (*osPath)(const String& path, bool forWriting) = nullptr;
};
wFileServices& fileServices();

// A file missing on disk is looked for in the data container.
extern bool containerInUse;
// Every file opened for reading is added to a container being generated.
extern bool recordOpenedFiles;

// True for the packed kinds "qln", "dmo" and "pkd" (exactly, in lower case).
bool isPackedPath(const String& path);

// The path handed to the operating system.
String toOsPath(const String& path, bool forWriting);

// The part file a file is written under until it is whole, in the file's own folder so that the
// rename that gives it the file's name is atomic. It is the path with the suffix ("x.qln.tmp"),
// unless that does not fit in a folder entry or the caller has that name taken (plainTaken).
// Then it is the file's name with '\' in front of the suffix ("x.qln\.tmp"): the program reads
// '\' as a separator, so no file it reads has one in its name. A name with no room for that is
// cut short between two UTF-8 characters and takes '~' and eight hex digits of a hash of the
// whole name before it ("xxx~1a2b3c4d\.tmp"), so that two names that start alike keep apart.
// A file name that itself does not fit keeps the plain suffix, whose making gives the system's
// reason. The path is one for the operating system ('/' separators, as toOsPath gives it).
String partFilePath(const String& osPath, const String& suffix, bool plainTaken = false);

// Opens a file for reading, and its size, where it is a regular file. A folder opens for reading
// too but holds no content, and a FIFO or a device would hold the run in its open or its reads:
// the open does not wait, and they give EISDIR and EINVAL. Null with the system's reason otherwise.
FILE* openRegularFile(const char* path, int& reason, long long& size);

// Makes a part file for writing, anew: whatever stands under the name and is not a folder (a part
// file left by a run that was killed, a link) goes first, and the file is then made only if the
// name is free, so that nothing is written through a link into another file. Null when it cannot
// be made, with the system's reason; a folder under the name is left and gives EISDIR.
FILE* createPartFile(const String& path, int& reason);

// Packs a block into one zlib stream at level 9. destinationLength goes in as the space
// available and comes out as the packed length; false when the stream did not fit.
bool compressMemory(const void* source, int sourceLength, void* destination, int& destinationLength);
// The most a packed file may unpack to: a scene or demo file 16 MiB, a container, which holds the
// soundtrack as well, 256 MiB. A file that would unpack to more is refused.
constexpr long long packedContentLimit = 16LL << 20;
constexpr long long containerContentLimit = 256LL << 20;
long long unpackedLimit(const String& path);

// Unpacks one whole zlib stream; false for a damaged or truncated stream (what was produced
// up to the damage is kept in the output). A stream that unpacks to more than limit bytes
// gives false, an empty output and tooLarge set.
bool uncompressMemory(const void* source, int sourceLength, Array<uint8_t>& output,
                      long long limit = packedContentLimit, bool* tooLarge = nullptr);

// The file through which every data file is read and written; core's records write through it, so it lives in core.
// Files of a packed kind live whole in memory while open: unpacked at the open, packed at the close
// into a temporary file that takes the file's name only once it is whole and closed.
class wFile : public Object {
public:
    wFile();
    wFile(const String& path, bool write);
    ~wFile() override;

    void open(const String& path, bool write);
    // Opens bytes held in memory for reading, as if they were a file's content.
    void openMemory(const void* data, int length);
    // Opens an in-memory file for writing; its bytes stay in getBuffer() after close.
    void openMemoryWrite();
    int size(bool memoryAware);
    // Copies the next n bytes and advances the position by n. Bytes past the end of the
    // content, and the bytes of a failed read, are zero.
    int read(void* destination, int n);
    // A packed file's content past its kind's limit is refused: the first refused write is
    // reported and marks the file failed, later writes to it are dropped without a word, and
    // close keeps whatever stood under the name. A plain file's failed write is reported once.
    void write(const void* source, int n);
    void close();

    bool isOpen() const { return opened; }
    bool isMemoryMode() const { return memoryMode; }
    int getPosition() const { return position; }
    // Bytes left to read: what record readers check their counts against.
    int remaining() const;
    const Array<uint8_t>& getBuffer() const { return buffer; }

private:
    void openForReading(const String& path);
    void unpack(const void* packedBytes, int length, const String& path);
    void finishPackedWrite();
    void advance(int n);

    FILE* handle = nullptr;
    bool opened = false;
    bool writing = false;
    Array<uint8_t> buffer;
    bool memoryMode = false;
    int position = 0;
    // Set by openMemoryWrite: the content is kept rather than packed to disk.
    bool memoryOnly = false;
    long long streamSize = 0;
    // Set by the first failed write: the file is not to be kept.
    bool writeFailed = false;
    String filePath;
    String temporaryPath;
};
