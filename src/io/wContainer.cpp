#include "io/wContainer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include <sys/stat.h>

#include "core/diagnostics.h"
#include "core/wFile.h"
#include "host/process/hostPaths.h"
#include "io/IniFile.h"
#include "io/dataPath.h"

wContainer dataContainer;

namespace {

// The smallest entry record: an empty name (length and zero byte) and a size.
constexpr int smallestEntryBytes = 4 + 1 + 4;
// A recorded file larger than this cannot be unpacked again, so it is not stored.
constexpr long long largestEntryBytes = 1LL << 30;

bool isSeparator(char c) { return c == '/' || c == '\\'; }

char lowered(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool sameName(const String& a, const char* b, int bLength, bool ignoreCase)
{
    if (a.getLength() != bLength) return false;
    for (int i = 0; i < bLength; ++i) {
        char x = a[i], y = b[i];
        if (isSeparator(x) && isSeparator(y)) continue;
        if (ignoreCase) {
            x = lowered(x);
            y = lowered(y);
        }
        if (x != y) return false;
    }
    return true;
}

// The path without the program folder in front of it ('\' and '/' alike); a path outside the
// program folder stays whole.
String relativeToBase(const String& path)
{
    int n = baseDirectory.getLength();
    if (n == 0 || path.getLength() < n) return path;
    for (int i = 0; i < n; ++i) {
        char x = path[i], y = baseDirectory[i];
        if (x != y && !(isSeparator(x) && isSeparator(y))) return path;
    }
    return String(path.getText() + n, path.getLength() - n);
}

// A name that stays below the program folder: relative, no drive, no ".." component and no
// zero byte (the operating system would see only the text in front of it).
bool staysInside(const String& name)
{
    if (hostIsAbsolutePath(name)) return false;
    int start = 0;
    for (int i = 0; i <= name.getLength(); ++i) {
        if (i < name.getLength() && name[i] == 0) return false;
        if (i == name.getLength() || isSeparator(name[i])) {
            if (i - start == 2 && name[start] == '.' && name[start + 1] == '.') return false;
            start = i + 1;
        }
    }
    return true;
}

// A name whose last part is empty, "." or "..": it names the program folder or a folder in it,
// never a file ("", ".", "dir/").
bool namesNoFile(const String& name)
{
    int start = name.getLength();
    while (start > 0 && !isSeparator(name[start - 1])) --start;
    int length = name.getLength() - start;
    return length == 0 || (name[start] == '.' && (length == 1 || (length == 2 && name[start + 1] == '.')));
}

String resolvedAgainstBase(const String& name)
{
    return hostIsAbsolutePath(name) ? name : baseDirectory + name;
}

// The name as a key that every name of one file in the program folder shares: separators alike,
// without empty and "." parts, in lower case (folders are found whatever their case).
std::string fileKey(const String& name)
{
    std::string key;
    int start = 0;
    for (int i = 0; i <= name.getLength(); ++i) {
        if (i < name.getLength() && !isSeparator(name[i])) continue;
        int length = i - start;
        if (length > 0 && !(length == 1 && name[start] == '.')) {
            if (!key.empty()) key += '/';
            for (int j = start; j < i; ++j) key += lowered(name[j]);
        }
        start = i + 1;
    }
    return key;
}

// The part file of an entry, in its file's folder: "<file>.part", or the shorter part name where
// that does not fit in a folder entry or may be another entry's file, which the removal of a part
// file left by a killed run would take.
String partPath(const String& target, const String& entryName, const std::unordered_set<std::string>& entryKeys)
{
    static const String suffix(".part");
    return partFilePath(target, suffix, entryKeys.count(fileKey(entryName + suffix)) != 0);
}

} // namespace

void wContainerFileEntry::setData(const void* bytes, int size)
{
    data.setSize(size);
    if (size > 0) std::memcpy(data.data(), bytes, size_t(size));
    loaded = true;
}

void wContainerFileEntry::serialize(wFile& file)
{
    name.serialize(file);
    int32_t size = data.getCount();
    file.write(&size, 4);
    if (size > 0) file.write(data.data(), size);
}

bool wContainerFileEntry::importChecked(wFile& file)
{
    name = String();
    data.clear();
    loaded = false;
    int32_t nameLength = 0;
    file.read(&nameLength, 4);
    if (nameLength < 0 || (long long)nameLength + 1 + 4 > file.remaining()) return false;
    Array<char> text;
    text.setSize(nameLength + 1);
    file.read(text.data(), nameLength + 1);
    int32_t size = 0;
    file.read(&size, 4);
    if (size < 0 || size > file.remaining()) return false;
    name = String(text.data(), nameLength);
    data.setSize(size);
    if (size > 0) file.read(data.data(), size);
    loaded = true;
    return true;
}

void wContainerFileEntry::loadFile()
{
    data.clear();
    loaded = false;
    String path = hostPath(resolvedAgainstBase(name), false);
    struct stat info;
    FILE* handle = nullptr;
    if (::stat(path.getText(), &info) == 0 && S_ISREG(info.st_mode)) handle = std::fopen(path.getText(), "rb");
    if (!handle) {
        debugLog("wContainerFileEntry::loadFile - file not found");
        return;
    }
    if (info.st_size > largestEntryBytes) {
        std::fclose(handle);
        debugLog(String("wContainerFileEntry::loadFile - file too large:") + name);
        return;
    }
    int size = int(info.st_size);
    data.setSize(size);
    size_t got = size > 0 ? std::fread(data.data(), 1, size_t(size), handle) : 0;
    std::fclose(handle);
    data.setSize(int(got));
    loaded = true;
}

void wContainer::setup(const String& containerName, bool generateMode)
{
    name = containerName;
    generate = generateMode;
    if (generate) {
        recordOpenedFiles = true;
        containerInUse = false;
        return;
    }
    recordOpenedFiles = false;
    if (demoConfig.getBool("useContainer")) {
        containerInUse = true;
        load();
        if (demoConfig.getBool("extractContainer")) extractContainer();
    } else {
        containerInUse = false;
    }
}

void wContainer::load()
{
    if (generate) return;
    bool savedRecord = recordOpenedFiles;
    bool savedInUse = containerInUse;
    recordOpenedFiles = false;
    containerInUse = false;
    String path;
    if (makeDataPath(path, name, "pkd", "main")) {
        wFile file(path, false);
        import(file);
        file.close();
        recordOpenedFiles = savedRecord;
        containerInUse = savedInUse;
        debugOutput();
    } else {
        recordOpenedFiles = savedRecord;
        containerInUse = savedInUse;
        debugLog(String("wContainer::load - file not found:") + name);
    }
}

void wContainer::extractContainer()
{
    std::unordered_set<std::string> entryKeys;
    for (int e = 0; e < entries.getCount(); ++e) entryKeys.insert(fileKey(entries[e].getName()));
    std::unordered_set<std::string> failedFolders;
    for (int e = 0; e < entries.getCount(); ++e) {
        const wContainerFileEntry& entry = entries[e];
        const String& entryName = entry.getName();
        if (!staysInside(entryName)) {
            fatalError(String("wContainer::extractContainer - refused path:") + entryName);
            continue;
        }
        // Refused before anything is made: its part file would take the name of a file beside it.
        if (namesNoFile(entryName)) {
            fatalError(String("wContainer::extractContainer - couldn't create file:") + entryName + ": names no file");
            continue;
        }
        // The folders of the name are made first. One that cannot be made (a read-only program
        // folder, a file in its place) is what stops every entry below it: it is named once, with
        // the system's reason, and those entries are not tried.
        bool foldersMade = true;
        for (int i = 0; i < entryName.getLength() && foldersMade; ++i) {
            if (!isSeparator(entryName[i])) continue;
            String folder = baseDirectory + String(entryName.getText(), i);
            int reason = 0;
            if (hostMakeFolder(folder, &reason)) continue;
            foldersMade = false;
            String osFolder = hostPath(folder, true);
            if (failedFolders.insert(osFolder.getText()).second)
                fatalError(String("wContainer::extractContainer - couldn't create folder:") + osFolder + ": " +
                           systemReason(reason));
        }
        if (!foldersMade) continue;
        // The entry is written beside its file under a name of its own and takes the file's name
        // only once it is whole and closed: a later run reads the disk before the container, so
        // a failed write, or a run killed part way, must leave the file that stood there as it
        // was. A part file left by a run that was killed is replaced by a new one, as is a link,
        // never followed.
        String target = hostPath(baseDirectory + entryName, true);
        String part = partPath(target, entryName, entryKeys);
        int reason = 0;
        FILE* handle = createPartFile(part, reason);
        if (!handle) {
            // The file named is the one that could not be made: the part file.
            fatalError(String("wContainer::extractContainer - couldn't create file:") + part + ": " +
                       systemReason(reason));
            continue;
        }
        int size = entry.getSize();
        bool whole = size == 0 || std::fwrite(entry.getData().data(), 1, size_t(size), handle) == size_t(size);
        if (!whole) reason = errno;
        if (std::fclose(handle) != 0 && whole) {
            reason = errno;
            whole = false;
        }
        if (whole && std::rename(part.getText(), target.getText()) == 0) continue;
        if (whole) reason = errno;
        std::remove(part.getText());
        fatalError(String("wContainer::extractContainer - write failed:") + entryName + ": " + systemReason(reason));
    }
}

void wContainer::generateContainer()
{
    if (!generate) return;
    String path;
    makeDataPath(path, name, "pkd", "main");
    removeDuplicates();
    for (int i = 0; i < entries.getCount(); ++i) entries[i].loadFile();
    debugOutput();
    wFile file(path, true);
    // A file that could not be made has been reported; its writes would each be one more.
    if (!file.isOpen()) return;
    serialize(file);
    file.close();
}

void wContainer::addFile(const String& path)
{
    entries.append()->setName(relativeToBase(path));
}

const wContainerFileEntry* wContainer::find(const String& path) const
{
    String wanted = relativeToBase(path);
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < entries.getCount(); ++i) {
            const wContainerFileEntry& entry = entries[i];
            if (entry.isLoaded() && sameName(entry.getName(), wanted.getText(), wanted.getLength(), pass == 1))
                return &entry;
        }
    }
    return nullptr;
}

void wContainer::removeDuplicates()
{
    for (int i = 0; i < entries.getCount(); ++i) {
        int j = i + 1;
        while (j < entries.getCount()) {
            if (entries[j].getName() == entries[i].getName()) {
                int last = entries.getCount() - 1;
                if (j != last) entries[j] = entries[last];
                entries.setSize(last);
            } else {
                ++j;
            }
        }
    }
}

void wContainer::debugOutput() const
{
    debugLog("----------------------------------------------");
    debugLog("--  wContainer Debug Output ------------------");
    debugLog("----------------------------------------------");
    for (int i = 0; i < entries.getCount(); ++i)
        debugLog(String("Name:[") + entries[i].getName() + "] fileSize:" + entries[i].getSize());
}

void wContainer::clear() { entries.clear(); }

void wContainer::serialize(wFile& file)
{
    int32_t count = entries.getCount();
    file.write(&count, 4);
    for (int i = 0; i < count; ++i) entries[i].serialize(file);
}

void wContainer::import(wFile& file)
{
    entries.clear();
    int32_t count = 0;
    file.read(&count, 4);
    if (count < 0) {
        fatalError(String("wContainer::import - bad entry count:") + int(count));
        return;
    }
    // Each entry is read on its own against the bytes left, so a count that is too large stops
    // at the end of the data instead of making entries for it.
    for (int i = 0; i < count; ++i) {
        if (file.remaining() < smallestEntryBytes || !entries.append()->importChecked(file)) {
            if (entries.getCount() > i) entries.setSize(i);
            fatalError(String("wContainer::import - bad entry:") + i);
            return;
        }
    }
}
