/*
 * Thin wrappers over the C heap that turn a request for zero bytes into one byte.
 */
#include "core/memory.h"

#include <cstdlib>
#include <cstring>

void* memAlloc(size_t bytes)
{
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void* memResize(void* block, size_t bytes)
{
    return std::realloc(block, bytes == 0 ? 1 : bytes);
}

void memFree(void* block)
{
    std::free(block);
}

void memCopy(const void* source, void* destination, size_t bytes)
{
    if (bytes == 0) return;
    // The two ranges may overlap.
    std::memmove(destination, source, bytes);
}
