#pragma once

#include <cstdint>

#include "core/Object.h"
#include "core/Ref.h"

class MeshContainer;

// One entry of the lyrics: the line's scene (empty for a blank separator) and the animation
// with which it leaves when the next line is shown.
class LyricLine : public Object {
public:
    LyricLine();
    ~LyricLine() override;
    LyricLine(const LyricLine& other);
    LyricLine& operator=(const LyricLine& other);

    Ref<MeshContainer> line;
    int32_t used = 1;
    // 0 grows to three times its size, 1 slides out to the left, 2 grows to six times its size
    // slowly, 3 slides out to the left fast.
    int32_t exitKind = 0;
};
