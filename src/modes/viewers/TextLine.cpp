#include "modes/viewers/TextLine.h"

#include "core/diagnostics.h"
#include "io/Tokenizer.h"

void TextLine::read(const Tokenizer& tokens, int& position)
{
    text = tokens.readQuotedString(position);
    // A line is drawn letter by letter every frame: a text longer than any screen can show
    // would hold each frame back for seconds, so it is cut.
    if (text.getLength() > maxLength) {
        debugLog(String("TextLine::read - text cut to ") + maxLength + " characters");
        text = String(text.getText(), maxLength);
    }
    start = tokens.nextToken(position).getFloat();
    duration = tokens.nextToken(position).getFloat();
    extra = tokens.nextToken(position).getFloat();
}
