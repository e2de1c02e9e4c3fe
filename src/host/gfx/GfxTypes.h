#pragma once

#include <cstdint>
#include <string>

// The value vocabulary of the graphics device: results, enums and plain records. Every enum is
// our own type, but its numbers are the ones the program stores in its tables and files and
// computes with (a coordinate index is the generation mode plus the stage, transform flags are
// the count plus 256 for Projected), so a stored number converts with a cast and a check.
// States are passed as uint32_t; gfxValue() turns an enumerator into that number.

enum class GfxResult { Ok, DeviceLost, DeviceNotReset, InvalidCall, NotAvailable, OutOfVideoMemory };

inline bool gfxSucceeded(GfxResult r) { return r == GfxResult::Ok; }
const char* gfxResultName(GfxResult r);

template <typename E>
constexpr uint32_t gfxValue(E e)
{
    return static_cast<uint32_t>(e);
}

enum class Format : uint32_t {
    Unknown = 0,
    R8G8B8 = 20,
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    R5G6B5 = 23,
    X1R5G5B5 = 24,
    A1R5G5B5 = 25,
    V8U8 = 60,
    L6V5U5 = 61,
    X8L8V8U8 = 62,
    V16U16 = 64,
    D32 = 71,
    D15S1 = 73,
    D24S8 = 75,
    D24X8 = 77,
    D24X4S4 = 79,
    D16 = 80,
    Index16 = 101,
};

enum class Pool : uint32_t { Default = 0, Managed = 1, SystemMem = 2 };

enum class ResourceType : uint32_t { Surface = 1, Texture = 3, CubeTexture = 5 };

// Bit sets are plain constants so that they combine with |.
struct Usage {
    static constexpr uint32_t RenderTarget = 0x1;
    static constexpr uint32_t DepthStencil = 0x2;
    static constexpr uint32_t WriteOnly = 0x8;
    static constexpr uint32_t SoftwareProcessing = 0x10;
    static constexpr uint32_t Dynamic = 0x200;
};

struct Lock {
    static constexpr uint32_t ReadOnly = 0x10;
    static constexpr uint32_t NoOverwrite = 0x1000;
    static constexpr uint32_t Discard = 0x2000;
};

struct Clear {
    static constexpr uint32_t Target = 0x1;
    static constexpr uint32_t ZBuffer = 0x2;
    static constexpr uint32_t Stencil = 0x4;
};

struct Behaviour {
    static constexpr uint32_t PureDevice = 0x10;
    static constexpr uint32_t SoftwareVertexProcessing = 0x20;
    static constexpr uint32_t HardwareVertexProcessing = 0x40;
    static constexpr uint32_t MixedVertexProcessing = 0x80;
};

// Flexible vertex format codes; the vertex holds the parts in the order listed.
struct Fvf {
    static constexpr uint32_t PositionMask = 0x00E;
    static constexpr uint32_t Xyz = 0x002;
    static constexpr uint32_t XyzRhw = 0x004;
    static constexpr uint32_t XyzB1 = 0x006;
    static constexpr uint32_t XyzB2 = 0x008;
    static constexpr uint32_t XyzB3 = 0x00A;
    static constexpr uint32_t XyzB4 = 0x00C;
    static constexpr uint32_t XyzB5 = 0x00E;
    static constexpr uint32_t Normal = 0x010;
    static constexpr uint32_t PSize = 0x020;
    static constexpr uint32_t Diffuse = 0x040;
    static constexpr uint32_t Specular = 0x080;
    static constexpr uint32_t TexCountMask = 0xF00;
    static constexpr uint32_t TexCountShift = 8;
    static constexpr uint32_t LastBetaUByte4 = 0x1000;
    // Size code of coordinate set i at bit 16 + 2i: 0 two floats, 1 three, 2 four, 3 one.
    static constexpr uint32_t texCount(uint32_t n) { return n << TexCountShift; }
    static constexpr uint32_t texCoordSize1(uint32_t set) { return 3u << (16 + 2 * set); }
    static constexpr uint32_t texCoordSize2(uint32_t set) { return 0u; }
    static constexpr uint32_t texCoordSize3(uint32_t set) { return 1u << (16 + 2 * set); }
    static constexpr uint32_t texCoordSize4(uint32_t set) { return 2u << (16 + 2 * set); }
};

// The layout of one vertex of a format code; offsets are -1 for absent parts.
struct FvfLayout {
    bool valid = false;
    int position = -1;
    int blendFloats = 0;
    int normal = -1;
    int pointSize = -1;
    int diffuse = -1;
    int specular = -1;
    int texCoordCount = 0;
    int texCoord[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int texCoordSize[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int stride = 0;
};
// Lays out a format code; an undefined code (no position, a pre-transformed position with
// blend floats, more than 8 coordinate sets) gives valid = false.
FvfLayout fvfLayout(uint32_t fvf);

enum class PrimitiveType : uint32_t {
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
};

enum class TransformKind : uint32_t {
    View = 2,
    Projection = 3,
    Texture0 = 16,
    Texture1 = 17,
    Texture2 = 18,
    Texture3 = 19,
    Texture4 = 20,
    Texture5 = 21,
    Texture6 = 22,
    Texture7 = 23,
    World = 256,
};
constexpr TransformKind worldTransform(uint32_t n) { return static_cast<TransformKind>(256 + n); }
constexpr TransformKind textureTransform(uint32_t stage) { return static_cast<TransformKind>(16 + stage); }

enum class LightType : uint32_t { Point = 1, Spot = 2, Directional = 3 };

enum class CubeFace : uint32_t {
    PositiveX = 0,
    NegativeX = 1,
    PositiveY = 2,
    NegativeY = 3,
    PositiveZ = 4,
    NegativeZ = 5,
};

// None, or the sample count 2 to 16.
enum class MultiSample : uint32_t { None = 0 };
constexpr MultiSample multiSamples(uint32_t count) { return static_cast<MultiSample>(count); }

enum class SwapEffect : uint32_t { Discard = 1, Flip = 2, Copy = 3 };

enum class RenderState : uint32_t {
    FillMode = 8,
    ShadeMode = 9,
    ZWriteEnable = 14,
    AlphaTestEnable = 15,
    SrcBlend = 19,
    DestBlend = 20,
    CullMode = 22,
    ZFunc = 23,
    AlphaRef = 24,
    AlphaFunc = 25,
    AlphaBlendEnable = 27,
    FogEnable = 28,
    SpecularEnable = 29,
    FogColor = 34,
    FogStart = 36,
    FogEnd = 37,
    ZBias = 47,
    RangeFogEnable = 48,
    StencilEnable = 52,
    StencilFail = 53,
    StencilZFail = 54,
    StencilPass = 55,
    StencilFunc = 56,
    StencilRef = 57,
    StencilMask = 58,
    StencilWriteMask = 59,
    TextureFactor = 60,
    Lighting = 137,
    Ambient = 139,
    FogVertexMode = 140,
    LocalViewer = 142,
    NormalizeNormals = 143,
    VertexBlend = 151,
    ClipPlaneEnable = 152,
    PointSize = 154,
    PointSizeMin = 155,
    PointSpriteEnable = 156,
    PointScaleEnable = 157,
    PointScaleA = 158,
    PointScaleB = 159,
    PointScaleC = 160,
    MultiSampleAntiAlias = 161,
    PointSizeMax = 166,
    IndexedVertexBlendEnable = 167,
    ColorWriteEnable = 168,
    BlendOp = 171,
};
// Render-state numbers run below this bound.
constexpr uint32_t renderStateLimit = 172;

enum class Cmp : uint32_t {
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};

enum class Cull : uint32_t { None = 1, Cw = 2, Ccw = 3 };
enum class Shade : uint32_t { Flat = 1, Gouraud = 2, Phong = 3 };
enum class Fill : uint32_t { Point = 1, Wireframe = 2, Solid = 3 };

enum class Blend : uint32_t {
    Zero = 1,
    One = 2,
    SrcColor = 3,
    InvSrcColor = 4,
    SrcAlpha = 5,
    InvSrcAlpha = 6,
    DestAlpha = 7,
    InvDestAlpha = 8,
    DestColor = 9,
    InvDestColor = 10,
    SrcAlphaSat = 11,
    BothSrcAlpha = 12,
    BothInvSrcAlpha = 13,
};

enum class BlendOp : uint32_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };

enum class StencilOp : uint32_t {
    Keep = 1,
    Zero = 2,
    Replace = 3,
    IncrSat = 4,
    DecrSat = 5,
    Invert = 6,
    Incr = 7,
    Decr = 8,
};

enum class FogMode : uint32_t { None = 0, Exp = 1, Exp2 = 2, Linear = 3 };

struct ColorWrite {
    static constexpr uint32_t Red = 1;
    static constexpr uint32_t Green = 2;
    static constexpr uint32_t Blue = 4;
    static constexpr uint32_t Alpha = 8;
};

enum class StageState : uint32_t {
    ColorOp = 1,
    ColorArg1 = 2,
    ColorArg2 = 3,
    AlphaOp = 4,
    AlphaArg1 = 5,
    AlphaArg2 = 6,
    BumpEnvMat00 = 7,
    BumpEnvMat01 = 8,
    BumpEnvMat10 = 9,
    BumpEnvMat11 = 10,
    TexCoordIndex = 11,
    AddressU = 13,
    AddressV = 14,
    BorderColor = 15,
    MagFilter = 16,
    MinFilter = 17,
    MipFilter = 18,
    MipMapLodBias = 19,
    TextureTransformFlags = 24,
    AddressW = 25,
};
// Stage-state numbers run below this bound.
constexpr uint32_t stageStateLimit = 26;
constexpr uint32_t gfxStageCount = 8;
constexpr uint32_t gfxLightCount = 8;
constexpr uint32_t gfxClipPlaneCount = 6;

enum class TexOp : uint32_t {
    Disable = 1,
    SelectArg1 = 2,
    SelectArg2 = 3,
    Modulate = 4,
    Modulate2x = 5,
    Modulate4x = 6,
    Add = 7,
    AddSigned = 8,
    AddSigned2x = 9,
    Subtract = 10,
    AddSmooth = 11,
    BlendDiffuseAlpha = 12,
    BlendTextureAlpha = 13,
    BlendFactorAlpha = 14,
    BlendTextureAlphaPm = 15,
    BlendCurrentAlpha = 16,
    Premodulate = 17,
    ModulateAlphaAddColor = 18,
    ModulateColorAddAlpha = 19,
    ModulateInvAlphaAddColor = 20,
    ModulateInvColorAddAlpha = 21,
    BumpEnvMap = 22,
    BumpEnvMapLuminance = 23,
    DotProduct3 = 24,
    MultiplyAdd = 25,
    Lerp = 26,
};

// An argument is a source in the low bits plus optional modifier bits.
struct TexArg {
    static constexpr uint32_t Diffuse = 0;
    static constexpr uint32_t Current = 1;
    static constexpr uint32_t Texture = 2;
    static constexpr uint32_t TFactor = 3;
    static constexpr uint32_t Specular = 4;
    static constexpr uint32_t SelectMask = 0x0F;
    static constexpr uint32_t Complement = 0x10;
    static constexpr uint32_t AlphaReplicate = 0x20;
};

// TEXCOORDINDEX: the coordinate set in the low 16 bits plus a generation mode.
struct TexCoordIndex {
    static constexpr uint32_t PassThru = 0;
    static constexpr uint32_t CameraSpaceNormal = 0x10000;
    static constexpr uint32_t CameraSpacePosition = 0x20000;
    static constexpr uint32_t CameraSpaceReflectionVector = 0x30000;
    static constexpr uint32_t SetMask = 0xFFFF;
};

// TEXTURETRANSFORMFLAGS: Disable or a count of 1 to 4, plus Projected.
struct TextureTransform {
    static constexpr uint32_t Disable = 0;
    static constexpr uint32_t Count1 = 1;
    static constexpr uint32_t Count2 = 2;
    static constexpr uint32_t Count3 = 3;
    static constexpr uint32_t Count4 = 4;
    static constexpr uint32_t Projected = 256;
};

enum class Address : uint32_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4, MirrorOnce = 5 };

enum class Filter : uint32_t {
    None = 0,
    Point = 1,
    Linear = 2,
    Anisotropic = 3,
    FlatCubic = 4,
    GaussianCubic = 5,
};

struct GfxColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};

struct GfxVector {
    float x = 0, y = 0, z = 0;
};

struct GfxLight {
    LightType type = LightType::Directional;
    GfxColorValue diffuse;
    GfxColorValue specular;
    GfxColorValue ambient;
    GfxVector position;
    GfxVector direction;
    float range = 0;
    float falloff = 0;
    float attenuation0 = 0;
    float attenuation1 = 0;
    float attenuation2 = 0;
    float theta = 0;
    float phi = 0;
};

struct GfxMaterial {
    GfxColorValue diffuse;
    GfxColorValue ambient;
    GfxColorValue specular;
    GfxColorValue emissive;
    float power = 0;
};

struct GfxViewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0, maxZ = 1;
};

// Capabilities as numbers and plain flags. The defaults are the answers of the GL device.
struct GfxCaps {
    uint32_t maxVertexIndex = 65535;
    uint32_t maxPrimitiveCount = 0xFFFFF;
    uint32_t maxActiveLights = 8;
    uint32_t maxTextureBlendStages = 8;
    uint32_t maxSimultaneousTextures = 8;
    uint32_t maxTextureWidth = 2048;
    uint32_t maxTextureHeight = 2048;
    uint32_t maxVertexBlendMatrixIndex = 0;
    uint32_t maxUserClipPlanes = 6;
    bool textureOpDotProduct3 = true;
    bool textureOpBumpEnvMap = true;
    bool textureOpBumpEnvMapLuminance = false;
    bool fogVertex = true;
    bool fogRange = true;
    bool fogTable = false;
};

struct GfxAdapterInfo {
    std::string description;
    std::string driver;
};

struct GfxDisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0;
    Format format = Format::Unknown;
};

struct GfxPresentParams {
    // 0 means the window's client size.
    uint32_t backBufferWidth = 0;
    uint32_t backBufferHeight = 0;
    Format backBufferFormat = Format::X8R8G8B8;
    uint32_t backBufferCount = 1;
    MultiSample multiSampleType = MultiSample::None;
    SwapEffect swapEffect = SwapEffect::Discard;
    bool windowed = true;
    bool enableAutoDepthStencil = false;
    Format autoDepthStencilFormat = Format::Unknown;
    uint32_t flags = 0;
    uint32_t fullScreenRefreshRate = 0;
    uint32_t presentationInterval = 0;
};

struct GfxSurfaceDesc {
    Format format = Format::Unknown;
    ResourceType type = ResourceType::Surface;
    uint32_t usage = 0;
    Pool pool = Pool::Default;
    MultiSample multiSampleType = MultiSample::None;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct GfxLockedRect {
    int pitch = 0;
    void* bits = nullptr;
};

// Format facts shared by both devices and the program's own format checks.
uint32_t formatBytesPerPixel(Format format);
bool isColorFormat(Format format);     // the six display and back-buffer formats
bool isDepthFormat(Format format);     // D16, D24S8, D24X8 (the supported depth formats)
bool formatHasStencil(Format format);  // D24S8
bool isBumpFormat(Format format);      // V8U8, V16U16
