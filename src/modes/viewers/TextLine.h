#pragma once

#include "core/Object.h"
#include "core/String.h"

class Tokenizer;

// One timed line of a text group: its text, shown from its start for its duration.
class TextLine : public Object {
public:
    // A text in double quotes, then the start, the duration and an extra number. Only the
    // text's length is checked: without a quote the text is "-empty-" and the numbers come from the tokens that
    // follow.
    void read(const Tokenizer& tokens, int& position);

    // Longer texts are cut to this many characters, with one log line.
    static constexpr int maxLength = 1024;

    String text;
    float duration = 0;
    float start = 0;
    // Kept from the file; nothing reads it.
    float extra = 0;
};
