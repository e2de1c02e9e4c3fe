/*
 * Maps each device format to the GL description under which its stored bytes can be uploaded. The
 * byte formats put blue first in memory, hence the BGR and BGRA orders.
 */
#include "host/gfx/glFormats.h"

#include <epoxy/gl.h>

GlFormat glFormatOf(Format format)
{
    switch (format) {
    case Format::R8G8B8: return {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE};
    case Format::A8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
    // The X byte is dropped, so alpha samples and blends as 1.
    case Format::X8R8G8B8: return {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE};
    case Format::R5G6B5: {
        // GL_RGB565 is an internal format of desktop GL only from 4.1 or with this extension;
        // otherwise GL_RGB5 is requested, which may keep fewer bits of green.
        bool es2 = epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_ES2_compatibility");
        return {es2 ? GL_RGB565 : GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    }
    // The REV type puts the first component, blue, in the low bits and the fourth in bit 15,
    // matching packArgb.
    case Format::X1R5G5B5: return {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case Format::A1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    // du/dv pairs are uploaded biased (see biasedBumpBytes) and decoded by the fragment program.
    case Format::V8U8: return {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE};
    case Format::V16U16: return {GL_LUMINANCE16_ALPHA16, GL_LUMINANCE_ALPHA, GL_UNSIGNED_SHORT};
    case Format::D16: return {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT};
    case Format::D24S8: return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
    case Format::D24X8: return {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT};
    default: return {};
    }
}
