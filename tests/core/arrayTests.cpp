/*
 * Pins down how Array manages its storage and its binary records. The first tests cover growth,
 * shrinking and which slots are constructed or keep their bytes; the later ones write records to a
 * memory wFile, read them back and feed in counts that the data can't hold. Element types are
 * chosen for what they reveal: plain numbers, a type with a constructor, counted references and
 * strings that own buffers.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/Array.h"
#include "core/Color.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector3.h"
#include "core/wFile.h"
#include "support/captureLog.h"

namespace {

std::vector<uint8_t> bytesOf(wFile& f)
{
    const Array<uint8_t>& b = f.getBuffer();
    return std::vector<uint8_t>(b.begin(), b.end());
}

TEST(Array, GrowsByDoublingFromFour)
{
    Array<Vector3> a;
    EXPECT_EQ(a.getCount(), 0);
    EXPECT_EQ(a.getCapacity(), 4);
    // Slot 3 is past the count of 0 but within the first capacity of 4, where slots are already
    // constructed.
    EXPECT_EQ(a[3].y, 0);
    // The cases run in order on one array, so the last shows that shrinking to 2 keeps the
    // capacity of 1024.
    struct Case { int size, capacity; } cases[] = {{4, 4}, {5, 8}, {9, 16}, {1000, 1024}, {2, 1024}};
    for (auto c : cases) {
        a.setSize(c.size);
        EXPECT_EQ(a.getCapacity(), c.capacity) << c.size;
        EXPECT_EQ(a.getCount(), c.size);
    }
    a.clear();
    EXPECT_EQ(a.getCapacity(), 0);
    a.append(1);
    EXPECT_EQ(a.getCapacity(), 4);
    EXPECT_EQ(a.getCount(), 1);
}

TEST(Array, GrowthLeavesSharedCountsAlone)
{
    Array<Ref<Color>> a;
    a.setSize(4);
    for (int i = 0; i < 4; ++i) a[i] = new Color(float(i), 0, 0, 1);
    Ref<Color> extra = a[2];
    a.setSize(8);
    // Slot 2 is also held by extra, hence 2; a move to new storage that copied or dropped
    // references would change these counts.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i]->getReferenceCount(), i == 2 ? 2 : 1);
    for (int i = 4; i < 8; ++i) EXPECT_EQ(a[i].get(), nullptr);
    EXPECT_EQ(a[1]->r, 1.0f);
}

TEST(Array, CutOffSlotsAreReconstructedButPlainSlotsKeepTheirBytes)
{
    Array<Vector3> v;
    v.append()->set(1, 2, 3);
    v.setSize(0);
    v.setSize(1);
    EXPECT_EQ(v[0].x, 0);

    Array<float> f;
    *f.append() = 7.5f;
    f.setSize(0);
    f.setSize(1);
    EXPECT_EQ(f[0], 7.5f);

    // Fresh plain storage is zero.
    Array<int> n;
    n.setSize(100);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(n[i], 0);
}

TEST(Array, AppendReturnsTheFirstNewSlot)
{
    Array<int> a;
    for (int i = 0; i < 4; ++i) *a.append() = i;
    // The fifth append outgrows the capacity of 4, so the returned pointer has to point into the
    // new storage.
    int* slot = a.append();
    EXPECT_EQ(slot, a.at(4));
    EXPECT_EQ(a.getCapacity(), 8);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], i);
}

TEST(Array, RawRecordIsByteExact)
{
    Array<float> a;
    *a.append() = 1.0f;
    *a.append() = 2.0f;
    wFile out;
    out.openMemoryWrite();
    a.serialize(out);
    // A four-byte little-endian count of 2, then the floats 0x3F800000 and 0x40000000, low byte
    // first.
    std::vector<uint8_t> expected = {2, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40};
    EXPECT_EQ(bytesOf(out), expected);

    Array<float> b;
    // Seven old elements, to show that import replaces the content instead of adding to it.
    b.setSize(7);
    wFile in;
    in.openMemory(expected.data(), int(expected.size()));
    b.import(in);
    ASSERT_EQ(b.getCount(), 2);
    EXPECT_EQ(b[0], 1.0f);
    EXPECT_EQ(b[1], 2.0f);

    Array<int> empty;
    wFile e;
    e.openMemoryWrite();
    empty.serialize(e);
    EXPECT_EQ(bytesOf(e), std::vector<uint8_t>({0, 0, 0, 0}));
    wFile back;
    back.openMemory(e.getBuffer().data(), 4);
    empty.setSize(3);
    empty.import(back);
    EXPECT_EQ(empty.getCount(), 0);
    EXPECT_EQ(empty.getCapacity(), 0);
}

TEST(Array, ElementRecordReadsEachElement)
{
    wFile out;
    out.openMemoryWrite();
    int32_t n = 2;
    out.write(&n, 4);
    String("ab").serialize(out);
    String("xyz").serialize(out);
    out.write("tail", 4);

    wFile in;
    in.openMemory(out.getBuffer().data(), out.getBuffer().getCount());
    Array<String> names;
    names.importElements(in, 5);
    ASSERT_EQ(names.getCount(), 2);
    EXPECT_EQ(names[0], "ab");
    EXPECT_EQ(names[1], "xyz");
    // The count takes 4 bytes, "ab" 7 and "xyz" 8, each five more than its text; "tail" stays
    // unread.
    EXPECT_EQ(in.getPosition(), 4 + 7 + 8);
}

TEST(Array, RecordsWithImpossibleCountsAreRefused)
{
    CaptureLog log;
    // A negative count, one whose size in bytes (4 GiB) overflows 32 bits, and three floats
    // needing 12 bytes where 8 follow.
    struct Case { int32_t count; int tailBytes; } cases[] = {{-1, 8}, {1 << 30, 8}, {3, 8}};
    for (auto c : cases) {
        std::vector<uint8_t> bytes(4 + size_t(c.tailBytes), 0);
        std::memcpy(bytes.data(), &c.count, 4);
        wFile in;
        in.openMemory(bytes.data(), int(bytes.size()));
        Array<float> a;
        a.import(in);
        EXPECT_EQ(a.getCount(), 0) << c.count;
    }
    EXPECT_EQ(log.count("Array::import - bad count:"), 3);
    EXPECT_TRUE(log.quit());
}

} // namespace

namespace {
// Growth destroys the old storage's unused slots (a leak of their buffers otherwise, which the
// leak checker reports).
TEST(Array, GrowthReleasesUnusedSlots)
{
    Array<String> names;
    *names.append() = "a";
    // Only one of the first four slots is used, so growing has to destroy three unused strings
    // too.
    names.setSize(100);
    EXPECT_EQ(names[0], "a");
    EXPECT_EQ(names[99], "");
}
} // namespace
