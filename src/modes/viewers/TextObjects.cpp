/*
 * Loads a file into tokens and passes them to the shared record reader with the group list; a
 * failed load skips the parsing.
 */
#include "modes/viewers/TextObjects.h"

#include "io/Tokenizer.h"
#include "modes/viewers/TextObject.h"
#include "modes/viewers/textRecordFile.h"

TextObjects::TextObjects() = default;
TextObjects::~TextObjects() = default;

void TextObjects::read(const String& name)
{
    Tokenizer tokens;
    if (loadTextRecordFile(name, "TextObjects", tokens)) readTokens(tokens);
}

void TextObjects::readTokens(const Tokenizer& tokens) { readTextRecords(tokens, groups); }
