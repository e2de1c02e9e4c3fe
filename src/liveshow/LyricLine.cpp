/*
 * Copies a lyric entry field by field along with its Object base; a new field must be added to
 * both copy functions.
 */
#include "liveshow/LyricLine.h"

#include "scene/MeshContainer.h"

LyricLine::LyricLine() = default;

LyricLine::~LyricLine() = default;

LyricLine::LyricLine(const LyricLine& other) : Object(other), line(other.line), used(other.used), exitKind(other.exitKind)
{
}

LyricLine& LyricLine::operator=(const LyricLine& other)
{
    Object::operator=(other);
    line = other.line;
    used = other.used;
    exitKind = other.exitKind;
    return *this;
}
