// The contract every effect keeps with its owner: which pass values it draws in, what
// switching it off does, and how its clock moves.

#include <functional>
#include <memory>

#include "bases/PartSTDFunctions.h"
#include "effects/Effect13.h"
#include "effects/Effect20.h"
#include "effects/SkyBox.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"

namespace {

constexpr int allPasses[] = {passNormal, passReflection, passScreenFilter, passMirror, passGlow, passProjector};

class EffectContract : public DataFolderTest {
protected:
    // A printer with one queued character: the whole 32 x 32 picture is the cell of 'A'.
    std::unique_ptr<Effect13> printerWithText()
    {
        auto printer = std::make_unique<Effect13>(gfx.renderer.get());
        Image cell;
        cell.create(32, 32);
        for (int i = 0; i < 32 * 32; i++) cell.pixels[i] = 0xFFFFFFFFu;
        const uint8_t table[] = {'A'};
        printer->addFont("TEST", Ref<Texture>(), &cell, table, 1, 32, 32);
        printer->print(0.1f, 0.1f, "A", Color(1, 1, 1, 1), 0.1f);
        return printer;
    }

    std::unique_ptr<SkyBox> skyBox()
    {
        picture("sky", 8, 8, 0xFF4080C0);
        auto box = std::make_unique<SkyBox>(gfx.renderer.get());
        box->init("sky");
        return box;
    }
};

} // namespace

TEST_F(EffectContract, PassesDrawnAndClearedWhileEnabledAndDisabled)
{
    struct Row {
        const char* name;
        std::function<std::unique_ptr<Effect>()> make;
        int drawnWhenEnabled;
        int drawnWhenDisabled;
        int cleared;
    };
    const Row rows[] = {
        {"Effect13", [&] { return printerWithText(); }, passNormal | passGlow, 0, 0},
        // The sky box has no enabled flag: switching it off changes nothing.
        {"SkyBox", [&] { return skyBox(); }, passNormal | passReflection | passMirror | passGlow,
         passNormal | passReflection | passMirror | passGlow, passNormal | passReflection | passScreenFilter | passGlow},
        {"Effect20", [&] { return std::make_unique<Effect20>(gfx.renderer.get()); }, 0, 0, 0},
    };
    for (const Row& row : rows) {
        for (bool enabled : {true, false}) {
            for (int pass : allPasses) {
                SCOPED_TRACE(std::string(row.name) + (enabled ? " enabled, pass " : " disabled, pass ") +
                             std::to_string(pass));
                std::unique_ptr<Effect> effect = row.make();
                effect->setEnabled(enabled);
                gfx.renderer->endScene();
                gfx.renderer->beginScene();
                std::vector<int> before = renderStates();
                size_t draws = gfx.device()->draws().size();
                size_t mark = gfx.device()->mark();

                effect->render(nullptr, pass);

                bool drawn = ((enabled ? row.drawnWhenEnabled : row.drawnWhenDisabled) & pass) != 0;
                EXPECT_EQ(gfx.device()->draws().size() > draws, drawn);
                int clears = 0;
                for (const GfxCall& call : gfx.device()->callsSince(mark)) {
                    if (call.name != "clear") continue;
                    clears++;
                    EXPECT_EQ(call.args[1], 0.0);  // colour (0, 0, 0, 0)
                    EXPECT_EQ(call.args[2], 1.0);  // depth
                }
                EXPECT_EQ(clears, (row.cleared & pass) ? 1 : 0);
                // A pass in which nothing is drawn leaves the states as they were; the fog
                // switch is the one effect that sets states in every pass.
                if (!drawn && std::string(row.name) != "Effect20") {
                    EXPECT_EQ(renderStates(), before);
                }
            }
        }
    }
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(EffectContract, ClockMovesOnlyWhileEnabledAndKeepsWrittenTime)
{
    Effect13 printer(gfx.renderer.get());
    Effect20 fog(gfx.renderer.get());
    SkyBox box(gfx.renderer.get());
    for (Effect* effect : {static_cast<Effect*>(&printer), static_cast<Effect*>(&fog)}) {
        effect->advanceTime(0.5);
        EXPECT_DOUBLE_EQ(effect->getTime(), 0.5);
        effect->setEnabled(false);
        effect->advanceTime(2.0);
        EXPECT_DOUBLE_EQ(effect->getTime(), 0.5);
        // Written while off (the script's setEffectTime), continued from once on again.
        effect->setTime(10.0);
        effect->setEnabled(true);
        effect->advanceTime(0.25);
        EXPECT_DOUBLE_EQ(effect->getTime(), 10.25);
    }
    box.advanceTime(3.0);
    EXPECT_DOUBLE_EQ(box.getTime(), 0.0);
}
