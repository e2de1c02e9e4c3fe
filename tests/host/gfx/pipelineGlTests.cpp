// The fixed-function emulation on llvmpipe: each test is a table of cases probing a few pixels
// against values worked out by hand from Direct3D's rules. Transforms stay the identity unless
// a case sets them, so clip space is view space: x right, y up, z forward in [0, 1].

#include <cmath>

#include "glTestSupport.h"
#include "support/captureLog.h"

#include "host/gfx/GlDevice.h"
#include "host/gfx/ProgramCache.h"

using namespace gltest;

namespace {

const uint32_t black = 0xFF000000, red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, white = 0xFFFFFFFF;

// Render states take 32-bit words, so float states pass their bit pattern: floatBits(1.0f) is
// 0x3F800000. The memcpy avoids reading a float through an integer pointer.
uint32_t floatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The centre of pixel (column, row) of a 64x64 target in clip coordinates.
float pixelX(int column) { return (column + 0.5f) / 32.0f - 1.0f; }
// Rows count down while clip y goes up: row 0 gives 0.984 and row 32 gives -0.0156, just below the
// middle.
float pixelY(int row) { return 1.0f - (row + 0.5f) / 32.0f; }

// Laid out as litFvf declares it, with the normal between position and colour.
struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
};
constexpr uint32_t litFvf = Fvf::Xyz | Fvf::Normal | Fvf::Diffuse;

// Has no diffuse colour, so it suits stages that take their colour from the texture.
struct Coord4Vertex {
    float x, y, z;
    float u, v, r, q;
};
constexpr uint32_t coord4Fvf = Fvf::Xyz | Fvf::texCount(1) | Fvf::texCoordSize4(0);

GfxColorValue colourValue(float r, float g, float b, float a = 1) { return GfxColorValue{r, g, b, a}; }

} // namespace

class PipelineTest : public GlDeviceTest {
protected:
    // A small quad around a pixel centre, so per-vertex values hardly vary across it.
    template <typename Vertex>
    GfxResult probeQuad(int column, int row, float z, Vertex prototype, uint32_t fvf, float half = 0.03f)
    {
        // A half width of 0.03 is 0.96 pixels, just under the pixel spacing of 0.03125, so under
        // identity transforms only the centre of the probed pixel is covered. With 0.1 the quad
        // reaches 3.2 pixels each way. The prototype's own position is overwritten.
        float x = pixelX(column), y = pixelY(row);
        Vertex v[4] = {prototype, prototype, prototype, prototype};
        float xs[4] = {x - half, x + half, x + half, x - half}, ys[4] = {y + half, y + half, y - half, y - half};
        for (int i = 0; i < 4; i++) {
            v[i].x = xs[i];
            v[i].y = ys[i];
            v[i].z = z;
        }
        return drawTriangles(v, 4, sizeof(Vertex), fvf, {0, 1, 2, 0, 2, 3});
    }

    // Sets operations and arguments only. The texture, coordinate index and transform flags of the
    // stage stay as they were, and by default the alpha is the vertex's.
    void stage(uint32_t s, TexOp colourOp, uint32_t arg1, uint32_t arg2, TexOp alphaOp = TexOp::SelectArg1,
               uint32_t alphaArg1 = TexArg::Diffuse, uint32_t alphaArg2 = TexArg::Current)
    {
        device->setTextureStageState(s, StageState::ColorOp, gfxValue(colourOp));
        device->setTextureStageState(s, StageState::ColorArg1, arg1);
        device->setTextureStageState(s, StageState::ColorArg2, arg2);
        device->setTextureStageState(s, StageState::AlphaOp, gfxValue(alphaOp));
        device->setTextureStageState(s, StageState::AlphaArg1, alphaArg1);
        device->setTextureStageState(s, StageState::AlphaArg2, alphaArg2);
    }

    // The back buffer stores no alpha, so tests that check alpha draw here. No depth surface is
    // bound, which is why their clears name only the target. The caller keeps the returned texture
    // to read it afterwards.
    std::shared_ptr<GfxTexture> alphaTarget()
    {
        std::shared_ptr<GfxTexture> t;
        EXPECT_EQ(device->createTexture(64, 64, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default, t),
                  GfxResult::Ok);
        device->setRenderTarget(t->surfaceLevel(0), nullptr);
        return t;
    }

    // Overrides the unlit state set by passThrough. Lights are set and enabled separately.
    void lightingOn(const GfxMaterial& material)
    {
        device->setRenderState(RenderState::Lighting, 1);
        device->setMaterial(material);
    }

    // Sets only diffuse, direction and range; ambient and specular keep the GfxLight defaults.
    // With (0, 0, 1) the light hits a surface whose normal is (0, 0, -1) head on.
    static GfxLight directional(float x, float y, float z, GfxColorValue diffuse = colourValue(1, 1, 1))
    {
        GfxLight l;
        l.type = LightType::Directional;
        l.diffuse = diffuse;
        l.direction = {x, y, z};
        l.range = 1000;
        return l;
    }
};

// GL puts its origin at the bottom left, so a renderer that flips the image for one kind of target
// also flips the winding there. Running the same cull modes on both kinds checks that the visible
// result agrees.
TEST_F(PipelineTest, CullModesOnTheBackBufferAndOnTargets)
{
    // Clockwise on screen: top left, top right, bottom centre.
    QuadVertex t[3] = {{-0.5f, 0.5f, 0.5f, white, 0, 0}, {0.5f, 0.5f, 0.5f, white, 0, 0}, {0, -0.5f, 0.5f, white, 0, 0}};
    std::shared_ptr<GfxTexture> target;
    device->createTexture(64, 64, 1, Usage::RenderTarget, Format::X8R8G8B8, Pool::Default, target);
    // Kept so that the loop can bind the original surfaces again.
    auto back = device->renderTarget();
    auto depth = device->depthStencilSurface();
    struct Case {
        Cull cull;
        bool drawn;
    };
    const Case cases[] = {{Cull::None, true}, {Cull::Cw, false}, {Cull::Ccw, true}};
    for (bool intoTarget : {false, true}) {
        for (const Case& c : cases) {
            if (intoTarget)
                device->setRenderTarget(target->surfaceLevel(0), nullptr);
            else
                device->setRenderTarget(back, depth);
            // Depth is left alone, since the texture pass has none. The back-buffer draws all lie
            // at z 0.5, so repeated ones rely on equal depth passing.
            device->clear(Clear::Target, black, 1, 0);
            device->setRenderState(RenderState::CullMode, gfxValue(c.cull));
            drawTriangles(t, 3, sizeof(QuadVertex), quadFvf, {0, 1, 2});
            // Pixel (32, 24) is at y = 0.234, where the triangle still reaches 0.367 to either
            // side of the middle, so it is well inside.
            EXPECT_TRUE(nearRgb(readBack()[24 * 64 + 32], c.drawn ? white : black, 0))
                << "cull " << gfxValue(c.cull) << (intoTarget ? " into a target" : " into the back buffer");
        }
    }
}

// Checks first that geometry at view z 0 survives the near plane under an orthographic projection,
// then how a second quad fares against a stored depth.
TEST_F(PipelineTest, DepthFunctionsAndTheOrthographicNearPlane)
{
    // The program's orthographic projection: -1 to 1, near 1, far 1000, scaled by 2.003, with
    // m43 = near / (far - near), so view-space z 0 lands just inside the depth range.
    Matrix ortho(2.003f, 0, 0, 0, 0, 2.003f, 0, 0, 0, 0, 1.0f / 999.0f, 0, 0, 0, 1.0f / 999.0f, 1);
    device->setTransform(TransformKind::Projection, ortho);
    device->clear(Clear::Target | Clear::ZBuffer, black, 1, 0);
    // With this matrix z 0 becomes 0 / 999 + 1 / 999 = 0.001. The x and y scale widens the quad to
    // about 0.8, which still covers the middle pixel.
    drawQuad(-0.4f, -0.4f, 0.4f, 0.4f, 0.0f, green);
    EXPECT_TRUE(nearRgb(readBack()[32 * 64 + 32], green, 0)) << "z 0 is visible";
    // Back to the identity, so that the z values below are depths as they stand.
    device->setTransform(TransformKind::Projection, Matrix());

    struct Case {
        Cmp func;
        uint32_t expected;
    };
    // The stored depth is 0.3 and the new one 0.6: LessEqual and Equal reject blue and leave red,
    // while Greater and Always let blue through.
    const Case cases[] = {{Cmp::LessEqual, red}, {Cmp::Always, blue}, {Cmp::Greater, blue}, {Cmp::Equal, red}};
    for (const Case& c : cases) {
        // Must be reset before the red quad: the Equal or Greater of an earlier case would reject
        // 0.3 against the cleared depth of 1.
        device->setRenderState(RenderState::ZFunc, gfxValue(Cmp::LessEqual));
        device->clear(Clear::Target | Clear::ZBuffer, black, 1, 0);
        fullQuad(red, 0.3f);
        device->setRenderState(RenderState::ZFunc, gfxValue(c.func));
        fullQuad(blue, 0.6f);
        EXPECT_TRUE(nearRgb(readBack()[32 * 64 + 32], c.expected, 0)) << "function " << gfxValue(c.func);
    }
}

// Compares with the default tolerance of 2, because products such as 51 x 128 / 255 don't land on
// whole bytes.
TEST_F(PipelineTest, BlendFactorsAndOperations)
{
    // Destination (102, 153, 204); source (51, 102, 153) with alpha 128.
    const uint32_t destination = 0xFF6699CC, source = 0x80336699;
    struct Case {
        Blend src, dst;
        BlendOp op;
        uint32_t expected;
    };
    // Red, worked through: source alpha gives 51 x 0.502 + 102 x 0.498 = 76 (0x4C); Zero with
    // SrcColor gives 102 x 0.2 = 20 (0x14), and adding DestColor as source factor doubles it to 41
    // (0x29). One plus One overflows in blue, 153 + 204, and clamps to 255. RevSubtract is
    // destination minus source, 51 in each channel.
    const Case cases[] = {
        {Blend::One, Blend::One, BlendOp::Add, 0xFF99FFFF},
        {Blend::SrcAlpha, Blend::InvSrcAlpha, BlendOp::Add, 0xFF4C7FB2},
        {Blend::Zero, Blend::SrcColor, BlendOp::Add, 0xFF143D7A},
        {Blend::DestColor, Blend::SrcColor, BlendOp::Add, 0xFF297AF5},
        {Blend::One, Blend::InvSrcColor, BlendOp::Add, 0xFF85C2EB},
        {Blend::One, Blend::One, BlendOp::RevSubtract, 0xFF333333},
        {Blend::One, Blend::One, BlendOp::Max, 0xFF6699CC},
        // BothSrcAlpha as the source overrides the destination factor.
        {Blend::BothSrcAlpha, Blend::One, BlendOp::Add, 0xFF4C7FB2},
        // The back buffer has no alpha: destination alpha reads 1.
        {Blend::DestAlpha, Blend::Zero, BlendOp::Add, 0xFF336699},
        {Blend::InvDestAlpha, Blend::One, BlendOp::Add, 0xFF6699CC},
    };
    device->setRenderState(RenderState::AlphaBlendEnable, 1);
    for (const Case& c : cases) {
        // Blending reads the destination, so each case has to start from the same colour and not
        // from the last result.
        device->clear(Clear::Target | Clear::ZBuffer, destination, 1, 0);
        device->setRenderState(RenderState::SrcBlend, gfxValue(c.src));
        device->setRenderState(RenderState::DestBlend, gfxValue(c.dst));
        device->setRenderState(RenderState::BlendOp, gfxValue(c.op));
        fullQuad(source);
        EXPECT_TRUE(nearRgb(readBack()[32 * 64 + 32], c.expected))
            << gfxValue(c.src) << "/" << gfxValue(c.dst) << " op " << gfxValue(c.op);
    }
}

// Two neighbouring alpha values straddle the reference, so a comparison that is off by even one
// step of 255 changes a pixel.
TEST_F(PipelineTest, AlphaTestComparesEightBitValues)
{
    auto t = texture(2, 1, {0x60FFFFFF, 0x61FFFFFF});  // alpha 96 and 97
    device->setTexture(0, t);
    // The alpha must come from the texture here; the vertex alpha of 255 would give both halves
    // the same result.
    stage(0, TexOp::SelectArg1, TexArg::Texture, TexArg::Current, TexOp::SelectArg1, TexArg::Texture);
    device->setRenderState(RenderState::AlphaTestEnable, 1);
    device->setRenderState(RenderState::AlphaRef, 96);
    struct Case {
        Cmp func;
        uint32_t left, right;
    };
    // Against the reference of 96, Greater drops the left texel (96) and keeps the right one (97).
    // Equal needs 96 / 255 from the texture to match the reference exactly.
    const Case cases[] = {{Cmp::Greater, black, white}, {Cmp::LessEqual, white, black}, {Cmp::Equal, white, black},
                          {Cmp::Never, black, black}};
    for (const Case& c : cases) {
        device->clear(Clear::Target | Clear::ZBuffer, black, 1, 0);
        device->setRenderState(RenderState::AlphaFunc, gfxValue(c.func));
        fullQuad(white);
        std::vector<uint32_t> p = readBack();
        // Columns 16 and 48 have u = 0.258 and 0.758, close to the centres of the two texels.
        EXPECT_TRUE(nearRgb(p[32 * 64 + 16], c.left, 0)) << gfxValue(c.func);
        EXPECT_TRUE(nearRgb(p[32 * 64 + 48], c.right, 0)) << gfxValue(c.func);
    }
}

// Fog blends f x colour + (1 - f) x fog colour. The test covers fog by depth, by distance from the
// eye, and together with a specular colour.
TEST_F(PipelineTest, LinearVertexFog)
{
    // The start and end of the fog are floats passed as bit patterns; a plain integer 1 would read
    // as a tiny number close to zero.
    device->setRenderState(RenderState::FogEnable, 1);
    device->setRenderState(RenderState::FogVertexMode, gfxValue(FogMode::Linear));
    device->setRenderState(RenderState::FogStart, floatBits(0.0f));
    device->setRenderState(RenderState::FogEnd, floatBits(1.0f));
    // Red fog with alpha 0: the fog colour's alpha is ignored.
    device->setRenderState(RenderState::FogColor, 0x00FF0000);
    device->clear(Clear::Target | Clear::ZBuffer, black, 1, 0);
    // f = (end - z) / (end - start) at three depths.
    struct Case {
        float z;
        uint32_t expected;
    };
    // At z 0.25 f is 0.75, so blue keeps 191 (0xBF) and red fog adds 64 (0x40).
    const Case cases[] = {{0.25f, 0xFF4000BF}, {0.5f, 0xFF800080}, {0.75f, 0xFFBF0040}};
    // Each strip is 0.5 wide, that is 16 pixels, so column 8 + 16 x i is in its middle.
    for (int i = 0; i < 3; i++) drawQuad(-1 + i * 0.5f, -1, -0.5f + i * 0.5f, 1, cases[i].z, blue);
    std::vector<uint32_t> p = readBack();
    for (int i = 0; i < 3; i++) EXPECT_TRUE(nearRgb(p[32 * 64 + 8 + 16 * i], cases[i].expected)) << cases[i].z;

    // Range fog uses the distance to the eye: per vertex, interpolated. At the centre of a small
    // quad the two diagonal vertices give d = 0.6434 and 0.7918, so f = 1 - 0.7176.
    device->setRenderState(RenderState::RangeFogEnable, 1);
    QuadVertex proto{0, 0, 0, blue, 0, 0};
    // The eye distance exceeds the depth away from the axis: plain depth fog at z 0.5 would give
    // red 0x80, while this expects 0xBA.
    probeQuad(48, 32, 0.5f, proto, quadFvf, 0.1f);
    EXPECT_TRUE(nearRgb(readBack()[32 * 64 + 48], 0xFFBA0045)) << "range fog";
    // Left on, it would fog the next probe by its distance of about 0.85 instead of its depth of
    // 0.5.
    device->setRenderState(RenderState::RangeFogEnable, 0);

    // The specular colour is added before fogging: blue + green, then half fog.
    struct SpecularVertex {
        float x, y, z;
        uint32_t diffuse, specular;
    };
    device->setRenderState(RenderState::SpecularEnable, 1);
    // Blue plus green is (0, 255, 255); half of it plus half the red fog gives grey 128. The
    // middle strip already stored z 0.5 at this pixel, so the probe relies on equal depth passing.
    probeQuad(16, 16, 0.5f, SpecularVertex{0, 0, 0, blue, green}, Fvf::Xyz | Fvf::Diffuse | Fvf::Specular);
    EXPECT_TRUE(nearRgb(readBack()[16 * 64 + 16], 0xFF808080));
}

// Each case lights one small quad facing the camera at z 0.5 and reads its centre, so the expected
// values follow from distance, cone and angle at a single point. A last part checks that light
// positions don't follow the view.
TEST_F(PipelineTest, LightsFollowDirect3DsModel)
{
    GfxMaterial white1;
    white1.diffuse = colourValue(1, 1, 1);
    LitVertex facing{0, 0, 0, 0, 0, -1, white};  // faces the camera
    struct Case {
        const char* name;
        GfxLight light;
        int column;
        uint32_t expected;
    };
    // Placed at z -0.5, the light is one unit in front of the surface at column 32 and shines
    // almost straight along its normal.
    GfxLight point;
    point.type = LightType::Point;
    point.diffuse = colourValue(1, 1, 1);
    point.position = {0, 0, -0.5f};
    point.range = 100;
    point.attenuation1 = 2;  // 1 / (2d) at distance 1
    GfxLight spot = point;
    spot.type = LightType::Spot;
    spot.attenuation1 = 0;
    spot.attenuation0 = 1;
    spot.direction = {0, 0, 1};
    // Theta and phi are full angles, so the cones end at 20 and 40 degrees. Column 48 is at 27.3
    // degrees, cosine 0.889: the cone factor is (0.889 - 0.766) / (0.940 - 0.766) = 0.707, and
    // times n.l of 0.889 it gives 160 (0xA0). Falloff 2 squares the factor to 0.5, giving 113
    // (0x71).
    spot.theta = 40 * 3.14159265f / 180;
    spot.phi = 80 * 3.14159265f / 180;
    spot.falloff = 1;
    GfxLight steepSpot = spot;
    steepSpot.falloff = 2;
    // The surface is at distance 1, twice this range, so the light contributes nothing.
    GfxLight outOfRange = point;
    outOfRange.range = 0.5f;
    GfxLight unattenuated = point;
    unattenuated.attenuation1 = 0;  // all zero counts as 1
    GfxLight quadratic = unattenuated;
    // Moved back to z -1.5, the light is 2 units away and leaves a quarter, 64 (0x40).
    quadratic.position = {0, 0, -1.5f};
    quadratic.attenuation2 = 1;  // 1 / d^2 at distance 2
    const Case cases[] = {
        // Direction is where the light travels.
        {"directional onto the surface", directional(0, 0, 1), 32, white},
        {"directional from behind", directional(0, 0, -1), 32, black},
        {"point with linear attenuation", point, 32, 0xFF808080},
        {"point beyond its range", outOfRange, 32, black},
        {"point with zero attenuation", unattenuated, 32, white},
        {"point with quadratic attenuation", quadratic, 32, 0xFF404040},
        {"spot inside the inner cone", spot, 32, white},
        {"spot between the cones", spot, 48, 0xFFA0A0A0},
        {"spot between the cones, falloff 2", steepSpot, 48, 0xFF717171},
        {"spot outside the outer cone", spot, 63, black},
    };
    lightingOn(white1);
    // Light 0 is replaced in each case, so only the light under test is on.
    for (const Case& c : cases) {
        device->clear(Clear::Target | Clear::ZBuffer, black, 1, 0);
        ASSERT_EQ(device->setLight(0, c.light), GfxResult::Ok);
        device->lightEnable(0, true);
        probeQuad(c.column, 32, 0.5f, facing, litFvf);
        EXPECT_TRUE(nearRgb(readBack()[32 * 64 + c.column], c.expected, 3)) << c.name;
    }

    // Lights are in world space: with the view turned half about z, the side near the light
    // (world x = 0.5) shows on the left.
    GfxLight near = point;
    // Light 0 is still enabled from the loop. Without attenuation only the angle to the surface
    // dims it.
    near.position = {0.5f, 0, -0.5f};
    near.attenuation1 = 0;
    device->setLight(0, near);
    // A half turn about z maps (x, y) to (-x, -y) and leaves z alone.
    Matrix half;
    half.setRotationZ(3.14159265f);
    device->setTransform(TransformKind::View, half);
    device->clear(Clear::Target | Clear::ZBuffer, black, 1, 0);
    // Drawn at world x = -screen x so they land at columns 16 and 48.
    LitVertex probe = facing;
    for (int column : {16, 48}) {
        // Column 16 is world x = 0.484, nearly under the light at 0.5. Column 48 is world x =
        // -0.516, about 1.02 sideways and 1 in depth away, so n.l is 1 / 1.43 = 0.70. If the light
        // followed the view, the two would change places.
        float x = -pixelX(column), y = -pixelY(32), h = 0.03f;
        LitVertex v[4] = {probe, probe, probe, probe};
        float xs[4] = {x - h, x + h, x + h, x - h}, ys[4] = {y + h, y + h, y - h, y - h};
        for (int i = 0; i < 4; i++) {
            v[i].x = xs[i];
            v[i].y = ys[i];
            v[i].z = 0.5f;
        }
        device->setRenderState(RenderState::CullMode, gfxValue(Cull::None));
        drawTriangles(v, 4, sizeof(LitVertex), litFvf, {0, 1, 2, 0, 2, 3});
    }
    std::vector<uint32_t> p = readBack();
    EXPECT_TRUE(nearRgb(p[32 * 64 + 16], white, 3)) << "near the light";
    EXPECT_TRUE(nearRgb(p[32 * 64 + 48], 0xFFB4B4B4, 3)) << "1 / sqrt 2 further away";
    device->setTransform(TransformKind::View, Matrix());
}

// Draws five probes at separate pixels while switching lights and materials between them, then
// reads them all at once. The specular part follows with its own clears.
TEST_F(PipelineTest, ColourSourcesSaturationAndSpecular)
{
    // Without a diffuse member the material's colour has to be used for lighting.
    struct NormalOnly {
        float x, y, z, nx, ny, nz;
    };
    struct Plain {
        float x, y, z;
    };
    device->setRenderState(RenderState::Ambient, 0xFF666666);  // 0.4
    GfxMaterial m;
    m.diffuse = colourValue(0.6f, 0.6f, 0.6f);
    // A zero material ambient cancels the 0.4 ambient state, so the first probes show the light's
    // diffuse share alone.
    m.ambient = colourValue(0, 0, 0);
    lightingOn(m);
    device->setLight(0, directional(0, 0, 1));
    device->lightEnable(0, true);

    // The vertex diffuse replaces the material's.
    device->clear(Clear::Target | Clear::ZBuffer, black, 1, 0);
    probeQuad(16, 16, 0.5f, LitVertex{0, 0, 0, 0, 0, -1, red}, litFvf);
    // Without it the material's 0.6 is lit.
    probeQuad(48, 16, 0.5f, NormalOnly{0, 0, 0, 0, 0, -1}, Fvf::Xyz | Fvf::Normal);
    // A light of intensity 2 saturates 0.6 and doubles 0.4.
    device->setLight(1, directional(0, 0, 1, colourValue(2, 2, 2)));
    // Light 0 has to go off first, because lights add up: with both on, 0.4 x (1 + 2) would
    // saturate and hide the doubling to 0.8 (0xCC).
    device->lightEnable(0, false);
    device->lightEnable(1, true);
    probeQuad(16, 48, 0.5f, NormalOnly{0, 0, 0, 0, 0, -1}, Fvf::Xyz | Fvf::Normal);
    GfxMaterial darker = m;
    darker.diffuse = colourValue(0.4f, 0.4f, 0.4f);
    device->setMaterial(darker);
    probeQuad(32, 48, 0.5f, NormalOnly{0, 0, 0, 0, 0, -1}, Fvf::Xyz | Fvf::Normal);
    // No normal: only emissive and ambient, 0.1 + 0.5 x 0.4.
    GfxMaterial glow = m;
    // Light 1 stays enabled but needs a normal to contribute, so the sum stays at 0.1 + 0.2 = 0.3,
    // which is 0x4D.
    glow.emissive = colourValue(0.1f, 0.1f, 0.1f);
    glow.ambient = colourValue(0.5f, 0.5f, 0.5f);
    device->setMaterial(glow);
    probeQuad(48, 48, 0.5f, Plain{0, 0, 0}, Fvf::Xyz);
    std::vector<uint32_t> p = readBack();
    EXPECT_TRUE(nearRgb(p[16 * 64 + 16], 0xFFFF0000 | 0x000000, 2)) << "vertex diffuse";
    EXPECT_TRUE(nearRgb(p[16 * 64 + 48], 0xFF999999, 2)) << "material diffuse";
    EXPECT_TRUE(nearRgb(p[48 * 64 + 16], white, 2)) << "saturated";
    EXPECT_TRUE(nearRgb(p[48 * 64 + 32], 0xFFCCCCCC, 2)) << "intensity 2";
    EXPECT_TRUE(nearRgb(p[48 * 64 + 48], 0xFF4D4D4D, 2)) << "ambient and emissive";

    // Specular: a light behind the viewer reflects straight back; power 10 of n.h = 0.9998.
    GfxMaterial shiny;
    shiny.specular = colourValue(0, 1, 0);
    shiny.power = 10;
    device->setMaterial(shiny);
    // Removes the ambient share, so that nothing but the highlight can colour the pixel.
    device->setRenderState(RenderState::Ambient, 0);
    // The light's diffuse is black and its specular green, which makes the highlight the only
    // light that arrives: 0.9998 to the power 10 is 0.998, or 254 (0xFE).
    GfxLight l = directional(0, 0, 1, colourValue(0, 0, 0));
    l.specular = colourValue(0, 1, 0);
    device->setLight(1, l);
    for (bool on : {true, false}) {
        // Switching the state off must leave the pixel black, which also shows that no diffuse
        // light got in.
        device->setRenderState(RenderState::SpecularEnable, on);
        device->clear(Clear::Target | Clear::ZBuffer, black, 1, 0);
        probeQuad(32, 32, 0.5f, NormalOnly{0, 0, 0, 0, 0, -1}, Fvf::Xyz | Fvf::Normal);
        EXPECT_TRUE(nearRgb(readBack()[32 * 64 + 32], on ? 0xFF00FE00 : black, 2)) << "specular " << on;
    }
}

// Uses one 2x2 picture with a different colour in each quadrant, so the colour read tells which
// half u and v fell into. The three parts set the matrix, the coordinate source and the flags in
// turn, and each relies on what the previous one left set.
TEST_F(PipelineTest, TextureCoordinateGenerationAndTransforms)
{
    auto picture = texture(2, 2, {red, green, blue, white});
    device->setTexture(0, picture);
    stage(0, TexOp::SelectArg1, TexArg::Texture, TexArg::Current);

    // Sphere map: the camera-space normal through the scale-and-bias matrix, u = 0.5 + 0.5 nx,
    // v = 0.5 - 0.5 ny.
    Matrix sphere(0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1);
    device->setTransform(TransformKind::Texture0, sphere);
    // The coordinates now come from the normal; the vertex format used here has no coordinate set
    // at all.
    device->setTextureStageState(0, StageState::TexCoordIndex, TexCoordIndex::CameraSpaceNormal);
    device->setTextureStageState(0, StageState::TextureTransformFlags, TextureTransform::Count2);
    struct NormalCase {
        float nx, ny;
        uint32_t expected;
    };
    // Normal (-0.6, 0.6) gives u = 0.5 - 0.3 = 0.2 and v = 0.5 - 0.3 = 0.2, the red top left.
    // Turning nx positive moves u to 0.8, the green texel.
    const NormalCase normals[] = {{-0.6f, 0.6f, red}, {0.6f, 0.6f, green}, {-0.6f, -0.6f, blue}, {0.6f, -0.6f, white}};
    for (const NormalCase& c : normals) {
        device->clear(Clear::Target | Clear::ZBuffer, black, 1, 0);
        probeQuad(32, 32, 0.5f, LitVertex{0, 0, 0, c.nx, c.ny, -0.5f, white}, litFvf);
        EXPECT_TRUE(nearRgb(readBack()[32 * 64 + 32], c.expected, 0)) << "sphere map " << c.nx << " " << c.ny;
    }

    // A 2D pass-through matrix: with two components the padded row is (u, v, 1, 0), so the
    // translation sits in m31, m32.
    Matrix shift;
    shift.m31 = 0.5f;
    device->setTransform(TransformKind::Texture0, shift);
    // Returns to the vertex's own coordinates; the Count2 flag from the sphere map is still in
    // force.
    device->setTextureStageState(0, StageState::TexCoordIndex, 0);
    device->clear(Clear::Target | Clear::ZBuffer, black, 1, 0);
    fullQuad(white);
    std::vector<uint32_t> p = readBack();
    // Column 16 has u = 0.258, shifted to 0.758 and so green. Column 48 goes from 0.758 to 1.258,
    // which wraps back to 0.258 and reads red.
    EXPECT_TRUE(nearRgb(p[16 * 64 + 16], green, 0)) << "shifted by half";
    EXPECT_TRUE(nearRgb(p[16 * 64 + 48], red, 0)) << "and wrapped";

    // Camera-space position with COUNT4 and Projected: (x/2 + z/2, z/2 - y/2, 0, z) divided by
    // the fourth component gives u = x / 2z + 1/2, v = 1/2 - y / 2z.
    Matrix project(0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0.5f, 0.5f, 0, 1, 0, 0, 0, 0);
    device->setTransform(TransformKind::Texture0, project);
    device->setTextureStageState(0, StageState::TexCoordIndex, TexCoordIndex::CameraSpacePosition);
    struct ProjectCase {
        uint32_t flags;
        uint32_t topLeft, bottomRight;
    };
    const ProjectCase projections[] = {
        {TextureTransform::Count4 | TextureTransform::Projected, red, white},
        // Without the division z/2 = 0.25 stays in u and v: both probes read the top left.
        {TextureTransform::Count4, red, red},
    };
    for (const ProjectCase& c : projections) {
        // Without the division, pixel (40, 40) has u = 0.133 + 0.25 = 0.383, still below one half;
        // with it u is 0.766. That is why only the bottom-right probe tells the two flags apart.
        device->setTextureStageState(0, StageState::TextureTransformFlags, c.flags);
        device->clear(Clear::Target | Clear::ZBuffer, black, 1, 0);
        // At z = 0.5: pixel (24, 24) has x = -0.23, giving u = 0.27; (40, 40) gives u = 0.77.
        drawQuad(-1, -1, 1, 1, 0.5f, white);
        p = readBack();
        EXPECT_TRUE(nearRgb(p[24 * 64 + 24], c.topLeft, 0)) << "flags " << c.flags;
        EXPECT_TRUE(nearRgb(p[40 * 64 + 40], c.bottomRight, 0)) << "flags " << c.flags;
    }
}

// Checks which face a reflected direction selects, and then, with explicit directions, how the
// picture lies on one face.
TEST_F(PipelineTest, CubeMapFacesByReflectionAndOrientation)
{
    // Six solid faces, except -Z, whose quadrants are red, green, blue, white top row first.
    const uint32_t faceColour[6] = {0xFF800000, 0xFF008000, 0xFF000080, 0xFF808000, 0xFF008080, 0};
    std::shared_ptr<GfxCubeTexture> cube;
    ASSERT_EQ(device->createCubeTexture(2, 1, 0, Format::A8R8G8B8, Pool::Managed, cube), GfxResult::Ok);
    // Face numbers run +X, -X, +Y, -Y, +Z, -Z, the order in which faceColour is indexed below, and
    // 5 is the face with four quadrants.
    for (uint32_t f = 0; f < 6; f++) {
        GfxLockedRect r;
        auto s = cube->cubeMapSurface(static_cast<CubeFace>(f), 0);
        s->lockRect(r, 0);
        uint32_t quadrant[4] = {red, green, blue, white};
        // i / 2 is the row and i % 2 the column, with 4 bytes per pixel.
        for (int i = 0; i < 4; i++)
            packArgb(Format::A8R8G8B8, f == 5 ? quadrant[i] : faceColour[f],
                     static_cast<uint8_t*>(r.bits) + (i / 2) * r.pitch + (i % 2) * 4);
        s->unlockRect();
    }
    device->setTexture(0, cube);
    stage(0, TexOp::SelectArg1, TexArg::Texture, TexArg::Current);
    device->setTextureStageState(0, StageState::TexCoordIndex, TexCoordIndex::CameraSpaceReflectionVector);
    // A cube lookup needs a direction, so three components have to come through.
    device->setTextureStageState(0, StageState::TextureTransformFlags, TextureTransform::Count3);
    // The eye looks along +z: r = e - 2 (n.e) n.
    struct Case {
        float nx, ny, nz;
        uint32_t expected;
    };
    const float s = 0.70710678f;
    // With n = (-s, 0, -s) and e = (0, 0, 1), n.e is -s, so r = (0, 0, 1) + 2s x n = (-1, 0, 0).
    const Case cases[] = {
        {-s, 0, -s, faceColour[1]},     // r = -x
        {s, 0, -s, faceColour[0]},      // r = +x
        {0, s, -s, faceColour[2]},      // r = +y
        {0, -s, -s, faceColour[3]},     // r = -y
    };
    for (const Case& c : cases) {
        device->clear(Clear::Target | Clear::ZBuffer, black, 1, 0);
        // The smaller quad keeps the eye vector, and so the reflection, nearly constant across the
        // pixel.
        probeQuad(32, 32, 0.5f, LitVertex{0, 0, 0, c.nx, c.ny, c.nz, white}, litFvf, 0.01f);
        EXPECT_TRUE(nearRgb(readBack()[32 * 64 + 32], c.expected, 0)) << c.nx << " " << c.ny;
    }
    // Face -Z seen straight back (r = (x, y, -1) for small x, y): positive x and y read its
    // top left, as Direct3D's face orientation puts it.
    struct Direction {
        float x, y;
        uint32_t expected;
    };
    // On this face u runs against x and v against y: (0.3, 0.3, -1) gives u = v = (1 - 0.3) / 2 =
    // 0.35, the red top-left texel.
    const Direction directions[] = {{0.3f, 0.3f, red}, {-0.3f, 0.3f, green}, {0.3f, -0.3f, blue}, {-0.3f, -0.3f, white}};
    // With generation and transform off, the three vertex coordinates themselves are the lookup
    // direction.
    device->setTextureStageState(0, StageState::TexCoordIndex, 0);
    device->setTextureStageState(0, StageState::TextureTransformFlags, TextureTransform::Disable);
    struct Vertex3 {
        float x, y, z, u, v, w;
    };
    for (const Direction& d : directions) {
        device->clear(Clear::Target | Clear::ZBuffer, black, 1, 0);
        probeQuad(32, 32, 0.5f, Vertex3{0, 0, 0, d.x, d.y, -1}, Fvf::Xyz | Fvf::texCount(1) | Fvf::texCoordSize3(0));
        EXPECT_TRUE(nearRgb(readBack()[32 * 64 + 32], d.expected, 0)) << d.x << " " << d.y;
    }
}

// Runs each operation alone at stage 0 with fixed inputs, so a failure points at one formula. The
// target has alpha, as the second table checks that channel too.
TEST_F(PipelineTest, StageOperations)
{
    // T = (0.6, 0.4, 0.2, 0.5), diffuse D = (0.25, 0.5, 1, 0.8), factor F = (1, 0.5, 0, 0.25).
    const uint32_t texel = 0x80996633, diffuse = 0xCC4080FF, factor = 0x40FF8000;
    auto target = alphaTarget();
    auto t = solidTexture(texel);
    device->setRenderState(RenderState::TextureFactor, factor);
    struct Case {
        TexOp op;
        uint32_t arg1, arg2;
        uint32_t expectedRgb;
    };
    const uint32_t T = TexArg::Texture, D = TexArg::Diffuse;
    // Red, worked through: Modulate is 0.6 x 0.25 = 0.15 (0x26), AddSigned is 0.6 + 0.25 - 0.5 =
    // 0.35 (0x5A), and AddSmooth is 0.6 + 0.25 - 0.15 = 0.7 (0xB3). Subtract clamps green at zero,
    // 0.4 - 0.5. At stage 0 Current is the diffuse colour, so BlendCurrentAlpha equals
    // BlendDiffuseAlpha.
    const Case cases[] = {
        {TexOp::SelectArg1, T, D, 0x996633},
        {TexOp::SelectArg2, T, D, 0x4080FF},
        {TexOp::Modulate, T, D, 0x263333},
        {TexOp::Modulate2x, T, D, 0x4D6666},
        {TexOp::Modulate4x, T, D, 0x9ACDCC},
        {TexOp::Add, T, D, 0xD9E6FF},
        {TexOp::AddSigned, T, D, 0x5A66B2},
        {TexOp::Subtract, T, D, 0x590000},
        {TexOp::AddSmooth, T, D, 0xB3B3FF},
        {TexOp::BlendDiffuseAlpha, T, D, 0x876B5C},
        {TexOp::BlendTextureAlpha, T, D, 0x6D7399},
        {TexOp::BlendFactorAlpha, T, D, 0x5679CC},
        {TexOp::BlendCurrentAlpha, T, D, 0x876B5C},
        {TexOp::BlendTextureAlphaPm, T, D, 0xB9A6B2},
        {TexOp::ModulateAlphaAddColor, T, D, 0xB9A6B3},
        {TexOp::ModulateColorAddAlpha, T, D, 0xA6B3B3},
        {TexOp::ModulateInvAlphaAddColor, T, D, 0xB9A6B2},
        // Modifiers: the complement of T, and D's alpha replicated.
        {TexOp::SelectArg1, T | TexArg::Complement, D, 0x6699CC},
        {TexOp::SelectArg1, D | TexArg::AlphaReplicate, T, 0xCCCCCC},
    };
    device->setTexture(0, t);
    for (const Case& c : cases) {
        device->clear(Clear::Target, 0, 1, 0);
        // The alpha is the texture's 0x80 in each case, which is why the check below puts the same
        // alpha in front of the expected colour.
        stage(0, c.op, c.arg1, c.arg2, TexOp::SelectArg1, TexArg::Texture);
        fullQuad(diffuse);
        uint32_t got = read(target->surfaceLevel(0).get())[32 * 64 + 32];
        EXPECT_TRUE(near(got, 0x80000000u | c.expectedRgb)) << "operation " << gfxValue(c.op);
    }

    // Alpha operations, and DotProduct3 writing alpha too: 4 x ((T - 1/2).(F - 1/2)) = 0.8.
    struct AlphaCase {
        TexOp colourOp, alphaOp;
        uint32_t arg1, arg2, alphaArg1, alphaArg2;
        uint32_t expected;
    };
    // Modulate gives 0.5 x 0.8 = 0.4 (0x66), Add clamps 1.3 to 1, and Subtract takes T from D, 204
    // - 128 = 76 (0x4C). For DotProduct3 the selected texture alpha would be 0x80, so 0xCC shows
    // that the dot product replaced it.
    const AlphaCase alphas[] = {
        {TexOp::SelectArg1, TexOp::Modulate, T, D, T, D, 0x66996633},
        {TexOp::SelectArg1, TexOp::Add, T, D, T, D, 0xFF996633},
        {TexOp::SelectArg1, TexOp::Subtract, T, D, D, T, 0x4C996633},
        {TexOp::SelectArg1, TexOp::Disable, T, D, T, D, 0xCC996633},  // passes current (diffuse) alpha
        {TexOp::DotProduct3, TexOp::SelectArg1, T, TexArg::TFactor, T, D, 0xCCCCCCCC},
    };
    for (const AlphaCase& c : alphas) {
        device->clear(Clear::Target, 0, 1, 0);
        stage(0, c.colourOp, c.arg1, c.arg2, c.alphaOp, c.alphaArg1, c.alphaArg2);
        fullQuad(diffuse);
        EXPECT_TRUE(near(read(target->surfaceLevel(0).get())[32 * 64 + 32], c.expected))
            << "colour " << gfxValue(c.colourOp) << " alpha " << gfxValue(c.alphaOp);
    }
}

// Chains up to four stages and checks what passes from one to the next: where the chain stops,
// what a missing texture reads as, and that results are clamped between stages.
TEST_F(PipelineTest, StageCascade)
{
    auto target = alphaTarget();
    const uint32_t diffuse = 0xFF336699;
    device->setRenderState(RenderState::TextureFactor, 0xFFFF0000);
    // A texture value of 0 can't be used as a colour here, since it stands for no texture.
    struct Step {
        TexOp op;
        uint32_t arg1, arg2;
        uint32_t texture;  // 0: unbound
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        uint32_t expected;
    };
    const uint32_t T = TexArg::Texture, C = TexArg::Current;
    // In the first case the red texture factor at stage 2 would show if the cascade ran on past
    // Disable. In the clamping case, carrying 1.1 on unclamped would leave 0.2 in red (0x33)
    // instead of 0.1 (0x19).
    const Case cases[] = {
        {"Disable ends the cascade", {{TexOp::SelectArg1, TexArg::Diffuse, C, 0}, {TexOp::Disable, T, C, 0},
                                      {TexOp::SelectArg1, TexArg::TFactor, C, 0}}, diffuse},
        {"an unbound stage reads white", {{TexOp::Modulate, T, TexArg::Diffuse, 0}}, diffuse},
        // (0.2 + 0.9) clamps to 1 at stage 0 before stage 1 subtracts 0.9.
        {"every stage clamps", {{TexOp::Add, T, TexArg::Diffuse, 0xFFE6E6E6}, {TexOp::Subtract, C, T, 0xFFE6E6E6}}, 0xFF191919},
        // Four stages adding alpha x texture to Current: 0.8 x (0.1 + 0.2 + 0.15 + 0.05) = 0.4.
        {"ModulateAlphaAddColor over four stages",
         {{TexOp::ModulateAlphaAddColor, C, T, 0xFF1A1A1A}, {TexOp::ModulateAlphaAddColor, C, T, 0xFF333333},
          {TexOp::ModulateAlphaAddColor, C, T, 0xFF262626}, {TexOp::ModulateAlphaAddColor, C, T, 0xFF0D0D0D}},
         0xCC666666},
    };
    for (const Case& c : cases) {
        device->clear(Clear::Target, 0, 1, 0);
        // Holds the textures for the length of the case, through the draw and the read. A null
        // entry unbinds the stage.
        std::vector<std::shared_ptr<GfxTexture>> textures;
        // Goes through all eight stages and disables those the case doesn't use, because stage
        // state and textures from the previous case would otherwise still apply.
        for (uint32_t s = 0; s < 8; s++) {
            if (s < c.steps.size()) {
                const Step& st = c.steps[s];
                // Alpha hands Current on unchanged, so the vertex alpha reaches each stage; the
                // four-stage case multiplies by it every time.
                stage(s, st.op, st.arg1, st.arg2, TexOp::SelectArg1, TexArg::Current);
                textures.push_back(st.texture ? solidTexture(st.texture) : nullptr);
                device->setTexture(s, textures.back());
                // The quad has a single coordinate set, so each stage has to read set 0.
                device->setTextureStageState(s, StageState::TexCoordIndex, 0);
            } else {
                device->setTextureStageState(s, StageState::ColorOp, gfxValue(TexOp::Disable));
                device->setTexture(s, nullptr);
            }
        }
        bool fourStages = c.steps.size() == 4;
        // Black with alpha 0.8 for the four-stage case: the sum then starts from zero, and 0.8 x
        // (26 + 51 + 38 + 13) = 102, or 0x66.
        fullQuad(fourStages ? 0xCC000000 : diffuse);
        EXPECT_TRUE(near(read(target->surfaceLevel(0).get())[32 * 64 + 32], c.expected)) << c.name;
    }
}

// Covers two uses of a texture as data instead of colour: as a normal in a dot product, and as an
// offset to the coordinates of the next stage.
TEST_F(PipelineTest, Dot3AndBumpEnvironmentMapping)
{
    // A flat normal map pixel (127, 127, 255) against the light in the texture factor.
    auto normals = solidTexture(0xFF7F7FFF);
    device->setTexture(0, normals);
    stage(0, TexOp::DotProduct3, TexArg::Texture, TexArg::TFactor);
    struct Dot3Case {
        uint32_t light;
        uint32_t expected;
    };
    // Bytes map to b / 255 - 0.5 before the sum is multiplied by 4. The first light gives 4 x 0.5
    // x 0.5 = 1, while the second multiplies 0.5 by almost zero and comes out slightly negative,
    // which clamps to black.
    const Dot3Case lights[] = {{0x007F7FFF, white}, {0x00FF7F7F, black}};  // (0, 0, 1) and (1, 0, 0)
    for (const Dot3Case& c : lights) {
        device->setRenderState(RenderState::TextureFactor, c.light);
        device->clear(Clear::Target, 0, 1, 0);
        fullQuad(white);
        EXPECT_TRUE(nearRgb(readBack()[32 * 64 + 32], c.expected)) << std::hex << c.light;
    }

    // A constant du of 1.0 (V8U8 bytes U = 127, V = 0) with BUMPENVMAT00 = 1/16 shifts the next
    // stage's 16-texel stripes by one texel (4 pixels); a zero matrix shifts nothing.
    std::shared_ptr<GfxTexture> dudv;
    ASSERT_EQ(device->createTexture(2, 2, 1, 0, Format::V8U8, Pool::Managed, dudv), GfxResult::Ok);
    GfxLockedRect r;
    dudv->surfaceLevel(0)->lockRect(r, 0);
    for (int i = 0; i < 4; i++) {
        static_cast<uint8_t*>(r.bits)[2 * i] = 127;
        static_cast<uint8_t*>(r.bits)[2 * i + 1] = 0;
    }
    dudv->surfaceLevel(0)->unlockRect();
    std::vector<uint32_t> stripes(16);
    // Neighbouring stripes differ by 16 in red and blue, far more than the tolerance of 2, so a
    // shift of a single texel can't go unnoticed.
    for (int i = 0; i < 16; i++) stripes[i] = argbOf(255, i * 16, 0, 255 - i * 16);
    auto striped = texture(16, 1, stripes);
    device->setTexture(0, dudv);
    device->setTexture(1, striped);
    // Stage 0 only supplies the offset; the visible colour comes from stage 1.
    stage(0, TexOp::BumpEnvMap, TexArg::Texture, TexArg::Current);
    stage(1, TexOp::SelectArg1, TexArg::Texture, TexArg::Current);
    device->setTextureStageState(1, StageState::TexCoordIndex, 0);
    struct BumpCase {
        float m00;
        int shift;
    };
    const BumpCase bumps[] = {{1.0f / 16, 1}, {0.0f, 0}, {-2.0f / 16, -2}};
    for (const BumpCase& c : bumps) {
        // Only this matrix entry is set. As dv is 0, the entries that multiply it have no effect.
        device->setTextureStageState(0, StageState::BumpEnvMat00, floatBits(c.m00));
        device->clear(Clear::Target, 0, 1, 0);
        fullQuad(white);
        std::vector<uint32_t> p = readBack();
        // Each stripe is 4 pixels wide, so column 22 is inside texel 5: u x 16 = 5.6. A shift of
        // 1/16 reads texel 6, and -2/16 reads texel 3.
        int column = 4 * 5 + 2;  // texel 5
        EXPECT_TRUE(nearRgb(p[32 * 64 + column], stripes[5 + c.shift])) << "m00 " << c.m00;
    }
}

// A plane (a, 0, 0, d) keeps points with a x + d >= 0, and the test varies the sign, the offset
// and the camera.
TEST_F(PipelineTest, ClipPlanesAreWorldSpace)
{
    struct Case {
        float a, d, viewShift;
        int keptColumn, clippedColumn;
    };
    const Case cases[] = {
        // x >= 0 kept; the camera moved right by 0.5 after the plane was set moves world x = 0 to
        // screen x = -0.5 (column 16).
        {1, 0, 0.5f, 20, 12},
        {-1, 0, 0, 28, 36},      // x <= 0 kept
        {1, 0.5f, 0, 20, 12},    // x >= -0.5 kept
    };
    // The state is a bit mask; bit 0 turns on plane 0.
    device->setRenderState(RenderState::ClipPlaneEnable, 1);
    for (const Case& c : cases) {
        // The plane is set while the previous case's view is still active and the new view
        // follows, so a plane tied to the view at either moment would cut at the wrong column.
        device->setClipPlane(0, c.a, 0, 0, c.d);
        Matrix view;
        view.m41 = -c.viewShift;
        device->setTransform(TransformKind::View, view);
        device->clear(Clear::Target | Clear::ZBuffer, black, 1, 0);
        // Wider than the screen, so even with the camera moved by 0.5 the quad covers all the
        // columns and black can only come from clipping.
        drawQuad(-2, -1, 2, 1, 0.5f, white);
        std::vector<uint32_t> p = readBack();
        EXPECT_TRUE(nearRgb(p[32 * 64 + c.keptColumn], white, 0)) << c.a << " " << c.d;
        EXPECT_TRUE(nearRgb(p[32 * 64 + c.clippedColumn], black, 0)) << c.a << " " << c.d;
    }
}

// The first pass changes the stencil without touching colour, and the second draws red where the
// stencil test passes. The left and right probes are hit once and the middle twice.
TEST_F(PipelineTest, StencilOperationsWrapAndTest)
{
    // Two quads overlapping in the middle column band, one wound each way.
    QuadVertex front[4] = {{-1, 1, 0.5f, white, 0, 0}, {0.5f, 1, 0.5f, white, 0, 0}, {0.5f, -1, 0.5f, white, 0, 0},
                           {-1, -1, 0.5f, white, 0, 0}};
    // Listed counter-clockwise, unlike the front quad, so the operation has to work for both
    // facings.
    QuadVertex back[4] = {{-0.5f, 1, 0.5f, white, 0, 0}, {-0.5f, -1, 0.5f, white, 0, 0}, {1, -1, 0.5f, white, 0, 0},
                          {1, 1, 0.5f, white, 0, 0}};
    struct Case {
        StencilOp op;
        uint32_t clearValue;
        Cmp test;
        uint32_t ref;
        uint32_t left, middle, right;  // colours after the test draw
    };
    // IncrSat from 254 reaches 255 and stays there, so one and two hits look the same. Invert
    // gives 255 after one hit and 0 after two, so Equal 0 passes only in the middle.
    const Case cases[] = {
        // Incr twice in the middle: 2; Equal 2 lights only the middle.
        {StencilOp::Incr, 0, Cmp::Equal, 2, black, red, black},
        // Decr wraps 0 to 255 and 254.
        {StencilOp::Decr, 0, Cmp::Equal, 254, black, red, black},
        // DecrSat stops at 0: every covered pixel equals the untouched ones.
        {StencilOp::DecrSat, 0, Cmp::Equal, 0, red, red, red},
        // Incr wraps 255 to 0 and 1; LessEqual passes where ref 1 <= stencil.
        {StencilOp::Incr, 255, Cmp::LessEqual, 1, black, red, black},
        {StencilOp::IncrSat, 254, Cmp::LessEqual, 255, red, red, red},
        {StencilOp::Invert, 0, Cmp::Equal, 0, black, red, black},
    };
    for (const Case& c : cases) {
        device->clear(Clear::Target | Clear::ZBuffer | Clear::Stencil, black, 1, c.clearValue);
        device->setRenderState(RenderState::StencilEnable, 1);
        device->setRenderState(RenderState::StencilFunc, gfxValue(Cmp::Always));
        device->setRenderState(RenderState::StencilPass, gfxValue(c.op));
        // With colour writes off, the quads leave the cleared black in place, and red can only
        // come from the test draw.
        device->setRenderState(RenderState::ColorWriteEnable, 0);
        drawTriangles(front, 4, sizeof(QuadVertex), quadFvf, {0, 1, 2, 0, 2, 3});
        drawTriangles(back, 4, sizeof(QuadVertex), quadFvf, {0, 1, 2, 0, 2, 3});
        device->setRenderState(RenderState::ColorWriteEnable, 0xF);
        // Keep stops the test draw from changing the values it is testing.
        device->setRenderState(RenderState::StencilPass, gfxValue(StencilOp::Keep));
        device->setRenderState(RenderState::StencilFunc, gfxValue(c.test));
        device->setRenderState(RenderState::StencilRef, c.ref);
        // Same depth as the two stencil quads, so it relies on equal depth passing.
        fullQuad(red);
        device->setRenderState(RenderState::StencilEnable, 0);
        std::vector<uint32_t> p = readBack();
        EXPECT_TRUE(nearRgb(p[32 * 64 + 4], c.left, 0)) << "op " << gfxValue(c.op) << " left";
        EXPECT_TRUE(nearRgb(p[32 * 64 + 32], c.middle, 0)) << "op " << gfxValue(c.op) << " middle";
        EXPECT_TRUE(nearRgb(p[32 * 64 + 60], c.right, 0)) << "op " << gfxValue(c.op) << " right";
    }
    // A clear with STENCILWRITEMASK 0 still writes 128.
    device->setRenderState(RenderState::StencilWriteMask, 0);
    device->clear(Clear::Stencil | Clear::Target, black, 1, 128);
    device->setRenderState(RenderState::StencilEnable, 1);
    // The last case left 0 in the middle, so green appears only if the clear really stored 128
    // there.
    device->setRenderState(RenderState::StencilFunc, gfxValue(Cmp::Equal));
    device->setRenderState(RenderState::StencilRef, 128);
    fullQuad(green);
    EXPECT_TRUE(nearRgb(readBack()[32 * 64 + 32], green, 0));
}

// Draws the same rectangle filled and as lines; the edge has to show both times and the inside
// only when filled.
TEST_F(PipelineTest, WireframeDrawsOnlyEdges)
{
    struct Case {
        Fill fill;
        uint32_t inside;
    };
    const Case cases[] = {{Fill::Solid, white}, {Fill::Wireframe, black}};
    for (const Case& c : cases) {
        device->setRenderState(RenderState::FillMode, gfxValue(c.fill));
        device->clear(Clear::Target | Clear::ZBuffer, black, 1, 0);
        // The corners are at pixel centres, so the edges run along the middle of row 8 and the
        // other border pixels and not between two rows.
        drawQuad(pixelX(8), pixelY(56), pixelX(56), pixelY(8), 0.5f, white);
        std::vector<uint32_t> p = readBack();
        EXPECT_TRUE(nearRgb(p[8 * 64 + 32], white, 0)) << "top edge";
        // The diagonal shared by the two triangles is an edge as well. It passes row 20 at column
        // 20, so column 40 is clear of it and of the border.
        EXPECT_TRUE(nearRgb(p[20 * 64 + 40], c.inside, 0)) << "inside";
    }
}

// Fills a depth texture and then samples it: the result is not the stored depth but white or
// black, depending on how the third coordinate compares with it.
TEST_F(PipelineTest, DepthCompareLookup)
{
    // The map: a depth target whose depth is 0.5 everywhere.
    std::shared_ptr<GfxTexture> colour, depthMap;
    ASSERT_EQ(device->createTexture(64, 64, 1, Usage::RenderTarget, Format::X8R8G8B8, Pool::Default, colour), GfxResult::Ok);
    ASSERT_EQ(device->createTexture(64, 64, 1, Usage::DepthStencil, Format::D24S8, Pool::Default, depthMap), GfxResult::Ok);
    // Needed later: the depth texture has to be released as depth surface before it can be
    // sampled.
    auto back = device->renderTarget();
    auto backDepth = device->depthStencilSurface();
    device->setRenderTarget(colour->surfaceLevel(0), depthMap->surfaceLevel(0));
    device->clear(Clear::Target | Clear::ZBuffer, black, 1, 0);
    fullQuad(white, 0.5f);

    // Feedback: the map bound while it is the current depth surface reads as unbound (white).
    device->setTexture(0, depthMap);
    stage(0, TexOp::SelectArg1, TexArg::Texture, TexArg::Current);
    // Always lets the quad at 0.9 pass the stored 0.5, and turning off depth writes keeps the map
    // at 0.5 for the comparisons below.
    device->setRenderState(RenderState::ZFunc, gfxValue(Cmp::Always));
    device->setRenderState(RenderState::ZWriteEnable, 0);
    drawQuad(-1, -1, 1, 1, 0.9f, 0xFF202020);
    EXPECT_TRUE(nearRgb(read(colour->surfaceLevel(0).get())[32 * 64 + 32], white, 0)) << "feedback reads white";

    device->setRenderTarget(back, backDepth);
    // Grey, so that a probe that drew nothing matches neither the lit nor the shadowed colour.
    device->clear(Clear::Target | Clear::ZBuffer, 0xFF404040, 1, 0);
    device->setTextureStageState(0, StageState::TextureTransformFlags,
                                 TextureTransform::Count4 | TextureTransform::Projected);
    // Projected coordinates (u q, v q, z q, q) with z in 24-bit depth units and q = 2.
    struct Case {
        float u, v, depth;
        int column;
        uint32_t expected;
    };
    // This is 2 to the power 24, so a depth of 0.3 becomes about 5033165 units.
    const float units = 16777216.0f;
    const Case cases[] = {
        {0.5f, 0.5f, 0.3f, 8, white},   // in front of the stored 0.5: lit
        {0.5f, 0.5f, 0.7f, 24, black},  // behind it: shadowed
        {1.5f, 0.5f, 0.3f, 40, black},  // outside the map
    };
    for (const Case& c : cases) {
        // Any q other than 1 shows whether the division happens: without it u = 0.5 would arrive
        // as 1.0 and the depth twice as large.
        float q = 2;
        Coord4Vertex proto{0, 0, 0, c.u * q, c.v * q, c.depth * units * q, q};
        // The quads reach 3.2 pixels to each side and their columns are 16 apart, so they don't
        // overlap and one read serves all three.
        probeQuad(c.column, 32, 0.5f, proto, coord4Fvf, 0.1f);
    }
    std::vector<uint32_t> p = readBack();
    for (const Case& c : cases) EXPECT_TRUE(nearRgb(p[32 * 64 + c.column], c.expected, 0)) << c.column;
}

// Builds 246 keys (50 for operations, 160 for coordinates, 36 for fog and alpha) and asks the
// cache for a program for each. No drawing is checked, only that a program results and the log
// stays free of complaints.
TEST_F(PipelineTest, EveryKeyOfTheTableCompilesAndLinks)
{
    // Keys covering each operation, argument modifier, coordinate source, transform flag,
    // texture kind, light type, fog mode and alpha function.
    std::vector<PipelineKey> keys;
    // Gives a valid starting key with one textured stage, so that each loop below changes only
    // what it is about.
    auto base = [] {
        PipelineKey k;
        k.hasNormal = k.hasDiffuse = k.hasSpecular = 1;
        k.texCoordSize[0] = 2;
        k.texCoordSize[1] = 3;
        k.stages[0].colorOp = gfxValue(TexOp::Modulate);
        k.stages[0].colorArg1 = TexArg::Texture;
        k.stages[0].colorArg2 = TexArg::Diffuse;
        k.stages[0].alphaOp = gfxValue(TexOp::SelectArg1);
        k.stages[0].alphaArg1 = TexArg::Texture;
        k.stages[0].texture = StageTexture::Plain;
        return k;
    };
    for (uint32_t op = 2; op <= 26; op++) {
        for (int s = 0; s < 2; s++) {
            PipelineKey k = base();
            // Fills both stages, so that the operation under test runs once as the first and once
            // as the second of an active pair.
            k.stages[1] = k.stages[0];
            k.stages[s].colorOp = static_cast<uint8_t>(op);
            k.stages[s].alphaOp = static_cast<uint8_t>(op);
            k.stages[s].colorArg1 = TexArg::Texture | TexArg::Complement;
            k.stages[s].colorArg2 = TexArg::Specular | TexArg::AlphaReplicate;
            k.stages[s].alphaArg1 = TexArg::TFactor;
            k.stages[s].alphaArg2 = TexArg::Current | TexArg::Complement | TexArg::AlphaReplicate;
            // This operation reads offsets, so its stage gets an offset texture kind in place of
            // the plain one. The other offset kind is covered by the coordinate loop.
            if (op == gfxValue(TexOp::BumpEnvMap)) k.stages[s].texture = StageTexture::DuDv16;
            keys.push_back(k);
        }
    }
    for (CoordMode mode : {CoordMode::PassThrough, CoordMode::CameraNormal, CoordMode::CameraPosition,
                           CoordMode::CameraReflection})
        for (uint8_t count = 0; count <= 4; count++)
            for (uint8_t projected = 0; projected <= 1; projected++)
                for (StageTexture kind : {StageTexture::Plain, StageTexture::Cube, StageTexture::Depth, StageTexture::DuDv8}) {
                    PipelineKey k = base();
                    k.stages[0].coordMode = mode;
                    // Set 1 has three components in the base key, unlike the two of set 0.
                    k.stages[0].coordSet = 1;
                    k.stages[0].transformCount = count;
                    k.stages[0].projected = projected;
                    k.stages[0].texture = kind;
                    keys.push_back(k);
                }
    for (uint8_t fog = 0; fog <= 3; fog++)
        for (uint8_t cmp = 0; cmp <= 8; cmp++) {
            PipelineKey k = base();
            k.lighting = 1;
            k.specular = fog & 1;
            k.normalizeNormals = 1;
            // Cycles through types 1 to 3, with the fog value as offset: fog 0 gives 1, 2, 3, 1,
            // 2, 3, 1, 2 and fog 1 starts at 2. Each key therefore mixes all three types.
            for (int i = 0; i < 8; i++) k.lightType[i] = static_cast<uint8_t>(1 + (i + fog) % 3);
            k.fogMode = fog;
            // The bits of cmp double as switches, so range fog and the presence of the two vertex
            // colours vary without more loops: cmp 6 has both colours and no range fog.
            k.rangeFog = cmp & 1;
            k.alphaFunc = cmp;
            k.hasDiffuse = cmp & 2 ? 1 : 0;
            k.hasSpecular = cmp & 4 ? 1 : 0;
            keys.push_back(k);
        }
    ProgramCache cache;
    // Has to exist before the first program is built, so that messages from the whole loop are
    // counted.
    CaptureLog log;
    // Copied by value, because the key is normalised in place before the cache looks it up.
    for (PipelineKey k : keys) {
        normalisePipelineKey(k);
        EXPECT_NE(cache.get(k).program, 0u);
    }
    // Also catches complaints logged while a program was still returned; on failure the captured
    // log is printed.
    EXPECT_EQ(log.count("does not"), 0) << log.joined();
}
