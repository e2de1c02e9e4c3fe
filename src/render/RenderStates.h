#pragma once

// The Renderer's own vocabulary of render states and texture-stage states, with the small
// value codings that are mapped to the device's values when a state is sent (the mapping
// table lives in RendererStates.cpp). Every caller of Renderer::setRenderState,
// setRenderStateEnabled and setTextureState names the state and its value with these; the
// names follow the Direct3D meaning of the state. (The device's own values of the same
// meanings live in host/gfx/GfxTypes.h under shorter names: Cull, Blend, ...; these are the
// Renderer's codings and differ from them.)

// Render-state indices of Renderer::setRenderState and getRenderState.
namespace RS {
enum : int {
    zWriteEnable = 0,
    zFunc = 1,
    zBias = 2,
    cullMode = 3,
    lighting = 4,
    shadeMode = 5,
    fillMode = 6,
    ambient = 7,              // ARGB word
    alphaTestEnable = 8,
    srcBlend = 9,
    destBlend = 10,
    alphaBlendEnable = 11,
    blendOp = 12,
    vertexBlend = 13,
    indexedVertexBlendEnable = 14,
    pointSpriteEnable = 15,
    pointSize = 16,           // float bits
    pointScaleEnable = 17,
    pointSizeMin = 18,        // float bits
    pointSizeMax = 19,        // float bits
    pointScaleA = 20,         // float bits
    pointScaleB = 21,         // float bits
    pointScaleC = 22,         // float bits
    textureFactor = 23,       // ARGB word
    specularEnable = 24,
    clipPlaneEnable = 25,     // bit mask of the user clip planes
    normalizeNormals = 26,
    localViewer = 27,
    stencilEnable = 28,
    stencilFail = 29,
    stencilZFail = 30,
    stencilPass = 31,
    stencilFunc = 32,
    stencilRef = 33,
    stencilMask = 34,
    stencilWriteMask = 35,
    fogEnable = 36,
    fogColor = 37,            // ARGB word
    fogVertexMode = 38,
    rangeFogEnable = 39,
    fogStart = 40,            // float bits
    fogEnd = 41,              // float bits
    // A second index for the alpha test's device state; callers use alphaTestEnable.
    alphaTestEnableAlias = 42,
    alphaFunc = 43,
    alphaRef = 44,
    colorWriteEnable = 45,    // ColorWriteBits
    multisampleAntialias = 46,
    count = 47,
};
} // namespace RS

// Lock indices of Renderer::setRenderStateEnabled beyond the render states. Index 47 is no
// state and no lock: the locks start at 48 so that they never collide with a state.
namespace RSLock {
enum : int {
    deferred = 48,      // Renderer::setDeferred is ignored while locked
    textures = 49,      // Renderer::setTexture is ignored while locked
    textureStates = 50, // Renderer::setTextureState is ignored while locked
};
} // namespace RSLock

// Texture-stage state indices of Renderer::setTextureState and getTextureState.
namespace TSS {
enum : int {
    addressU = 0,
    addressV = 1,
    addressW = 2,
    borderColor = 3,           // ARGB word
    magFilter = 4,
    minFilter = 5,
    mipFilter = 6,
    mipMapLodBias = 7,
    texCoordIndex = 8,         // coordinate set plus a TexCoordGen mode
    textureTransformFlags = 9, // TextureTransformFlags
    colorOp = 10,
    alphaOp = 11,
    colorArg1 = 12,
    colorArg2 = 13,
    alphaArg1 = 14,
    alphaArg2 = 15,
    bumpEnvMat00 = 16,         // float bits
    bumpEnvMat01 = 17,
    bumpEnvMat10 = 18,
    bumpEnvMat11 = 19,
    count = 20,
};
} // namespace TSS

// Values of zFunc, stencilFunc and alphaFunc.
namespace Compare {
enum : int { never = 0, less = 1, equal = 2, lessEqual = 3, greater = 4, notEqual = 5, greaterEqual = 6, always = 7 };
}

// Values of cullMode.
namespace CullMode {
enum : int { none = 0, cw = 1, ccw = 2 };
}

// Values of shadeMode.
namespace ShadeMode {
enum : int { flat = 0, gouraud = 1, phong = 2 };
}

// Values of fillMode.
namespace FillMode {
enum : int { point = 0, wireframe = 1, solid = 2 };
}

// Values of srcBlend and destBlend.
namespace BlendFactor {
enum : int {
    zero = 0,
    one = 1,
    srcColor = 2,
    invSrcColor = 3,
    srcAlpha = 4,
    invSrcAlpha = 5,
    destAlpha = 6,
    invDestAlpha = 7,
    destColor = 8,
    invDestColor = 9,
    srcAlphaSat = 10,
    bothSrcAlpha = 11,
    bothInvSrcAlpha = 12,
};
}

// Values of blendOp (and of a material's blend operation, where 0 means no blending).
namespace BlendOperation {
enum : int { add = 1, subtract = 2, revSubtract = 3, min = 4, max = 5 };
}

// Values of vertexBlend.
namespace VertexBlend {
enum : int { disable = 0, weights1 = 1, weights2 = 2, weights3 = 3, tweening = 4, weights0 = 5 };
}

// Values of stencilFail, stencilZFail and stencilPass.
namespace StencilOperation {
enum : int { keep = 0, zero = 1, replace = 2, incrSat = 3, decrSat = 4, invert = 5, incr = 6, decr = 7 };
}

// Values of fogVertexMode.
namespace FogVertexMode {
enum : int { none = 0, exp = 1, exp2 = 2, linear = 3 };
}

// Bits of colorWriteEnable.
namespace ColorWriteBits {
enum : int { none = 0, red = 1, green = 2, blue = 4, alpha = 8, all = 15 };
}

// Values of addressU, addressV and addressW.
namespace TextureAddress {
enum : int { wrap = 0, mirror = 1, clamp = 2, border = 3, mirrorOnce = 4 };
}

// Values of magFilter, minFilter and mipFilter.
namespace TextureFilter {
enum : int { none = 0, point = 1, linear = 2, anisotropic = 3, flatCubic = 4, gaussianCubic = 5 };
}

// Generation modes added to the coordinate set in texCoordIndex.
namespace TexCoordGen {
enum : int { none = 0, cameraSpaceNormal = 1, cameraSpacePosition = 2, cameraSpaceReflectionVector = 3 };
}

// Values of textureTransformFlags: a count in the low three bits, plus projected.
namespace TextureTransformFlags {
enum : int { disable = 0, count1 = 1, count2 = 2, count3 = 3, count4 = 4, projected = 8 };
}

// Values of colorOp and alphaOp.
namespace TextureOp {
enum : int {
    disable = 0,
    selectArg1 = 1,
    selectArg2 = 2,
    modulate = 3,
    modulate2x = 4,
    modulate4x = 5,
    add = 6,
    addSigned = 7,
    addSigned2x = 8,
    subtract = 9,
    addSmooth = 10,
    blendDiffuseAlpha = 11,
    blendTextureAlpha = 12,
    blendFactorAlpha = 13,
    blendTextureAlphaPm = 14,
    blendCurrentAlpha = 15,
    preModulate = 16,
    modulateAlphaAddColor = 17,
    modulateColorAddAlpha = 18,
    modulateInvAlphaAddColor = 19,
    modulateInvColorAddAlpha = 20,
    bumpEnvMap = 21,
    bumpEnvMapLuminance = 22,
    dotProduct3 = 23,
    multiplyAdd = 24,
    lerp = 25,
};
}

// Values of colorArg1, colorArg2, alphaArg1 and alphaArg2.
namespace TextureArg {
enum : int { current = 0, diffuse = 1, specular = 2, texture = 3, tFactor = 4 };
}
