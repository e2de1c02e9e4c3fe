#include "core/wFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include "core/diagnostics.h"

bool containerInUse = false;
bool recordOpenedFiles = false;

namespace recordio {
int read(wFile& file, void* destination, int n) { return file.read(destination, n); }
void write(wFile& file, const void* source, int n) { file.write(source, n); }
int remaining(const wFile& file) { return file.remaining(); }
} // namespace recordio

wFileServices& fileServices()
{
    static wFileServices services;
    return services;
}

bool isPackedPath(const String& path)
{
    String extension = path.getExtension();
    return extension == "qln" || extension == "dmo" || extension == "pkd";
}

String toOsPath(const String& path, bool forWriting)
{
    if (fileServices().osPath) return fileServices().osPath(path, forWriting);
    String result(path);
    for (int i = 0; i < result.getLength(); ++i) {
        if (result[i] == '\\') {
            result.erase(i, 1);
            result.insert('/', i + 1);
        }
    }
    return result;
}

namespace {
// A byte of UTF-8 that goes on a character begun before it.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
} // namespace

String partFilePath(const String& osPath, const String& suffix, bool plainTaken)
{
    int start = osPath.getLength();
    while (start > 0 && osPath[start - 1] != '/') --start;
    int length = osPath.getLength() - start;
    if (length > NAME_MAX || (!plainTaken && length + suffix.getLength() <= NAME_MAX)) return osPath + suffix;
    String shortSuffix = String("\\") + suffix;
    if (length + shortSuffix.getLength() <= NAME_MAX) return osPath + shortSuffix;
    // Cut short, the name may be the start of another file's name in the folder too: the hash of
    // the whole name keeps their part files apart. The cut falls between UTF-8 characters (a
    // character takes at most three bytes after its first), so the part name shows no broken one.
    char hash[16];
    uLong sum = crc32(0L, reinterpret_cast<const Bytef*>(osPath.getText() + start), uInt(length));
    std::snprintf(hash, sizeof hash, "~%08lx", sum & 0xffffffffUL);
    int kept = NAME_MAX - shortSuffix.getLength() - int(std::strlen(hash));
    for (int back = 0; back < 3 && kept > 0 && isContinuationByte(osPath[start + kept]); ++back) --kept;
    return String(osPath.getText(), start + kept) + hash + shortSuffix;
}

FILE* openRegularFile(const char* path, int& reason, long long& size)
{
    int descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        reason = errno;
        return nullptr;
    }
    struct stat info;
    FILE* handle = nullptr;
    if (fstat(descriptor, &info) != 0) {
        reason = errno;
    } else if (!S_ISREG(info.st_mode)) {
        reason = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    } else {
        // Its reads wait as any file's do.
        int flags = fcntl(descriptor, F_GETFL);
        if (flags == -1 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == -1 || !(handle = fdopen(descriptor, "rb")))
            reason = errno;
        else
            size = info.st_size;
    }
    if (!handle) ::close(descriptor);
    return handle;
}

FILE* createPartFile(const String& path, int& reason)
{
    int removal = ::unlink(path.getText()) == 0 ? 0 : errno;
    int descriptor = ::open(path.getText(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    FILE* handle = descriptor >= 0 ? fdopen(descriptor, "wb") : nullptr;
    if (handle) return handle;
    reason = errno;
    if (descriptor >= 0) {
        ::close(descriptor);
        ::unlink(path.getText());
    }
    // What is still in the way is what the removal could not take, and its reason says why: a
    // folder, or the file of another owner in a folder that keeps others from removing it.
    if (reason == EEXIST && removal != 0 && removal != ENOENT) reason = removal;
    return nullptr;
}

bool compressMemory(const void* source, int sourceLength, void* destination, int& destinationLength)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    deflateInit(&stream, Z_BEST_COMPRESSION);
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    stream.avail_in = uInt(sourceLength < 0 ? 0 : sourceLength);
    stream.next_out = static_cast<Bytef*>(destination);
    stream.avail_out = uInt(destinationLength < 0 ? 0 : destinationLength);
    int result = deflate(&stream, Z_FINISH);
    bool complete = result == Z_STREAM_END;
    if (!complete) fatalError("compressMemory - deflate should report Z_STREAM_END");
    destinationLength = int(stream.total_out);
    deflateEnd(&stream);
    return complete;
}

long long unpackedLimit(const String& path)
{
    return path.getExtension() == "pkd" ? containerContentLimit : packedContentLimit;
}

bool uncompressMemory(const void* source, int sourceLength, Array<uint8_t>& output, long long limit, bool* tooLarge)
{
    if (tooLarge) *tooLarge = false;
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    if (inflateInit(&stream) != Z_OK) {
        output.setSize(0);
        return false;
    }
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    stream.avail_in = uInt(sourceLength < 0 ? 0 : sourceLength);
    long long produced = 0;
    long long room = sourceLength > 0 ? (long long)sourceLength * 4 : 64;
    if (room < 4096) room = 4096;
    output.setSize(0);
    int result = Z_OK;
    // One byte of room beyond the limit tells a stream of exactly the limit from a longer one.
    long long maximumRoom = limit + 1;
    while (true) {
        if (room > maximumRoom) room = maximumRoom;
        // Inflate writes the new room itself; the bytes made so far move with the block.
        output.setSizeForOverwrite(int(room));
        stream.next_out = output.data() + produced;
        stream.avail_out = uInt(room - produced);
        result = inflate(&stream, Z_FINISH);
        produced = (long long)stream.total_out;
        if (result == Z_STREAM_END) break;
        bool needsRoom = (result == Z_BUF_ERROR || result == Z_OK) && stream.avail_out == 0;
        if (!needsRoom || room >= maximumRoom) break;
        room *= 2;
    }
    inflateEnd(&stream);
    if (produced > limit) {
        output.clear();
        if (tooLarge) *tooLarge = true;
        return false;
    }
    output.setSize(int(produced));
    return result == Z_STREAM_END;
}

wFile::wFile() = default;

wFile::wFile(const String& path, bool write) { open(path, write); }

wFile::~wFile()
{
    if (opened) close();
    buffer.clear();
}

void wFile::open(const String& path, bool write)
{
    if (fileServices().onOpen) fileServices().onOpen();
    if (opened) close();
    filePath = path;
    memoryOnly = false;
    writeFailed = false;
    streamSize = 0;
    position = 0;
    if (!write && fileServices().recordRead) fileServices().recordRead(path);
    memoryMode = isPackedPath(path);
    buffer.setSize(0);

    if (write) {
        // A packed file is written to a temporary file and renamed once it is complete, so a
        // failed write never replaces the file that was there.
        String target = toOsPath(path, true);
        temporaryPath = memoryMode ? partFilePath(target, ".tmp") : String();
        // The part file is made anew, so that a link left under its name is not written through.
        int reason = 0;
        handle = memoryMode ? createPartFile(temporaryPath, reason) : std::fopen(target.getText(), "wb");
        if (!handle) {
            if (!memoryMode) reason = errno;
            // The file named is the one that could not be made, the temporary one for a packed kind.
            fatalError(String("wFile::open - couldn't create:") + (memoryMode ? temporaryPath : path) + ": " +
                       systemReason(reason));
            return;
        }
        opened = true;
        writing = true;
        return;
    }
    openForReading(path);
}

void wFile::openForReading(const String& path)
{
    bool packed = memoryMode;
    const Array<uint8_t>* entry = fileServices().findInContainer ? fileServices().findInContainer(path) : nullptr;
    if (!entry) debugLog(String(packed ? "NotFoundContainerFile2" : "NotFoundContainerFile1") + path);

    // All but a regular file count as missing.
    int reason = 0;
    long long size = 0;
    handle = openRegularFile(toOsPath(path, false).getText(), reason, size);
    if (handle) {
        opened = true;
        writing = false;
        streamSize = size;
        if (!packed) return;
        Array<uint8_t> packedBytes;
        long long n = streamSize;
        if (n > 0x7fffffffLL) n = 0;
        packedBytes.setSizeForOverwrite(int(n));
        size_t got = n > 0 ? std::fread(packedBytes.data(), 1, size_t(n), handle) : 0;
        std::fclose(handle);
        handle = nullptr;
        unpack(packedBytes.data(), int(got), path);
        return;
    }

    if (!containerInUse) {
        debugLog(String(packed ? "wFile::open - error not known2:" : "wFile::open - error not known1:") + path + ": " +
                 systemReason(reason));
        return;
    }
    if (!entry) {
        if (packed)
            debugLog(String("wFile::open - packed fileNotFound:[") + path + "]" + " not in container too");
        else
            debugLog(String("wFile::open - fileNotFound:[") + path + "]" + " not in container too");
        return;
    }
    opened = true;
    writing = false;
    memoryMode = true;
    if (packed) {
        unpack(entry->data(), entry->getCount(), path);
        debugLog(String("wFile::open - loaded packed file from container:[") + path + "]");
    } else {
        buffer = *entry;
        debugLog(String("wFile::open - loaded file from container:[") + path + "]");
    }
}

void wFile::unpack(const void* packedBytes, int length, const String& path)
{
    bool tooLarge = false;
    if (uncompressMemory(packedBytes, length, buffer, unpackedLimit(path), &tooLarge)) return;
    if (tooLarge) {
        fatalError(String("wFile::open - unpacks to more than ") + String(int(unpackedLimit(path) >> 20)) +
                   " MiB, refused:" + path);
    } else {
        fatalError(String("wFile::open - unpack failed:") + path);
    }
}

void wFile::openMemory(const void* data, int length)
{
    if (opened) close();
    filePath = String();
    writeFailed = false;
    buffer.setSize(0);
    if (length > 0) {
        buffer.setSizeForOverwrite(length);
        std::memcpy(buffer.data(), data, size_t(length));
    }
    opened = true;
    writing = false;
    memoryMode = true;
    memoryOnly = true;
    position = 0;
}

void wFile::openMemoryWrite()
{
    if (opened) close();
    filePath = String();
    writeFailed = false;
    buffer.setSize(0);
    opened = true;
    writing = true;
    memoryMode = true;
    memoryOnly = true;
    position = 0;
}

int wFile::size(bool memoryAware)
{
    if (!opened) {
        fatalError("wFile::size - file not opened");
        return 0;
    }
    if ((memoryAware || !handle) && memoryMode) return buffer.getCount();
    if (!handle) return 0;
    long here = std::ftell(handle);
    std::fseek(handle, 0, SEEK_END);
    long end = std::ftell(handle);
    std::fseek(handle, here, SEEK_SET);
    return int(end);
}

int wFile::remaining() const
{
    if (!opened || writing) return 0;
    long long total = memoryMode ? buffer.getCount() : streamSize;
    long long left = total - position;
    return left > 0 ? int(left) : 0;
}

int wFile::read(void* destination, int n)
{
    if (n <= 0) return position;
    if (!opened || writing) {
        std::memset(destination, 0, size_t(n));
        fatalError("wFile::read - error");
        return 0;
    }
    int available = remaining();
    int take = n < available ? n : available;
    if (memoryMode) {
        if (take > 0) std::memcpy(destination, buffer.data() + position, size_t(take));
    } else {
        take = int(std::fread(destination, 1, size_t(n), handle));
    }
    if (take < n) std::memset(static_cast<char*>(destination) + take, 0, size_t(n - take));
    advance(n);
    return position;
}

void wFile::write(const void* source, int n)
{
    if (!opened || !writing) {
        debugLog("wFile::write - error");
        return;
    }
    if (n <= 0) return;
    // A record writes its fields one by one: once one is refused the file is lost, and the
    // writes that follow are dropped rather than reported one by one.
    if (writeFailed) return;
    if (memoryMode) {
        int old = buffer.getCount();
        // The content must stay small enough to be unpacked again.
        long long limit = memoryOnly ? containerContentLimit : unpackedLimit(filePath);
        if ((long long)old + n > limit) {
            writeFailed = true;
            buffer.clear();
            fatalError(String("wFile::write - file too large:") + filePath);
            return;
        }
        buffer.setSize(old + n);
        std::memcpy(buffer.data() + old, source, size_t(n));
    } else if (std::fwrite(source, 1, size_t(n), handle) != size_t(n)) {
        int reason = errno;
        writeFailed = true;
        fatalError(String("wFile::write - write failed:") + filePath + ": " + systemReason(reason));
    }
    advance(n);
}

void wFile::advance(int n)
{
    // Reads past the end still move the position; it stops at the int range.
    position = (long long)position + n > INT32_MAX ? INT32_MAX : position + n;
}

void wFile::finishPackedWrite()
{
    // The temporary file takes the file's name only when the whole content is in it and closed;
    // otherwise it goes, and whatever stood under the name stays as it was. A refused write has
    // been reported already, and so has a failed packing.
    bool reported = writeFailed;
    bool whole = !writeFailed;
    int reason = 0;
    if (whole) {
        int length = buffer.getCount();
        uLong bound = compressBound(uLong(length));
        Array<uint8_t> packed;
        packed.setSize(int(bound));
        int packedLength = int(bound);
        whole = compressMemory(buffer.data(), length, packed.data(), packedLength);
        reported = !whole;
        if (whole && std::fwrite(packed.data(), 1, size_t(packedLength), handle) != size_t(packedLength)) {
            reason = errno;
            whole = false;
        }
    }
    if (std::fclose(handle) != 0 && whole) {
        reason = errno;
        whole = false;
    }
    handle = nullptr;
    if (whole && std::rename(temporaryPath.getText(), toOsPath(filePath, true).getText()) == 0) return;
    if (whole) reason = errno;
    std::remove(temporaryPath.getText());
    if (!reported) fatalError(String("wFile::close - write failed:") + filePath + ": " + systemReason(reason));
}

void wFile::close()
{
    if (memoryMode) {
        if (!opened) {
            debugLog("wFile::close - file not opened kistomar");
            return;
        }
        if (writing && !memoryOnly) {
            finishPackedWrite();
            buffer.setSize(0);
        } else if (!writing) {
            buffer.clear();
        }
        opened = false;
        writing = false;
        return;
    }
    if (!opened) {
        debugLog("wFile::close - file not opened");
        return;
    }
    if (handle) {
        bool ok = std::fclose(handle) == 0;
        handle = nullptr;
        if (!ok && writing && !writeFailed)
            fatalError(String("wFile::close - write failed:") + filePath + ": " + systemReason(errno));
    }
    opened = false;
    writing = false;
}
