/*
 * Serializes an object into an in-memory file and returns the result as a plain vector.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "core/Object.h"
#include "core/wFile.h"

// The bytes an object's record writes.
inline std::vector<uint8_t> recordOf(Object& object)
{
    wFile out;
    out.openMemoryWrite();
    object.serialize(out);
    out.close();
    const Array<uint8_t>& b = out.getBuffer();
    // The copy stays valid after out is destroyed on return.
    return std::vector<uint8_t>(b.data(), b.data() + b.getCount());
}
