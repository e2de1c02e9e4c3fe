/*
 * Checks String's number formatting, parsing, path splitting, editing, comparison and file record,
 * largely through tables of inputs and expected results. Many rows are edge cases whose results
 * callers may depend on, such as text without a dot or a number too large for its type. Bad input
 * gives a defined value instead of a failure, and getBool and import also write a log message,
 * which CaptureLog lets the tests count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/String.h"
#include "core/wFile.h"
#include "support/captureLog.h"

namespace {

// Floats are written with four decimals that are cut off, not rounded: 0.99999 gives 0.9999 and
// 3.14159 gives 3.1415.
TEST(String, NumberTexts)
{
    struct Case { float value; const char* text; } floats[] = {
        {2.5f, "2.5000"}, {-0.25f, "-0.2500"}, {0.99999f, "0.9999"}, {3.14159f, "3.1415"},
        {-0.5f, "-0.5000"}, {0.0f, "0.0000"}, {1234.0f, "1234.0000"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
    };
    for (auto c : floats) EXPECT_EQ(String(c.value), c.text) << c.text;
    EXPECT_EQ(String(-7), "-7");
    EXPECT_EQ(String(0), "0");
    // The positive counterpart of this value does not fit in 32 bits, so simply negating it before
    // writing digits would overflow.
    EXPECT_EQ(String(INT32_MIN), "-2147483648");
    // Beyond the 32-bit range the digits come from float arithmetic, without overflow.
    EXPECT_EQ(String(1e20f).getLength(), 21 + 5);
    EXPECT_EQ(String("x") + 3 + String("/") + 0.5f, "x3/0.5000");
}

TEST(String, Conversions)
{
    // Parsing stops at the first character it cannot use, so "7x" gives 7, while a leading space
    // gives 0. An exponent needs a lower-case e. getInt stops at the point or the e, so "1.5e2" is
    // 150 as a float but 1 as an int, and integers beyond the range stick at its ends.
    struct Case { const char* text; float f; int i; } cases[] = {
        {"3", 3, 3}, {"+2.5", 2.5f, 2}, {"2.5e-1", 0.25f, 2}, {"1.5e2", 150, 1},
        {"-.25", -0.25f, 0}, {"7x", 7, 7}, {"abc", 0, 0}, {"1E5", 1, 1}, {" 5", 0, 0},
        {"12.9", 12.9f, 12}, {"-3e5", -300000, -3}, {"", 0, 0},
        {"1e999999", std::numeric_limits<float>::infinity(), 1},
        {"-1e400", -std::numeric_limits<float>::infinity(), -1},
        {"1e-99999", 0, 1},
        {"99999999999999999999", 1e20f, INT32_MAX},
        {"-99999999999999999999", -1e20f, INT32_MIN},
    };
    for (auto c : cases) {
        EXPECT_FLOAT_EQ(String(c.text).getFloat(), c.f) << c.text;
        EXPECT_EQ(String(c.text).getInt(), c.i) << c.text;
    }
    // Either side of the point from which the nearest float is infinity (compared exactly: the
    // largest float and infinity are one step apart).
    const float largest = std::numeric_limits<float>::max(), infinity = std::numeric_limits<float>::infinity();
    // The halfway point between the largest float and the next step up is about 3.402823568e38, so
    // these two texts fall on opposite sides of it.
    EXPECT_EQ(String("3.40282356e38").getFloat(), largest);
    EXPECT_EQ(String("3.40282357e38").getFloat(), infinity);
    EXPECT_EQ(String("-3.40282357e38").getFloat(), -infinity);

    CaptureLog log;
    struct BoolCase { const char* text; bool value; bool logs; } bools[] = {
        {"1", true, false}, {"T", true, false}, {"true", true, false}, {"False", false, false},
        {"0", false, false}, {"f", false, false}, {"yes", false, true}, {"", false, true},
    };
    for (auto c : bools) EXPECT_EQ(String(c.text).getBool(), c.value) << c.text;
    // The two messages come from "yes" and the empty text, which both read as false.
    EXPECT_EQ(log.count("String::getBool - fq"), 2);
    EXPECT_FALSE(log.quit());
}

TEST(String, PathHelpers)
{
    // The base name runs from the last separator to the first dot after it, and the path keeps
    // that separator. The extension is whatever follows the last dot in the whole text, even a dot
    // in a folder name: "x.y\\file" gives "y\\file". Without a dot it is the whole text.
    struct Case { const char* text; const char* base; const char* extension; const char* path; } cases[] = {
        {"data\\tex\\wall.a.jpg", "wall", "jpg", "data\\tex\\"},
        {"wall", "wall", "wall", ""},
        {"readme", "readme", "readme", ""},
        {"dir/", "", "dir/", "dir/"},
        {"data\\tex\\", "", "data\\tex\\", "data\\tex\\"},
        {"data\\x.y\\", "", "y\\", "data\\x.y\\"},
        {"x.y\\file", "file", "y\\file", "x.y\\"},
        {"C:\\show\\data\\x.qln", "x", "qln", "C:\\show\\data\\"},
        {"", "", "", ""},
    };
    for (auto c : cases) {
        String s(c.text);
        EXPECT_EQ(s.getBaseName(), c.base) << c.text;
        EXPECT_EQ(s.getExtension(), c.extension) << c.text;
        EXPECT_EQ(s.getPath(), c.path) << c.text;
    }
}

TEST(String, Editing)
{
    EXPECT_EQ(String("abc").find(""), 0);
    EXPECT_EQ(String("abc").find("abcd"), -1);
    EXPECT_EQ(String("abcbc").find("bc"), 1);
    // A match may end on the last character.
    EXPECT_EQ(String("abcd").find("cd"), 2);
    EXPECT_EQ(String("abc").find("abc"), 0);

    String s("mid");
    // Insert positions count from 1: 1 puts text in front, length + 1 appends it, and 0 leaves the
    // String unchanged.
    s.insert(String("<"), 1);
    s.insert(String(">"), s.getLength() + 1);
    s.insert(String("!"), 0);
    EXPECT_EQ(s, "<mid>");

    String e("&name");
    e.erase(0, 1);
    EXPECT_EQ(e, "name");
    // Erasing from the end removes nothing, and a count that runs past the end is cut short.
    e.erase(4, 3);
    EXPECT_EQ(e, "name");
    e.erase(2, 10);
    EXPECT_EQ(e, "na");

    String p("C:\\x\\Debug\\Debug\\");
    // One call replaces just the first match, so the second "Debug\\" remains.
    p.replace("Debug\\", "");
    EXPECT_EQ(p, "C:\\x\\Debug\\");

    // Bytes outside ASCII are left as they are.
    EXPECT_EQ(String("AbZ-\xC4").toLower(), "abz-\xC4");

    String self("same");
    self = self;
    EXPECT_EQ(self, "same");
}

TEST(String, Comparisons)
{
    EXPECT_EQ(String(nullptr), String(""));
    EXPECT_EQ(String(nullptr).getLength(), 0);
    // One text is the start of the other, so comparing only the shared characters would call them
    // equal.
    EXPECT_FALSE(String("abc") == String("ab"));
    EXPECT_TRUE(String("abc") != "ab");
    EXPECT_TRUE(String("ab") != "abc");
    EXPECT_TRUE(String("Ab") != "ab");
}

TEST(String, Record)
{
    wFile out;
    out.openMemoryWrite();
    String().serialize(out);
    // An empty String still takes a 4-byte length and one further byte.
    EXPECT_EQ(out.getBuffer().getCount(), 5);
    String("hello").serialize(out);

    wFile in;
    in.openMemory(out.getBuffer().data(), out.getBuffer().getCount());
    // Starting from "old" shows that importing an empty record replaces the previous content.
    String a("old"), b;
    a.import(in);
    b.import(in);
    EXPECT_EQ(a, "");
    EXPECT_EQ(b, "hello");

    // A length that is negative or longer than the rest of the file empties the String.
    CaptureLog log;
    for (int32_t n : {-5, 100}) {
        unsigned char bytes[8] = {0, 0, 0, 0, 'a', 'b', 'c', 0};
        // Overwrites the length field at the front. Four bytes follow it, so 100 reaches far past
        // the end.
        std::memcpy(bytes, &n, 4);
        wFile bad;
        bad.openMemory(bytes, 8);
        String s("keep");
        s.import(bad);
        EXPECT_EQ(s, "");
    }
    EXPECT_EQ(log.count("String::import - bad length:"), 2);
}

} // namespace
