/*
 * Loads a named text record file and parses its tokens into groups; if loading fails, nothing is
 * parsed.
 */
#include "modes/TextObjects.h"

#include "io/Tokenizer.h"
#include "modes/TextObject.h"
#include "modes/textRecordFile.h"

TextObjects::TextObjects() = default;
TextObjects::~TextObjects() = default;

void TextObjects::read(const String& name)
{
    Tokenizer tokens;
    if (loadTextRecordFile(name, "TextObjects", tokens)) readTokens(tokens);
}

void TextObjects::readTokens(const Tokenizer& tokens) { readTextRecords(tokens, groups); }
