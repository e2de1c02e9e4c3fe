/*
 * Builds the paths of data files and connects the file class to the container and the host's path
 * rules. initFileIO has to run first, because the other functions put baseDirectory in front of
 * relative paths. makeDataPath picks a folder through demoConfig, and fileExists then asks the
 * disk before the container.
 */
#include "io/dataPath.h"

#include <zlib.h>

#include "core/diagnostics.h"
#include "core/wFile.h"
#include "host/process/hostPaths.h"
#include "io/IniFile.h"
#include "io/wContainer.h"

String baseDirectory;

namespace {

const Array<uint8_t>* containerLookup(const String& path)
{
    // The pointer leads into the container's own entry, so it holds only while that entry stays in
    // place.
    const wContainerFileEntry* entry = dataContainer.find(path);
    return entry ? &entry->getData() : nullptr;
}

String osPath(const String& path, bool forWriting) { return hostPath(path, forWriting); }

bool isPlainName(const String& name)
{
    if (name == "..") return false;
    for (int i = 0; i < name.getLength(); ++i) {
        char c = name[i];
        if (c == '/' || c == '\\' || c == ':') return false;
    }
    return true;
}

} // namespace

void initFileIO()
{
    if (zlibVersion()[0] != ZLIB_VERSION[0]) fatalError("initFileIO - inkompatible zLib version");
    baseDirectory = hostProgramFolder();
    containerInUse = true;
    recordOpenedFiles = true;
    wFileServices& services = fileServices();
    services.recordRead = recordContainerFile;
    services.findInContainer = containerLookup;
    services.osPath = osPath;
}

bool makeDataPath(String& path, const String& name, const String& extension, const String& kind)
{
    if (!isPlainName(name)) {
        path = String();
        return false;
    }
    String k = kind.toLower();
    const char* key = nullptr;
    if (k == "qln") key = "objectPath";
    else if (k == "demo") key = "demoPath";
    else if (k == "misc") key = "miscPath";
    else if (k == "music") key = "musicPath";
    else if (k == "textures") key = "texturePath";
    else if (k == "vrml") key = "vrmlPath";

    // Nothing is put between folder and name, so a configured folder must end with its separator:
    // "tex/" and "a" with "jpg" give "tex/a.jpg" below baseDirectory. The path is filled in even
    // when the file does not exist, which generateContainer needs for the file it is about to
    // make.
    path = inProgramFolder(key ? demoConfig.getString(key) : String()) + name + "." + extension;
    return fileExists(path);
}

String inProgramFolder(const String& path) { return hostIsAbsolutePath(path) ? path : baseDirectory + path; }

bool fileExists(const String& path)
{
    if (path.isEmpty()) return false;
    if (hostFileExists(path)) return true;
    return dataContainer.find(path) != nullptr;
}

bool climbsAboveFolder(const String& path)
{
    int start = 0;
    int n = baseDirectory.getLength();
    // Tested before the absolute case, since a path that begins with baseDirectory is measured
    // from there even when it is absolute.
    if (n > 0 && path.getLength() >= n && String(path.getText(), n) == baseDirectory) start = n;
    else if (hostIsAbsolutePath(path)) return false;
    int depth = 0;
    // Runs one step past the last character so that a final part without a separator is counted
    // too.
    for (int i = start; i <= path.getLength(); ++i) {
        if (i < path.getLength() && path[i] != '/' && path[i] != '\\') continue;
        int length = i - start;
        if (length == 2 && path[start] == '.' && path[start + 1] == '.') {
            // Checked at each step, not at the end: "a/../b" goes 1, 0, 1 and passes, while
            // "../a/b" is refused at its first part although later parts go down again.
            if (--depth < 0) return true;
        } else if (length > 0 && !(length == 1 && path[start] == '.')) {
            ++depth;
        }
        start = i + 1;
    }
    return false;
}

void recordContainerFile(const String& path)
{
    if (recordOpenedFiles) dataContainer.addFile(path);
}
