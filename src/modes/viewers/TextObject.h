#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Object.h"
#include "core/Ref.h"
#include "core/String.h"

class TextLine;
class Tokenizer;

// A named group of text lines: the scene viewer draws its current line in place of the scene
// mesh of the same name (compared exactly).
class TextObject : public Object {
public:
    TextObject();
    ~TextObject() override;

    // The name, an opening token, lines up to the token "}", and that token. A group without
    // lines ("{ }") is read as such.
    void read(const Tokenizer& tokens, int& position);

    int getLineCount() const { return lines.getCount(); }
    TextLine* getLine(int index) const { return lines[index].get(); }

    String name;
    Array<Ref<TextLine>> lines;
    // The line shown now; only the viewer advances it.
    int32_t currentLine = 0;
};
