/*
 * Cuts a text held in memory into tokens without changing it, so several readers can each walk it
 * with a position of their own. loadFile or setText fills the buffer, which this object owns and
 * replaces on the next load. nextToken and readQuotedString both start with skipToToken, which
 * also brings a position outside the text back into range.
 */
#include "io/Tokenizer.h"

#include <cstring>

#include "core/wFile.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isSingle(char c)
{
    return c == '(' || c == ')' || c == ',' || c == '=' || c == '[' || c == ']' || c == '{' || c == '}';
}

} // namespace

Tokenizer::~Tokenizer() { freeText(); }

void Tokenizer::freeText()
{
    delete[] text;
    text = nullptr;
    length = 0;
}

void Tokenizer::setText(const char* bytes, int n)
{
    freeText();
    if (n <= 0) return;
    text = new char[size_t(n)];
    std::memcpy(text, bytes, size_t(n));
    length = n;
}

void Tokenizer::loadFile(const String& path)
{
    freeText();
    wFile file(path, false);
    int n = file.size(true);
    if (n > 0) {
        text = new char[size_t(n)];
        file.read(text, n);
        length = n;
    }
    file.close();
}

bool Tokenizer::skipToToken(int& p) const
{
    if (p < 0) p = 0;
    if (p > length) p = length;
    while (true) {
        while (p < length && isBlank(text[p])) ++p;
        if (p >= length) return false;
        // Tested only where a token begins, so "a#b" stays one token.
        if (text[p] != '#') return true;
        while (p < length && text[p] != '\r' && text[p] != '\n') ++p;
        if (p < length) ++p;
    }
}

String Tokenizer::nextToken(int& p) const
{
    if (!skipToToken(p)) return String();
    int start = p;
    if (isSingle(text[p])) {
        ++p;
        return String(text + start, 1);
    }
    while (p < length && !isBlank(text[p]) && !isSingle(text[p])) ++p;
    return String(text + start, p - start);
}

String Tokenizer::readQuotedString(int& p) const
{
    if (!skipToToken(p)) return String();
    if (text[p] != '"') return String("-empty-");
    int start = p + 1;
    int end = start;
    while (end < length && text[end] != '"') ++end;
    // Steps past the closing quote: for "ab" in quotes at position 0, end is 3 and the position
    // becomes 4. Blanks, line breaks and '#' between the quotes belong to the text.
    p = end < length ? end + 1 : length;
    return String(text + start, end - start);
}
