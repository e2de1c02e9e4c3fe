/*
 * Turns a record file's name into a path and then into tokens.
 */
#include "modes/viewers/textRecordFile.h"

#include "core/diagnostics.h"
#include "io/dataPath.h"

bool loadTextRecordFile(const String& name, const char* reader, Tokenizer& tokens)
{
    String path;
    if (!makeDataPath(path, name, "txt", "misc")) {
        fatalError(String(reader) + "::read - file not found:" + name);
        return false;
    }
    recordContainerFile(path);
    tokens.loadFile(path);
    // An empty file is only logged and still returns true.
    if (tokens.getLength() == 0) debugLog(String(reader) + "::read - empty file:" + name);
    return true;
}
