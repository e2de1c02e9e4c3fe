// The shadow and particle viewer run as the program on the sample configuration: stencil
// shadows from the circling light darken parts of the picture that the same frame without
// shadows shows lit; the particles drift along -x once per render call and wrap at the edge.

#include "modes/viewers/BumpViewerPart.h"
#include "render/Mesh.h"
#include "render/Particles.h"
#include "render/RenderStates.h"
#include "showRunSupport.h"

namespace {

const auto* keepVideo = ::testing::AddGlobalTestEnvironment(new KeepOffscreenVideo);

constexpr int lastFrame = 12;
constexpr int probed = 10;

// The share of pixels below the status text that are darker, by more than the tolerance, in
// the first picture than in the second; and the share that are brighter.
std::pair<double, double> darkerAndBrighter(const Image& a, const Image& b, int tolerance)
{
    int darker = 0, brighter = 0, n = 0;
    for (int y = int(0.14f * float(a.height)); y < a.height; ++y)
        for (int x = 0; x < a.width; ++x, ++n) {
            uint32_t p = a.pixels[y * a.width + x], q = b.pixels[y * b.width + x];
            int d = 0;
            for (int shift : {0, 8, 16}) d += int(p >> shift & 255) - int(q >> shift & 255);
            if (d < -tolerance) darker++;
            if (d > tolerance) brighter++;
        }
    return {double(darker) / n, double(brighter) / n};
}

struct ParticleStep {
    int frames = 0;
    int moved = 0, wrapped = 0, wrong = 0;
    bool bothMaterials = false;
};

class ShadowViewerRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        program = new ShowProgram("shadows");
        Array<Vector3> before;
        shadows = new ShowRun(program->run("mode4-shadows.cfg", "frameRate 10", lastFrame, [&before](int frame) {
            auto* mode = dynamic_cast<BumpViewerPart*>(application->getMode());
            if (!mode) return;
            const Array<Vector3>& now = mode->getBasePositions();
            if (before.getCount() == now.getCount()) {
                // One render call per frame: each base position moved by its speed along -x,
                // or wrapped from below -500 to 500 with y and z kept.
                particles.frames++;
                for (int i = 0; i < now.getCount(); ++i) {
                    const Vector3 &a = before[i], &b = now[i];
                    const float expected = a.x - mode->getSpeeds()[i];
                    if (b.y != a.y || b.z != a.z) particles.wrong++;
                    else if (expected < -BumpViewerPart::edge && b.x == BumpViewerPart::edge) particles.wrapped++;
                    else if (std::abs(b.x - expected) < 1e-3f) particles.moved++;
                    else particles.wrong++;
                }
            }
            before = now;
            int counts[2] = {0, 0};
            for (int i = 0; i < mode->getMaterials().getCount(); ++i) counts[mode->getMaterials()[i] & 1]++;
            particles.bothMaterials = counts[0] > 500 && counts[1] > 500;
            Particles* set = mode->getParticles();
            material[0] = set->getMaterial(0)->blendOp;
            material[1] = set->getMaterial(1)->blendOp;
            texture = set->getMaterial(0)->textureNames.getCount() ? set->getMaterial(0)->textureNames[0].getText() : "";
            particleCount = set->getNumParticles();
        }));
        copyFrames("shadows-on");
        plain = new ShowRun(program->run("mode4-shadows.cfg", "frameRate 10\nstencilShadows false", lastFrame, {}));
        copyFrames("shadows-off");
        // With the glow filter the scene is drawn again into the filter's texture, so the
        // particles move on in that render call too.
        Array<Vector3> first;
        glowing = new ShowRun(program->run("mode4-shadows.cfg", "frameRate 10\nisGlow true", lastFrame, [&first](int frame) {
            auto* mode = dynamic_cast<BumpViewerPart*>(application->getMode());
            if (!mode || frame < 3 || frame > 4) return;
            if (frame == 3) first = mode->getBasePositions();
            if (frame == 4)
                for (int i = 0; i < first.getCount(); ++i) {
                    const float step = first[i].x - mode->getBasePositions()[i].x;
                    if (std::abs(step - 2 * mode->getSpeeds()[i]) < 1e-3f) glowSteps.twice++;
                    else if (std::abs(step - mode->getSpeeds()[i]) < 1e-3f) glowSteps.once++;
                }
        }));
        copyFrames("shadows-glow");
    }
    static void TearDownTestSuite()
    {
        delete shadows;
        delete plain;
        delete glowing;
        delete program;
    }
    // Keeps the probed frame of the last run under its own name.
    static void copyFrames(const std::string& name)
    {
        char file[32];
        std::snprintf(file, sizeof file, "frame%05d.jpg", probed);
        std::filesystem::copy_file(program->getFolder() / "out" / file, program->getFolder() / (name + ".jpg"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    static Ref<Image> kept(const std::string& name)
    {
        demoConfig.setString("texturePath", String(program->getFolder().string().c_str()) + "/");
        Ref<Image> picture(new Image());
        picture->loadJPG(name.c_str());
        if (const char* pictures = std::getenv("GFX_TEST_PICTURES"))
            writePng(std::string(pictures) + "/" + name + ".png", picture->pixels, uint32_t(picture->width),
                     uint32_t(picture->height));
        return picture;
    }

    static ShowProgram* program;
    static ShowRun* shadows;
    static ShowRun* plain;
    static ShowRun* glowing;
    static struct GlowSteps {
        int once = 0, twice = 0;
    } glowSteps;
    static ParticleStep particles;
    static int material[2];
    static std::string texture;
    static int particleCount;
};

ShowProgram* ShadowViewerRun::program = nullptr;
ShowRun* ShadowViewerRun::shadows = nullptr;
ShowRun* ShadowViewerRun::plain = nullptr;
ShowRun* ShadowViewerRun::glowing = nullptr;
ShadowViewerRun::GlowSteps ShadowViewerRun::glowSteps;
ParticleStep ShadowViewerRun::particles;
int ShadowViewerRun::material[2] = {};
std::string ShadowViewerRun::texture;
int ShadowViewerRun::particleCount = 0;

TEST_F(ShadowViewerRun, BothRunsEndByEscapeWithoutAFatalReport)
{
    for (const ShowRun* run : {shadows, plain, glowing}) {
        EXPECT_EQ(run->result, 0);
        EXPECT_FALSE(run->fatal) << run->log;
        EXPECT_EQ(run->frames, lastFrame + 1);
        EXPECT_EQ(run->log.find("not found"), std::string::npos) << run->log;
        EXPECT_EQ(run->log.find("function not implemented"), std::string::npos) << run->log;
    }
    EXPECT_EQ(shadows->log.find("no shadows"), std::string::npos) << shadows->log;
}

// The same frame of the same time with and without stencil shadows: with them a clear region
// is darker and almost nothing brighter (only the particles, placed at random in each run).
TEST_F(ShadowViewerRun, TheCirclingLightCastsStencilShadows)
{
    Ref<Image> on = kept("shadows-on"), off = kept("shadows-off");
    ASSERT_FALSE(on->isEmpty());
    ASSERT_EQ(on->width, off->width);
    auto [darker, brighter] = darkerAndBrighter(*on, *off, 60);
    EXPECT_GT(darker, 0.01);
    EXPECT_LT(brighter, darker / 4);
    // The status text is drawn in both, top left.
    for (const Image* picture : {on.get(), off.get()}) EXPECT_GT(meanBrightness(*picture, 0, 0, 0.3f, 0.12f), 40);
}

TEST_F(ShadowViewerRun, ParticlesDriftOncePerRenderCallAndWrap)
{
    EXPECT_EQ(particleCount, BumpViewerPart::particleCount);
    EXPECT_EQ(material[0], BlendOperation::add);
    EXPECT_EQ(material[1], BlendOperation::revSubtract);
    EXPECT_EQ(texture, "BumpGlow");
    EXPECT_TRUE(particles.bothMaterials);
    ASSERT_GE(particles.frames, lastFrame - 4);
    EXPECT_EQ(particles.wrong, 0);
    EXPECT_GT(particles.moved, 0);
    // Speeds of 3 to 33 units over ten frames take some of 2000 particles across the edge.
    EXPECT_GT(particles.wrapped, 0);
}

// Kept as the viewer always did it: the particles move once per render call, so with the glow
// filter's re-render they move twice a frame (the glowing copy is one step ahead of the sharp
// one, a fraction of a particle's size).
TEST_F(ShadowViewerRun, TheGlowFilterMovesTheParticlesAgain)
{
    EXPECT_GT(glowSteps.twice, 1500);
    Ref<Image> glow = kept("shadows-glow");
    ASSERT_FALSE(glow->isEmpty());
}

} // namespace
