#pragma once

#include "core/Object.h"
#include "core/String.h"

// Splits a whole text file into tokens: blanks (space, tab, CR, LF) separate tokens; each of
// ( ) , = [ ] { } is a token by itself; any other run of characters is one token; a '#' where a
// token would begin starts a comment to the end of the line. The configuration file and the
// script readers share it. The reading position belongs to the caller.
class Tokenizer : public Object {
public:
    Tokenizer() = default;
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;
    ~Tokenizer() override;

    // Reads the whole file through wFile.
    void loadFile(const String& path);
    // Takes a copy of bytes held in memory as the text.
    void setText(const char* bytes, int length);
    void freeText();

    // The next token, or the empty String at the end of the text.
    String nextToken(int& position) const;
    // The text between the next pair of double quotes (blanks and comments in front skipped);
    // "-empty-" when the next character is not a double quote, with the position left on it.
    // Without a closing quote the text runs to the end.
    String readQuotedString(int& position) const;
    int getLength() const { return length; }

private:
    // Skips blanks and comments; false at the end of the text.
    bool skipToToken(int& position) const;

    char* text = nullptr;
    int length = 0;
};
