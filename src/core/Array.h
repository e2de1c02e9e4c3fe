#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/Object.h"
#include "core/memory.h"

class wFile;

// The byte operations of wFile that the records use; wFile.h includes this header.
namespace recordio {
int read(wFile& file, void* destination, int n);
void write(wFile& file, const void* source, int n);
int remaining(const wFile& file);
} // namespace recordio

// Reports a record whose count cannot be right (negative, or more than the file still holds).
void reportBadRecordCount(const char* where, long long count);

// The system's growable array. It owns its elements; every slot up to the capacity holds a
// constructed element; the capacity is a power of two of at least 4 while the array holds
// storage. Growth moves the kept elements bytewise, so no constructor, copy or destructor runs
// for them: shared targets of Ref<T> elements keep their counts and Strings keep their buffers.
//
// Plain element types (numbers, bools, raw pointers) are zero-filled when storage is made;
// shrinking leaves their bytes as they were.
template <class T>
class Array : public Object {
public:
    static constexpr bool plain = std::is_trivially_default_constructible_v<T> &&
                                  std::is_trivially_destructible_v<T>;

    Array() { grow(4); }
    Array(const Array& other) : Object(other) { copyFrom(other); }
    Array& operator=(const Array& other)
    {
        if (this != &other) {
            clear();
            copyFrom(other);
        }
        return *this;
    }
    ~Array() override { clear(); }

    int getCount() const { return count; }
    int getCapacity() const { return capacity; }
    T* at(int index) { return items + index; }
    const T* at(int index) const { return items + index; }
    T& operator[](int index) { return items[index]; }
    const T& operator[](int index) const { return items[index]; }
    T* data() { return items; }
    const T* data() const { return items; }
    T* begin() { return items; }
    T* end() { return items + count; }
    const T* begin() const { return items; }
    const T* end() const { return items + count; }

    void setSize(int n)
    {
        if (n < 0) n = 0;
        if (n > capacity) grow(n);
        for (int i = n; i < count; ++i) {
            if constexpr (!plain) {
                items[i].~T();
                new (placementNew(sizeof(T), items + i)) T();
            }
        }
        count = n;
    }

    void resize(int n) { setSize(n); }

    // Sets the count to n for plain element types whose new elements the caller writes next
    // (a read, an inflate): growth keeps the elements held and leaves the new ones unset.
    void setSizeForOverwrite(int n)
    {
        static_assert(plain, "Array::setSizeForOverwrite is for plain element types");
        if (n < 0) n = 0;
        if (n > capacity) grow(n, false);
        count = n;
    }

    void reserve(int n)
    {
        if (n > capacity) grow(n);
    }

    T* append(int k = 1)
    {
        int old = count;
        setSize(count + k);
        return items + old;
    }

    void clear()
    {
        if (items) {
            if constexpr (!plain) {
                for (int i = 0; i < capacity; ++i) items[i].~T();
            }
        }
        freeStorage();
    }

    void freeStorage()
    {
        if (items) memFree(items);
        items = nullptr;
        capacity = 0;
        count = 0;
    }

    // A buffer of exactly n elements in use, for byte buffers filled by the caller.
    void allocate(int n)
    {
        static_assert(plain, "Array::allocate is for plain element types");
        freeStorage();
        if (n < 0) n = 0;
        int c = capacityFor(n);
        items = static_cast<T*>(memAlloc(sizeof(T) * size_t(c)));
        std::memset(static_cast<void*>(items), 0, sizeof(T) * size_t(c));
        capacity = c;
        count = n;
    }

    // Raw record: int32 count, then the elements' bytes. For plain element types.
    void serialize(wFile& file) override
    {
        if constexpr (!plain) {
            Object::serialize(file);
            return;
        }
        int32_t n = count;
        recordio::write(file, &n, 4);
        if (n > 0) recordio::write(file, items, int(sizeof(T) * size_t(n)));
    }

    void import(wFile& file) override
    {
        if constexpr (!plain) {
            Object::import(file);
            return;
        }
        clear();
        int32_t n = 0;
        recordio::read(file, &n, 4);
        if (n < 0 || (long long)n * (long long)sizeof(T) > (long long)recordio::remaining(file)) {
            reportBadRecordCount("Array::import", n);
            return;
        }
        setSize(n);
        if (n > 0) recordio::read(file, items, int(sizeof(T) * size_t(n)));
    }

    // Object record: int32 count, then each element's own record. minRecordBytes is the
    // smallest record an element can have; it bounds the count by what the file still holds.
    void importElements(wFile& file, int minRecordBytes = 1)
    {
        clear();
        int32_t n = 0;
        recordio::read(file, &n, 4);
        if (minRecordBytes < 1) minRecordBytes = 1;
        if (n < 0 || (long long)n * minRecordBytes > (long long)recordio::remaining(file)) {
            reportBadRecordCount("Array::importElements", n);
            return;
        }
        setSize(n);
        for (int i = 0; i < n; ++i) items[i].import(file);
    }

private:
    static int capacityFor(int n)
    {
        int c = 4;
        while (c < n && c < (1 << 30)) c *= 2;
        return c;
    }

    // Plain elements move with their block, which the allocator can often extend in place or
    // remap instead of copying; zeroFill false leaves the new slots unset.
    void grow(int n, bool zeroFill = true)
    {
        int c = capacityFor(n);
        int m = count < n ? count : n;
        if constexpr (plain) {
            T* fresh = static_cast<T*>(items ? memResize(items, sizeof(T) * size_t(c)) : memAlloc(sizeof(T) * size_t(c)));
            if (zeroFill) std::memset(static_cast<void*>(fresh + m), 0, sizeof(T) * size_t(c - m));
            items = fresh;
            capacity = c;
            count = m;
            return;
        } else {
            (void)zeroFill;
            T* fresh = static_cast<T*>(memAlloc(sizeof(T) * size_t(c)));
            if (m > 0) memCopy(items, fresh, sizeof(T) * size_t(m));
            for (int i = m; i < c; ++i) new (placementNew(sizeof(T), fresh + i)) T();
            if (items) {
                // The kept elements now live in the new storage; the unused slots beyond them are
                // still constructed and may own memory (a String's buffer), so they are destroyed.
                for (int i = m; i < capacity; ++i) items[i].~T();
                memFree(items);
            }
            items = fresh;
            capacity = c;
            count = m;
        }
    }

    void copyFrom(const Array& other)
    {
        if constexpr (plain) {
            grow(other.count > 4 ? other.count : 4, false);
            if (other.count > 0) std::memcpy(static_cast<void*>(items), other.items, sizeof(T) * size_t(other.count));
            std::memset(static_cast<void*>(items + other.count), 0, sizeof(T) * size_t(capacity - other.count));
        } else {
            grow(other.count > 4 ? other.count : 4);
            for (int i = 0; i < other.count; ++i) items[i] = other.items[i];
        }
        count = other.count;
    }

    T* items = nullptr;
    int capacity = 0;
    int count = 0;
};
