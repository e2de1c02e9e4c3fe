#pragma once

#include <cstdint>

#include "core/Array.h"

class wFile;
class String;

// The key search shared by the three interpolators, and the bounded record readers of the
// animation types.

// One segment of a key list: the value runs from key `start` to key `end` by t (0 to 1). The
// last key holds its value to the end of the cycle, so there start and end are the same key.
struct KeySegment {
    int start = 0;
    int end = 0;
    float t = 0;
};

// Finds the segment of the first n keys that holds fraction g, starting at the segment found
// last time (stored back into segment). g is first reduced to its sign-keeping fractional part;
// exactly 1, the end of a cycle that does not loop, holds the last key. False when g lies below
// the first key, is negative, or the keys are out of order.
bool findKeySegment(const Array<float>& keys, int n, int& segment, float g, KeySegment& found);

// Reads an int32 count and checks it against what the file still holds for elements of
// elementBytes bytes each.
bool readRecordCount(wFile& file, long long elementBytes, int32_t& count);

// Reads an Array<float> record (int32 count, then the floats) with its count checked.
bool readFloatArray(wFile& file, Array<float>& values);

// Drops every key k (the first and the last are kept) whose value the straight line from the
// last kept key through it predicts for key k + 1 within the tolerance, in every component.
// Returns the number of keys dropped. Expects as many values as keys.
template <class Value>
int thinKeys(Array<float>& keys, Array<Value>& values, float tolerance);

// Drops the keys or values that have no partner, with a log line naming the interpolator.
template <class Value>
void matchKeyCounts(Array<float>& keys, Array<Value>& values, const char* where, const String& name);
