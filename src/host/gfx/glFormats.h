#pragma once

#include "host/gfx/GfxTypes.h"

// How a device format is stored and uploaded in GL: internal format, then the format and type
// of the Direct3D-layout bytes. internal is 0 for formats GL does not hold.
struct GlFormat {
    int internal = 0;
    unsigned int format = 0;
    unsigned int type = 0;
};

// Needs a current context (the 16-bit format depends on an extension).
GlFormat glFormatOf(Format format);
