#pragma once

#include <cstddef>
#include <cstdint>

// Memory primitives of the containers and the file layer. memCopy takes the source first.
void* memAlloc(size_t bytes);
void memFree(void* block);
// The block made bytes long, its content kept up to the smaller size; it may move.
void* memResize(void* block, size_t bytes);
void memCopy(const void* source, void* destination, size_t bytes);

inline void* placementNew(size_t, void* address) { return address; }
inline void noOperation() {}
