/*
 * Implements a byte string that owns one heap buffer of length + 1 bytes closed by a zero byte.
 * The buffer pointer is never null, not even after a move, so the methods read it unchecked and
 * the number parsers stop at the zero byte. Methods that change the length build the complete new
 * buffer first and then hand it to adopt(), which frees the old one; this order lets a string be
 * assigned or appended to itself. Positions count from 0, except in insert(), which counts from 1.
 */
#include "core/String.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/diagnostics.h"
#include "core/wFile.h"

namespace {

// Sets only the closing zero byte; the caller fills the characters before it.
char* makeBuffer(int length)
{
    char* buffer = new char[size_t(length) + 1];
    buffer[length] = 0;
    return buffer;
}

// A null text is allowed only with length 0, where it is not read.
char* copyOf(const char* text, int length)
{
    char* buffer = makeBuffer(length);
    if (length > 0) std::memcpy(buffer, text, size_t(length));
    return buffer;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

String integerText(int value)
{
    char digits[16];
    int n = 0;
    // Widened so that the smallest int can be negated: 2147483648 does not fit an int.
    long long v = value;
    bool negative = v < 0;
    if (negative) v = -v;
    // Digits come out lowest first and are reversed below; the loop runs at least once, so 0 gives
    // "0".
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    char out[17];
    int k = 0;
    if (negative) out[k++] = '-';
    while (n > 0) out[k++] = digits[--n];
    return String(out, k);
}

// Four truncated decimals, the integer part built digit by digit in float arithmetic.
// Non-finite values have their own words: the digit loop would never end for them.
String floatText(float value)
{
    if (std::isnan(value)) return String("nan");
    if (std::isinf(value)) return String(value < 0 ? "-inf" : "inf");
    float a = std::fabs(value);
    float whole = std::floor(a);
    char integer[64];
    int n = 0;
    if (whole < 1.0f) {
        integer[n++] = '0';
    } else {
        float i = whole;
        // Takes the last digit and divides by ten: 12 gives '2', then 1.2 gives '1', then 0.12
        // ends the loop. The limit on n keeps the digits inside the buffer.
        while (i >= 1.0f && n < 63) {
            integer[n++] = char('0' + int(std::fmod(std::trunc(i), 10.0f)));
            i = i * 0.1f;
        }
    }
    char out[80];
    int k = 0;
    if (value < 0) out[k++] = '-';
    while (n > 0) out[k++] = integer[--n];
    out[k++] = '.';
    float f = a - whole;
    // f is never reduced; fmod picks the newest digit instead. For 0.25, f runs through 2.5, 25,
    // 250 and 2500, giving "2500". Nothing is rounded, so 0.99999 prints as 0.9999.
    for (int d = 0; d < 4; ++d) {
        f = f * 10.0f;
        out[k++] = char('0' + int(std::fmod(std::trunc(f), 10.0f)));
    }
    return String(out, k);
}

} // namespace

String::String() : text(makeBuffer(0)), length(0) {}

String::String(const char* t)
{
    length = t ? int(std::strlen(t)) : 0;
    text = copyOf(t, length);
}

// Takes n bytes as they are, zero bytes included, so t must hold at least n; a null t or an n
// below 1 gives an empty string.
String::String(const char* t, int n)
{
    length = (t && n > 0) ? n : 0;
    text = copyOf(t, length);
}

String::String(char c) : text(makeBuffer(1)), length(1) { text[0] = c; }

String::String(const String& other) : text(copyOf(other.text, other.length)), length(other.length) {}

String::String(String&& other) noexcept : text(other.text), length(other.length)
{
    // The source gets an empty buffer of its own; otherwise both destructors would free the same
    // one.
    other.text = makeBuffer(0);
    other.length = 0;
}

String::String(int value) : String(integerText(value)) {}

String::String(float value) : String(floatText(value)) {}

String::~String() { delete[] text; }

// Takes ownership of a buffer made with new[], which must not be the current text, since that is
// freed first. newLength leaves out the closing zero byte.
void String::adopt(char* buffer, int newLength)
{
    delete[] text;
    text = buffer;
    length = newLength;
}

String& String::operator=(const String& other)
{
    // The copy is complete before adopt() frees the old text, so self-assignment works.
    adopt(copyOf(other.text, other.length), other.length);
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    if (this != &other) {
        char* t = text;
        text = other.text;
        length = other.length;
        other.text = t;
        // The buffers are swapped, but the old length has been overwritten by now, so it is
        // measured again.
        other.length = int(std::strlen(t));
    }
    return *this;
}

String& String::operator=(const char* other)
{
    int n = other ? int(std::strlen(other)) : 0;
    adopt(copyOf(other, n), n);
    return *this;
}

String& String::operator=(char c) { return *this = String(c); }

String& String::operator=(int value) { return *this = integerText(value); }

String& String::operator+=(const String& other)
{
    // Both parts are copied before the old text is freed, so s += s doubles the string.
    char* buffer = makeBuffer(length + other.length);
    std::memcpy(buffer, text, size_t(length));
    std::memcpy(buffer + length, other.text, size_t(other.length));
    adopt(buffer, length + other.length);
    return *this;
}

String& String::operator+=(const char* other) { return *this += String(other); }

String& String::operator+=(char c) { return *this += String(c); }

void String::append(char c) { *this += c; }

String String::operator+(const String& other) const
{
    String result(*this);
    result += other;
    return result;
}

String String::operator+(const char* other) const { return *this + String(other); }
String String::operator+(char c) const { return *this + String(c); }
String String::operator+(int value) const { return *this + integerText(value); }
String String::operator+(float value) const { return *this + floatText(value); }

int String::find(const String& what) const
{
    // An empty search text counts as found at position 0, which replace() inherits.
    if (what.length == 0) return 0;
    if (what.length > length) return -1;
    for (int i = 0; i + what.length <= length; ++i) {
        if (std::memcmp(text + i, what.text, size_t(what.length)) == 0) return i;
    }
    return -1;
}

int String::find(const char* what) const { return find(String(what)); }

// Position 1 means before the first character: "X" inserted at 2 turns "abc" into "aXbc".
// Positions below 1 do nothing, and those past the end append.
void String::insert(const String& what, int position)
{
    if (position <= 0) return;
    if (position > length + 1) position = length + 1;
    int at = position - 1;
    char* buffer = makeBuffer(length + what.length);
    std::memcpy(buffer, text, size_t(at));
    std::memcpy(buffer + at, what.text, size_t(what.length));
    std::memcpy(buffer + at + what.length, text + at, size_t(length - at));
    adopt(buffer, length + what.length);
}

void String::insert(char c, int position) { insert(String(c), position); }

void String::erase(int start, int count)
{
    if (length == 0 || start < 0 || start >= length || count <= 0) return;
    // Compared by subtraction, since start + count could overflow. Erasing 10 characters from
    // position 3 of "hello" cuts count to 2 and leaves "hel".
    if (count > length - start) count = length - start;
    char* buffer = makeBuffer(length - count);
    std::memcpy(buffer, text, size_t(start));
    std::memcpy(buffer + start, text + start + count, size_t(length - start - count));
    adopt(buffer, length - count);
}

// Changes the first match only. An empty search text puts the replacement in front.
void String::replace(const String& what, const String& with)
{
    int at = find(what);
    if (at < 0) return;
    erase(at, what.length);
    // Converts the position of find() to the one-based position of insert(). Replacing "c" in
    // "abc" leaves "ab", and position 3 then appends.
    insert(with, at + 1);
}

void String::replace(const char* what, const char* with) { replace(String(what), String(with)); }

String String::toLower() const
{
    String result(*this);
    for (int i = 0; i < result.length; ++i) {
        char c = result.text[i];
        // Only the ASCII letters change; bytes of other encodings pass through.
        if (c >= 'A' && c <= 'Z') result.text[i] = char(c - 'A' + 'a');
    }
    return result;
}

// Reads the longest numeric prefix and ignores the rest: "-12.5e1x" gives 12, then 12.5, then 125,
// and finally -125. Leading blanks are not skipped and only a lower-case e starts an exponent, so
// text without a leading number gives 0.
float String::getFloat() const
{
    const char* c = text;
    bool negative = false;
    if (*c == '-') {
        negative = true;
        ++c;
    } else if (*c == '+') {
        ++c;
    }
    long double value = 0;
    while (*c >= '0' && *c <= '9') {
        value = value * 10 + (*c - '0');
        ++c;
    }
    if (*c == '.') {
        ++c;
        long double d = 1;
        while (*c >= '0' && *c <= '9') {
            d *= 0.1L;
            value += (*c - '0') * d;
            ++c;
        }
    }
    if (*c == 'e') {
        ++c;
        bool down = false;
        if (*c == '-') {
            down = true;
            ++c;
        } else if (*c == '+') {
            ++c;
        }
        // The exponent comes from scripts and configuration: beyond +-400 every float result is
        // already 0 or infinite, so larger exponents are clamped instead of looping or overflowing.
        int k = 0;
        while (*c >= '0' && *c <= '9') {
            // Once k reaches 400, further digits are consumed but not added, so k cannot overflow:
            // "999" goes 9, 99, 999 and is cut to 400.
            if (k < 400) k = k * 10 + (*c - '0');
            if (k > 400) k = 400;
            ++c;
        }
        long double power = 1;
        for (int i = 0; i < k; ++i) power *= 10;
        value = down ? value / power : value * power;
    }
    // Narrowing is defined only inside the float range, so a larger magnitude gives the infinity
    // of its sign explicitly. The bound lies halfway between the largest float and 2^128: from
    // there on, rounding to the nearest float would give infinity as well.
    constexpr long double floatRangeEnd = 0x1.ffffffp127L;
    if (value >= floatRangeEnd) return negative ? -HUGE_VALF : HUGE_VALF;
    if (negative) value = -value;
    return float(value);
}

int String::getInt() const
{
    const char* c = text;
    bool negative = false;
    if (*c == '-') {
        negative = true;
        ++c;
    } else if (*c == '+') {
        ++c;
    }
    // Accumulated in 64 bits and saturated, so an overlong number cannot overflow.
    long long value = 0;
    while (*c >= '0' && *c <= '9') {
        // From 2^32 on the result is out of int range in any case, so further digits are skipped;
        // the largest value reached stays near 4.3e10.
        if (value < 4294967296LL) value = value * 10 + (*c - '0');
        ++c;
    }
    // Negated before the limits are applied, so that -2147483648 can be reached exactly.
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    return int(value);
}

// Only the first character decides, so "true" and "10" are both true. An empty string presents its
// zero byte here and ends as false with a log line.
bool String::getBool() const
{
    char c = text[0];
    if (c == '1' || c == 'T' || c == 't') return true;
    if (c == '0' || c == 'F' || c == 'f') return false;
    debugLog("String::getBool - fq");
    return false;
}

// Gives the name between the last separator and the first dot after it: "a/b.tar.gz" gives "b". A
// path that ends in a separator has no name and gives an empty string.
String String::getBaseName() const
{
    if (length == 0 || isSeparator(text[length - 1])) return String();
    int start = 0;
    for (int i = 0; i < length; ++i) {
        if (isSeparator(text[i])) start = i + 1;
    }
    int end = start;
    while (end < length && text[end] != '.') ++end;
    return String(text + start, end - start);
}

// Counts from the last dot, unlike getBaseName(): "b.tar.gz" gives "gz". A text without a dot is
// returned whole, so a bare "gz" works as well.
String String::getExtension() const
{
    if (length == 0) return String();
    int dot = -1;
    for (int i = 0; i < length; ++i) {
        if (text[i] == '.') dot = i;
    }
    if (dot < 0) return *this;
    return String(text + dot + 1, length - dot - 1);
}

String String::getPath() const
{
    int last = -1;
    for (int i = 0; i < length; ++i) {
        if (isSeparator(text[i])) last = i;
    }
    if (last < 0) return String();
    // The separator is kept, so a file name can be appended directly.
    return String(text, last + 1);
}

bool String::operator==(const String& other) const
{
    // Comparing the lengths first keeps memcmp inside both buffers.
    return length == other.length && std::memcmp(text, other.text, size_t(length)) == 0;
}

bool String::operator==(const char* other) const
{
    // A null pointer equals an empty string.
    return std::strcmp(text, other ? other : "") == 0;
}

bool String::operator<(const String& other) const
{
    // Orders by byte value, so upper-case ASCII letters come before lower-case ones.
    return std::strcmp(text, other.text) < 0;
}

// The stored length leaves out the zero byte, but the byte itself is written: "ab" takes 4 + 3 = 7
// bytes.
void String::serialize(wFile& file) const
{
    int32_t n = length;
    file.write(&n, 4);
    file.write(text, length + 1);
}

void String::import(wFile& file)
{
    int32_t n = 0;
    file.read(&n, 4);
    // The record's length is checked against what the file still holds: a damaged record must
    // neither allocate without bound nor read past the file.
    if (n < 0 || (long long)n + 1 > (long long)file.remaining()) {
        fatalError(String("String::import - bad length:") + String(int(n)));
        adopt(makeBuffer(0), 0);
        return;
    }
    char* buffer = makeBuffer(n);
    file.read(buffer, n + 1);
    // The closing zero is set again, because the byte read from the file may be a different one.
    buffer[n] = 0;
    adopt(buffer, n);
}
