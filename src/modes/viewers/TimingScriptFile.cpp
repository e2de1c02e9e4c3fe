/*
 * Loads a script into tokens and has the shared record reader fill the entry list; readTokens also
 * serves tokens that came from elsewhere.
 */
#include "modes/viewers/TimingScriptFile.h"

#include "io/Tokenizer.h"
#include "modes/viewers/TimeStamp.h"
#include "modes/viewers/textRecordFile.h"

TimingScriptFile::TimingScriptFile() = default;
TimingScriptFile::~TimingScriptFile() = default;

void TimingScriptFile::read(const String& name)
{
    Tokenizer tokens;
    if (loadTextRecordFile(name, "TimingScriptFile", tokens)) readTokens(tokens);
}

void TimingScriptFile::readTokens(const Tokenizer& tokens) { readTextRecords(tokens, entries); }
