/*
 * Turns stored numbers into facts the device code can use: a result into its name, a vertex format
 * code into byte offsets, a pixel format into its size and kind. The functions keep no state and
 * can be called in any order. Unrecognised input gives a neutral answer ("?", zero, false or a
 * layout whose valid flag is unset) rather than an error, so callers must check for it.
 */
#include "host/gfx/GfxTypes.h"

const char* gfxResultName(GfxResult r)
{
    switch (r) {
    case GfxResult::Ok: return "Ok";
    case GfxResult::DeviceLost: return "DeviceLost";
    case GfxResult::DeviceNotReset: return "DeviceNotReset";
    case GfxResult::InvalidCall: return "InvalidCall";
    case GfxResult::NotAvailable: return "NotAvailable";
    case GfxResult::OutOfVideoMemory: return "OutOfVideoMemory";
    }
    return "?";
}

FvfLayout fvfLayout(uint32_t fvf)
{
    FvfLayout layout;
    uint32_t position = fvf & Fvf::PositionMask;
    if (position == 0) return layout;
    int offset = 0;
    layout.position = 0;
    if (position == Fvf::XyzRhw) {
        offset = 16;
    } else {
        offset = 12;
        // XyzB3 is 0x00A, so (10 - 4) / 2 gives 3 floats and the next part starts at byte 24.
        if (position != Fvf::Xyz) {
            // XyzB1 to XyzB5: 1 to 5 blend floats after the position.
            layout.blendFloats = static_cast<int>((position - Fvf::XyzRhw) / 2);
            offset += 4 * layout.blendFloats;
        }
    }
    if (fvf & Fvf::Normal) {
        layout.normal = offset;
        offset += 12;
    }
    if (fvf & Fvf::PSize) {
        layout.pointSize = offset;
        offset += 4;
    }
    if (fvf & Fvf::Diffuse) {
        layout.diffuse = offset;
        offset += 4;
    }
    if (fvf & Fvf::Specular) {
        layout.specular = offset;
        offset += 4;
    }
    uint32_t sets = (fvf & Fvf::TexCountMask) >> Fvf::TexCountShift;
    // The count field can hold up to 15 but the arrays have 8 entries, so this return keeps the
    // loop in bounds. Offsets found so far stay filled in while valid is false and stride is 0.
    if (sets > 8) return layout;
    layout.texCoordCount = static_cast<int>(sets);
    static const int sizeOfCode[4] = {2, 3, 4, 1};
    for (uint32_t i = 0; i < sets; i++) {
        int size = sizeOfCode[(fvf >> (16 + 2 * i)) & 3];
        layout.texCoord[i] = offset;
        layout.texCoordSize[i] = size;
        offset += 4 * size;
    }
    // For 0x152 (Xyz, Normal, Diffuse, one two-float set) the normal is at 12, diffuse at 24, the
    // set at 28, and the stride is 36.
    layout.stride = offset;
    layout.valid = true;
    return layout;
}

uint32_t formatBytesPerPixel(Format format)
{
    switch (format) {
    case Format::R8G8B8: return 3;
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
    case Format::X8L8V8U8:
    case Format::V16U16:
    case Format::D32:
    case Format::D24S8:
    case Format::D24X8:
    case Format::D24X4S4: return 4;
    case Format::R5G6B5:
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
    case Format::V8U8:
    case Format::L6V5U5:
    case Format::D15S1:
    case Format::D16:
    case Format::Index16: return 2;
    case Format::Unknown: return 0;
    }
    // Reached by a number cast to Format that matches no enumerator.
    return 0;
}

bool isColorFormat(Format format)
{
    switch (format) {
    case Format::R8G8B8:
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
    case Format::R5G6B5:
    case Format::X1R5G5B5:
    case Format::A1R5G5B5: return true;
    default: return false;
    }
}

// D32, D15S1 and D24X4S4 have a pixel size above but are refused here.
bool isDepthFormat(Format format) { return format == Format::D16 || format == Format::D24S8 || format == Format::D24X8; }

bool formatHasStencil(Format format) { return format == Format::D24S8; }

bool isBumpFormat(Format format) { return format == Format::V8U8 || format == Format::V16U16; }
