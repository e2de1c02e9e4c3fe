// The effect test bench run as the program: every letter of both banks held in turn by injected
// key events, each looked at in the last frame it is held together with the effects it has
// switched on, with the mirror floor and the projector wrapped around other effects, and every
// file the run reads present under the exact name it asks for.

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <string>
#include <typeinfo>

#include "effects/Effect.h"
#include "effects/Effect13.h"
#include "modes/EffectTestPart.h"
#include "render/Renderer.h"
#include "showRunSupport.h"

namespace {

const auto* keepVideo = ::testing::AddGlobalTestEnvironment(new KeepOffscreenVideo);

// The frames each key is held; the probe looks at the last of them.
constexpr int holdFrames = 3;
// Rows of the status text (four lines of 0.03 of the picture height) are left out of the
// comparisons, since the frame rate and the counts in them change from frame to frame.
constexpr float textBottom = 0.14f;

struct Step {
    const char* name;
    std::vector<SDL_Keycode> keys; // pressed in this order, released in the reverse order
    // The effects on while the keys are held: class names in name order, "x n" for n alike.
    const char* on;
    // Seen from the bench's resting camera (at (0, 0, -10), looking along +z): at least 1% of
    // the picture below the text changes. The others draw where that camera does not look (or
    // too faintly): their frames only show that they drew triangles.
    bool inView;
};

const std::vector<Step>& steps()
{
    static const std::vector<Step> table = {
        {"B Effect6", {SDLK_b}, "Effect6", true},
        {"C Effect1", {SDLK_c}, "Effect1", true},
        {"D Effect2", {SDLK_d}, "Effect2", true},
        {"E Effect3", {SDLK_e}, "Effect3", true},
        {"F Effect4 x4", {SDLK_f}, "Effect4 x4", true},
        {"G Effect5", {SDLK_g}, "Effect5", true},
        {"H Effect7", {SDLK_h}, "Effect7", false},
        {"I Effect8", {SDLK_i}, "Effect8", true},
        {"J Effect9", {SDLK_j}, "Effect9", false},
        {"K Effect10 x10", {SDLK_k}, "Effect10 x10", true},
        {"L Effect11", {SDLK_l}, "Effect11", false},
        {"M Effect12", {SDLK_m}, "Effect12", false},
        {"N Effect14", {SDLK_n}, "Effect14", true},
        {"O Effect15", {SDLK_o}, "Effect15", false},
        {"P Effect16", {SDLK_p}, "Effect16", false}, // draws nothing here, see below
        {"Q Effect17", {SDLK_q}, "Effect17", true},
        {"R Effect18", {SDLK_r}, "Effect18", true},
        {"S Effect19", {SDLK_s}, "Effect19", true},
        {"T Effect20 fog", {SDLK_t}, "Effect20", true},
        {"U Effect21", {SDLK_u}, "Effect21", true},
        {"W Effect22", {SDLK_w}, "Effect22", true},
        {"X Effect23", {SDLK_x}, "Effect23", true},
        {"Y Effect24", {SDLK_y}, "Effect24", true},
        {"Ctrl Y Effect24 pulse", {SDLK_LCTRL, SDLK_y}, "Effect24", true},
        {"Z black background", {SDLK_z}, "", true},
        {"V no status text", {SDLK_v}, "", false},
        {"Shift A Effect25", {SDLK_LSHIFT, SDLK_a}, "Effect25", true},
        {"Shift B Effect26", {SDLK_LSHIFT, SDLK_b}, "Effect26", false},
        {"Shift C Effect27", {SDLK_LSHIFT, SDLK_c}, "Effect27", false},
        {"Shift D CollidingBoxes", {SDLK_LSHIFT, SDLK_d}, "CollidingBoxesEffect", false},
        {"Shift E Effect28", {SDLK_LSHIFT, SDLK_e}, "Effect28", false},
        {"Shift F Effect29", {SDLK_LSHIFT, SDLK_f}, "Effect29", true},
        {"Shift G Effect30", {SDLK_LSHIFT, SDLK_g}, "Effect30", true},
        {"Shift H Effect31", {SDLK_LSHIFT, SDLK_h}, "Effect31", false},
        {"Shift I Effect32", {SDLK_LSHIFT, SDLK_i}, "Effect32", true},
        {"Shift J Effect33", {SDLK_LSHIFT, SDLK_j}, "Effect33", true},
        {"Shift K Effect34", {SDLK_LSHIFT, SDLK_k}, "Effect34", true},
        {"Shift L Effect35", {SDLK_LSHIFT, SDLK_l}, "Effect35", true},
        {"Shift M Effect36", {SDLK_LSHIFT, SDLK_m}, "Effect36", true},
        {"Shift N Effect37", {SDLK_LSHIFT, SDLK_n}, "Effect37", false},
        {"Shift O Effect38", {SDLK_LSHIFT, SDLK_o}, "Effect38", false},
        {"Shift P glow", {SDLK_LSHIFT, SDLK_p}, "", false},
        // The mirror floor and the projector around an effect.
        {"B with C", {SDLK_b, SDLK_c}, "Effect1 Effect6", true},
        {"Shift N with E", {SDLK_e, SDLK_LSHIFT, SDLK_n}, "Effect3 Effect37", true},
    };
    return table;
}

// The effects of the bench that are on, as Step::on writes them.
std::string effectsOn(const EffectTestPart& bench)
{
    std::map<std::string, int> on;
    Array<Effect*> all = bench.allEffects();
    for (int i = 0; i < all.getCount(); ++i) {
        if (!all[i]->isEnabled()) continue;
        int status = 0;
        char* name = abi::__cxa_demangle(typeid(*all[i]).name(), nullptr, nullptr, &status);
        on[status == 0 ? name : typeid(*all[i]).name()]++;
        std::free(name);
    }
    std::string text;
    for (const auto& [name, count] : on) {
        if (!text.empty()) text += " ";
        text += name;
        if (count > 1) text += " x" + std::to_string(count);
    }
    return text;
}

// The first frame of a step's holding: one frame of nothing held, then each step takes its held
// frames and one frame after the release.
int firstHeldFrame(size_t step) { return 3 + int(step) * (holdFrames + 1); }
int probedFrame(size_t step) { return firstHeldFrame(step) + holdFrames - 1; }
// After the table: Shift and A pressed, Shift released, then A released.
int shiftFirstFrame() { return firstHeldFrame(steps().size()); }

class EffectBenchRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        program = new ShowProgram("bench");
        const int last = shiftFirstFrame() + 4;
        run = new ShowRun(program->run("mode5-bench.cfg", "frameRate 10\ngenerateContainer true", last, [](int frame) {
            triangles[frame] = trianglesDrawn;
            auto* bench = dynamic_cast<EffectTestPart*>(application->getMode());
            if (bench && frame == 2) idleEffectsOff = bench->getPrinter()->isEnabled();
            if (bench && frame == 2)
                for (int i = 0; i < bench->allEffects().getCount(); ++i)
                    idleEffectsOff = idleEffectsOff && !bench->allEffects()[i]->isEnabled();
            if (frame + 1 == shiftFirstFrame()) {
                ShowProgram::pushKey(SDLK_LSHIFT, true);
                ShowProgram::pushKey(SDLK_a, true);
            }
            if (frame == shiftFirstFrame()) ShowProgram::pushKey(SDLK_LSHIFT, false);
            if (frame == shiftFirstFrame() + 1) ShowProgram::pushKey(SDLK_a, false);
            if (bench && frame == shiftFirstFrame() + 2) {
                Array<Effect*> hair = bench->effectsOfKey('A', true);
                effect25OnAfterRelease = hair.getCount() == 1 && hair[0]->isEnabled();
            }
            // Presses for the frame after this one, releases after a step's last frame.
            for (size_t i = 0; i < steps().size(); ++i) {
                if (frame + 1 == firstHeldFrame(i))
                    for (SDL_Keycode key : steps()[i].keys) ShowProgram::pushKey(key, true);
                if (frame == probedFrame(i)) {
                    if (bench) heldEffects[i] = effectsOn(*bench);
                    for (auto key = steps()[i].keys.rbegin(); key != steps()[i].keys.rend(); ++key)
                        ShowProgram::pushKey(*key, false);
                }
            }
        }));
    }
    static void TearDownTestSuite()
    {
        delete run;
        delete program;
    }

    static ShowProgram* program;
    static ShowRun* run;
    // The triangles each frame drew, by frame number.
    static std::map<int, int> triangles;
    // The effects on in the last held frame of each step, by step.
    static std::map<size_t, std::string> heldEffects;
    static bool idleEffectsOff;
    static bool effect25OnAfterRelease;
};

ShowProgram* EffectBenchRun::program = nullptr;
ShowRun* EffectBenchRun::run = nullptr;
std::map<int, int> EffectBenchRun::triangles;
std::map<size_t, std::string> EffectBenchRun::heldEffects;
bool EffectBenchRun::idleEffectsOff = false;
bool EffectBenchRun::effect25OnAfterRelease = false;

TEST_F(EffectBenchRun, RunsThroughEveryKeyWithoutAFatalReportOrAMissingFileAndKeepsEachKeysBank)
{
    EXPECT_EQ(run->result, 0);
    EXPECT_FALSE(run->fatal) << run->log;
    // The frame in which the Escape arrives is drawn too.
    EXPECT_EQ(run->frames, shiftFirstFrame() + 5);
    EXPECT_EQ(run->log.find("not found"), std::string::npos) << run->log;
    EXPECT_EQ(run->log.find("not in container too"), std::string::npos) << run->log;
    EXPECT_EQ(run->log.find("function not implemented"), std::string::npos) << run->log;
    // The loading screen went up and came down.
    EXPECT_NE(run->log.find("FileCount:"), std::string::npos) << run->log;

    // Each file the bench reads exists under exactly the name the program gave it: the path
    // layer's case-insensitive fall-back would hide a wrong name on a case-sensitive disk.
    ASSERT_FALSE(run->filesRead.empty());
    for (const std::string& name : run->filesRead) {
        std::filesystem::path path(name);
        if (path.is_relative()) path = program->getFolder() / path;
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << name;
    }

    // Shift pressed with A and released before A leaves the hair ball on: A's release arrives
    // without Shift and switches nothing.
    EXPECT_TRUE(effect25OnAfterRelease);
}

TEST_F(EffectBenchRun, EveryKeyShowsItsEffectWhileHeldInsideTheMirrorAndTheProjector)
{
    // With no key held: only the printer is on, and the picture is the sky box and the text.
    EXPECT_TRUE(idleEffectsOff);
    Ref<Image> idle = program->frame(2, "bench-idle");
    ASSERT_FALSE(idle->isEmpty());
    const double idleText = meanBrightness(*idle, 0, 0, 0.4f, textBottom);
    for (size_t i = 0; i < steps().size(); ++i) {
        const Step& step = steps()[i];
        SCOPED_TRACE(step.name);
        std::string picture = std::string("bench-") + step.name;
        for (char& c : picture)
            if (c == ' ') c = '-';
        EXPECT_EQ(heldEffects[i], step.on);
        Ref<Image> held = program->frame(probedFrame(i), picture);
        ASSERT_EQ(held->width, idle->width);
        const double changed = changedShare(*held, *idle, 40, 0, textBottom, 1, 1);
        const int drawn = triangles[probedFrame(i)] - triangles[2];
        if (step.keys == std::vector<SDL_Keycode>{SDLK_v}) {
            // The status text is gone while V is held; nothing else changes.
            EXPECT_LT(meanBrightness(*held, 0, 0, 0.4f, textBottom), idleText - 20);
            EXPECT_LT(changed, 0.01);
        } else if (step.keys == std::vector<SDL_Keycode>{SDLK_z}) {
            // Black instead of the sky box, the text still there.
            EXPECT_LT(meanBrightness(*held, 0, textBottom, 1, 1), 10);
            EXPECT_GT(meanBrightness(*held, 0, 0, 0.4f, textBottom), 30);
        } else if (step.keys == std::vector<SDL_Keycode>{SDLK_t}) {
            // The fog draws nothing of its own: it fogs the sky box.
            EXPECT_GT(changed, 0.1);
        } else if (step.keys == std::vector<SDL_Keycode>{SDLK_p}) {
            // The soft dots grow with the size their owner gives them, and the bench gives
            // none: every dot stays below size 0 and none is drawn.
            EXPECT_LT(changed, 0.01);
            EXPECT_LT(std::abs(drawn), 4);
        } else if (step.inView) {
            EXPECT_GE(changed, 0.01);
        } else {
            // Drawn where the resting camera does not look (the homing pictures start with one
            // quad).
            EXPECT_GT(drawn, 0);
        }
        // After the release the picture is the idle one again.
        Ref<Image> after = program->frame(probedFrame(i) + 1);
        EXPECT_LT(changedShare(*after, *idle, 40, 0, textBottom, 1, 1), 0.01);
        EXPECT_LT(std::abs(triangles[probedFrame(i) + 1] - triangles[2]), 10);
    }

    // The mirror floor draws the effect again below the floor and tints the picture: the
    // lower half, below the floor, differs from the effect alone almost everywhere (the lattice
    // alone already changes nearly all of the picture, so a share against the idle frame
    // cannot grow).
    auto at = [](const char* name) {
        for (size_t i = 0; i < steps().size(); ++i)
            if (std::string(steps()[i].name) == name) return probedFrame(i);
        return 0;
    };
    Ref<Image> alone = program->frame(at("C Effect1")), mirrored = program->frame(at("B with C"));
    EXPECT_GT(changedShare(*mirrored, *alone, 40, 0, 0.5f, 1, 1), 0.6);
    EXPECT_GT(triangles[at("B with C")], triangles[at("C Effect1")]);
    // The projector draws the scene twice more and its model; the sky box stays lit.
    EXPECT_GT(triangles[at("Shift N Effect37")], triangles[2] + 100);
    Ref<Image> projector = program->frame(at("Shift N Effect37"));
    EXPECT_LT(changedShare(*projector, *idle, 40, 0, textBottom, 1, 1), 0.01);
}

} // namespace
