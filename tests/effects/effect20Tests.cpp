// The fog switch: the Renderer's fog states in every pass, on and off.

#include <cstring>

#include "bases/PartSTDFunctions.h"
#include "effects/Effect20.h"
#include "effectsTestSupport.h"

namespace {

int bits(float f)
{
    int b;
    std::memcpy(&b, &f, 4);
    return b;
}

// The fog states: enable, colour, vertex mode, range fog, start, end.
std::vector<int> fogStates(Renderer& r)
{
    std::vector<int> states;
    for (int i = RS::fogEnable; i <= RS::fogEnd; i++) states.push_back(r.getRenderState(i));
    return states;
}

class FogSwitch : public ::testing::Test {
protected:
    void start(bool vertexFog)
    {
        gfx.config.caps.fogVertex = vertexFog;
        ASSERT_TRUE(gfx.start());
    }
    // A marker in every fog state, so that any change shows.
    void markFogStates()
    {
        for (int i = RS::fogEnable; i <= RS::fogEnd; i++) gfx.renderer->setRenderState(i, 77);
    }
    RecordingRenderer gfx;
};

} // namespace

TEST_F(FogSwitch, LinearFogInEveryPassWhileEnabledBlackForScreenFilters)
{
    start(true);
    Effect20 fog(gfx.renderer.get());
    EXPECT_EQ(fog.getFogColor().toARGB(), Color(0, 0, 0, 1).toARGB());
    fog.init();
    const int colour = int(Color(0.3f, 0.5f, 0.6f, 1).toARGB());
    EXPECT_EQ(int(fog.getFogColor().toARGB()), colour);
    for (int pass : {1, 2, 4, 8, 16, 32}) {
        SCOPED_TRACE(pass);
        markFogStates();
        fog.setEnabled(true);
        fog.render(nullptr, pass);
        std::vector<int> on = {1, pass == passScreenFilter ? 0 : colour, 3, 0, bits(2000), bits(3000)};
        EXPECT_EQ(fogStates(*gfx.renderer), on);

        // Switched off it still switches the fog off, and touches nothing else.
        markFogStates();
        fog.setEnabled(false);
        fog.render(nullptr, pass);
        EXPECT_EQ(fogStates(*gfx.renderer), std::vector<int>({0, 77, 77, 77, 77, 77}));
    }
}

TEST_F(FogSwitch, ColourAndRangeReachTheDeviceAsGiven)
{
    start(true);
    Effect20 fog(gfx.renderer.get());
    fog.init();
    fog.setFogColor(Color(1, 0, 0.5f, 1));
    fog.setFogRange(500, 100);
    fog.render(nullptr, passNormal);
    EXPECT_EQ(fogStates(*gfx.renderer),
              std::vector<int>({1, int(Color(1, 0, 0.5f, 1).toARGB()), 3, 0, bits(500), bits(100)}));
}

TEST_F(FogSwitch, DeviceWithoutVertexFogKeepsItsFogStates)
{
    start(false);
    Effect20 fog(gfx.renderer.get());
    fog.init();
    for (bool enabled : {true, false}) {
        markFogStates();
        fog.setEnabled(enabled);
        fog.render(nullptr, passNormal);
        EXPECT_EQ(fogStates(*gfx.renderer), std::vector<int>(6, 77));
    }
}
