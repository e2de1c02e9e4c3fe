/*
 * Parses one named group, reading lines until a closing brace or the end of the tokens, whichever
 * comes first.
 */
#include "modes/viewers/TextObject.h"

#include "io/Tokenizer.h"
#include "modes/viewers/TextLine.h"

TextObject::TextObject() = default;
TextObject::~TextObject() = default;

void TextObject::read(const Tokenizer& tokens, int& position)
{
    name = tokens.nextToken(position);
    tokens.nextToken(position);
    while (position < tokens.getLength()) {
        // The position is put back after the peek, since any other token begins the next line.
        int kept = position;
        bool closing = tokens.nextToken(position) == "}";
        position = kept;
        if (closing) break;
        Ref<TextLine> line(new TextLine());
        line->read(tokens, position);
        lines.append(1);
        lines[lines.getCount() - 1] = line;
    }
    tokens.nextToken(position);
}
