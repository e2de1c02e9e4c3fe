/*
 * Reads a script from the misc folder into a list of time stamps, each parsing its own record from
 * a shared position. Records are appended, so a second read adds to the list.
 */
#include "modes/TimingScriptFile.h"

#include "core/diagnostics.h"
#include "io/Tokenizer.h"
#include "io/dataPath.h"
#include "modes/TimeStamp.h"

TimingScriptFile::TimingScriptFile() = default;
TimingScriptFile::~TimingScriptFile() = default;

void TimingScriptFile::read(const String& name)
{
    String path;
    if (!makeDataPath(path, name, "txt", "misc")) {
        fatalError(String("TimingScriptFile::read - file not found:") + name);
        return;
    }
    recordContainerFile(path);
    Tokenizer tokens;
    tokens.loadFile(path);
    readTokens(tokens);
}

void TimingScriptFile::readTokens(const Tokenizer& tokens)
{
    int position = 0;
    // Reading stops where only blanks and comments are left, before the first record as well
    // as after the last.
    while (true) {
        // Looks one token ahead to detect the end, then goes back so that the time stamp reads its
        // record from the first token.
        int kept = position;
        tokens.nextToken(position);
        if (position >= tokens.getLength()) break;
        position = kept;
        Ref<TimeStamp> entry(new TimeStamp());
        entry->read(tokens, position);
        entries.append(1);
        entries[entries.getCount() - 1] = entry;
    }
}
