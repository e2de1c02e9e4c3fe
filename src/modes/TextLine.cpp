/*
 * Reads one record, a quoted text followed by three numbers, and moves the caller's position past
 * it.
 */
#include "modes/TextLine.h"

#include "io/Tokenizer.h"

void TextLine::read(const Tokenizer& tokens, int& position)
{
    text = tokens.readQuotedString(position);
    start = tokens.nextToken(position).getFloat();
    duration = tokens.nextToken(position).getFloat();
    extra = tokens.nextToken(position).getFloat();
}
