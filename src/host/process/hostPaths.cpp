#include "host/process/hostPaths.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool equalsIgnoringCase(const char* a, const std::string& b)
{
    size_t i = 0;
    for (; a[i] && i < b.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return a[i] == 0 && i == b.size();
}

// The entry of the folder that equals name without regard to ASCII case; the first in byte
// order when several do. Empty when there is none.
std::string caseMatch(const std::string& folder, const std::string& name)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return std::string();
    std::string best;
    bool found = false;
    while (struct dirent* entry = ::readdir(dir)) {
        if (!equalsIgnoringCase(entry->d_name, name)) continue;
        if (!found || best.compare(entry->d_name) > 0) best = entry->d_name;
        found = true;
    }
    ::closedir(dir);
    return best;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

} // namespace

String hostPath(const String& path, bool forWriting)
{
    std::string s(path.getText(), size_t(path.getLength()));
    for (char& c : s) {
        if (c == '\\') c = '/';
    }
    if (s.empty() || exists(s)) return String(s.c_str(), int(s.size()));

    // Resolve component by component; `out` always ends with '/' or is empty, so it is the
    // folder in which the next component is looked up.
    std::string out;
    size_t i = 0;
    if (s[0] == '/') {
        out = "/";
        i = 1;
    }
    while (i <= s.size()) {
        size_t slash = s.find('/', i);
        bool last = slash == std::string::npos;
        std::string component = s.substr(i, last ? std::string::npos : slash - i);
        bool keep = component.empty() || component == "." || component == ".." ||
                    (last && forWriting) || exists(out + component);
        if (!keep) {
            std::string match = caseMatch(out, component);
            if (match.empty()) {
                // Nothing further can be found: the rest stays as it was given.
                out += s.substr(i);
                break;
            }
            component = match;
        }
        out += component;
        if (last) break;
        out += '/';
        i = slash + 1;
    }
    return String(out.c_str(), int(out.size()));
}

bool hostIsAbsolutePath(const String& path)
{
    if (path.getLength() == 0) return false;
    if (isSeparator(path[0])) return true;
    return path.getLength() > 1 && path[1] == ':';
}

bool hostFileExists(const String& path)
{
    struct stat info;
    String os = hostPath(path, false);
    return ::stat(os.getText(), &info) == 0 && S_ISREG(info.st_mode);
}

bool hostMakeFolder(const String& path, int* reason)
{
    String os = hostPath(path, true);
    if (::mkdir(os.getText(), 0777) == 0) return true;
    // The reason is the mkdir's: the stat after it only tells whether a folder stands there.
    int failure = errno;
    struct stat info;
    if (::stat(os.getText(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
    if (reason) *reason = failure;
    return false;
}

String hostProgramPath()
{
    std::string buffer(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || size_t(n) >= buffer.size()) return String();
    return String(buffer.data(), int(n));
}

String programFolderOf(const String& programPath)
{
    String folder = programPath.getPath();
    int n = folder.getLength();
    if (n == 0) return folder;
    // The last folder component runs from after the previous separator to the final one.
    int start = n - 1;
    while (start > 0 && !isSeparator(folder[start - 1])) --start;
    String last(folder.getText() + start, n - 1 - start);
    if (last == "Debug" || last == "Release") return String(folder.getText(), start);
    return folder;
}

String hostProgramFolder()
{
    const char* overrideFolder = std::getenv("SHOW_PROGRAM_DIR");
    if (overrideFolder && *overrideFolder) {
        String folder(overrideFolder);
        if (!isSeparator(folder[folder.getLength() - 1])) folder += '/';
        return folder;
    }
    return programFolderOf(hostProgramPath());
}
