// The effect test bench run as the program: every letter of both banks held in turn by injected
// key events, each looked at in the last frame it is held, with the mirror floor and the
// projector wrapped around other effects, and every file the run reads present under the exact
// name it asks for.

#include <map>
#include <set>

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
    // Something must be drawn: this share of the picture below the text changes at least.
    double minimumChange;
};

const std::vector<Step>& steps()
{
    static const std::vector<Step> table = {
        {"B Effect6", {SDLK_b}, 0.01},
        {"C Effect1", {SDLK_c}, 0.01},
        {"D Effect2", {SDLK_d}, 0.01},
        {"E Effect3", {SDLK_e}, 0.01},
        {"F Effect4 x4", {SDLK_f}, 0.01},
        {"G Effect5", {SDLK_g}, 0.01},
        {"H Effect7", {SDLK_h}, 0.01},
        {"I Effect8", {SDLK_i}, 0.01},
        {"J Effect9", {SDLK_j}, 0.01},
        {"K Effect10 x10", {SDLK_k}, 0.01},
        {"L Effect11", {SDLK_l}, 0.01},
        {"M Effect12", {SDLK_m}, 0.01},
        {"N Effect14", {SDLK_n}, 0.01},
        {"O Effect15", {SDLK_o}, 0.01},
        {"P Effect16", {SDLK_p}, 0.01},
        {"Q Effect17", {SDLK_q}, 0.01},
        {"R Effect18", {SDLK_r}, 0.01},
        {"S Effect19", {SDLK_s}, 0.01},
        {"T Effect20 fog", {SDLK_t}, 0.01},
        {"U Effect21", {SDLK_u}, 0.01},
        {"W Effect22", {SDLK_w}, 0.01},
        {"X Effect23", {SDLK_x}, 0.01},
        {"Y Effect24", {SDLK_y}, 0.01},
        {"Ctrl Y Effect24 pulse", {SDLK_LCTRL, SDLK_y}, 0.01},
        {"Z black background", {SDLK_z}, 0.5},
        {"Shift A Effect25", {SDLK_LSHIFT, SDLK_a}, 0.01},
        {"Shift B Effect26", {SDLK_LSHIFT, SDLK_b}, 0.01},
        {"Shift C Effect27", {SDLK_LSHIFT, SDLK_c}, 0.01},
        {"Shift D CollidingBoxes", {SDLK_LSHIFT, SDLK_d}, 0.01},
        {"Shift E Effect28", {SDLK_LSHIFT, SDLK_e}, 0.01},
        {"Shift F Effect29", {SDLK_LSHIFT, SDLK_f}, 0.01},
        {"Shift G Effect30", {SDLK_LSHIFT, SDLK_g}, 0.01},
        {"Shift H Effect31", {SDLK_LSHIFT, SDLK_h}, 0.01},
        {"Shift I Effect32", {SDLK_LSHIFT, SDLK_i}, 0.01},
        {"Shift J Effect33", {SDLK_LSHIFT, SDLK_j}, 0.01},
        {"Shift K Effect34", {SDLK_LSHIFT, SDLK_k}, 0.01},
        {"Shift L Effect35", {SDLK_LSHIFT, SDLK_l}, 0.01},
        {"Shift M Effect36", {SDLK_LSHIFT, SDLK_m}, 0.01},
        {"Shift N Effect37", {SDLK_LSHIFT, SDLK_n}, 0.0},
        {"Shift O Effect38", {SDLK_LSHIFT, SDLK_o}, 0.01},
        {"Shift P glow", {SDLK_LSHIFT, SDLK_p}, 0.01},
        // The mirror floor and the projector around an effect.
        {"B with C", {SDLK_b, SDLK_c}, 0.01},
        {"Shift N with E", {SDLK_e, SDLK_LSHIFT, SDLK_n}, 0.01},
        {"E alone", {SDLK_e}, 0.01},
    };
    return table;
}

// The first frame of a step's holding: one frame of nothing held, then each step takes its held
// frames and one frame after the release.
int firstHeldFrame(size_t step) { return 3 + int(step) * (holdFrames + 1); }
int probedFrame(size_t step) { return firstHeldFrame(step) + holdFrames - 1; }

class EffectBenchRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        program = new ShowProgram("bench");
        const int last = firstHeldFrame(steps().size()) + 1;
        run = new ShowRun(program->run("mode5-bench.cfg", "frameRate 10\ngenerateContainer true", last, [](int frame) {
            // Presses for the frame after this one, releases after a step's last frame.
            for (size_t i = 0; i < steps().size(); ++i) {
                if (frame + 1 == firstHeldFrame(i))
                    for (SDL_Keycode key : steps()[i].keys) ShowProgram::pushKey(key, true);
                if (frame == probedFrame(i))
                    for (auto key = steps()[i].keys.rbegin(); key != steps()[i].keys.rend(); ++key)
                        ShowProgram::pushKey(*key, false);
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
};

ShowProgram* EffectBenchRun::program = nullptr;
ShowRun* EffectBenchRun::run = nullptr;

TEST_F(EffectBenchRun, RunsThroughEveryKeyWithoutAFatalReportOrAMissingFile)
{
    EXPECT_EQ(run->result, 0);
    EXPECT_FALSE(run->fatal) << run->log;
    EXPECT_EQ(run->frames, firstHeldFrame(steps().size()) + 2);
    EXPECT_EQ(run->log.find("not found"), std::string::npos) << run->log;
    EXPECT_EQ(run->log.find("not in container too"), std::string::npos) << run->log;
    EXPECT_EQ(run->log.find("function not implemented"), std::string::npos) << run->log;
    // The loading screen went up and came down.
    EXPECT_NE(run->log.find("FileCount:"), std::string::npos) << run->log;
}

// Each file the bench reads exists under exactly the name the program gave it: the path
// layer's case-insensitive fall-back would hide a wrong name on a case-sensitive disk.
TEST_F(EffectBenchRun, EveryFileReadExistsUnderItsExactName)
{
    ASSERT_FALSE(run->filesRead.empty());
    for (const std::string& name : run->filesRead) {
        std::filesystem::path path(name);
        if (path.is_relative()) path = program->getFolder() / path;
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << name;
    }
}

TEST_F(EffectBenchRun, EveryKeyShowsItsEffectWhileHeld)
{
    Ref<Image> idle = program->frame(2, "bench-idle");
    ASSERT_FALSE(idle->isEmpty());
    for (size_t i = 0; i < steps().size(); ++i) {
        const Step& step = steps()[i];
        SCOPED_TRACE(step.name);
        std::string picture = std::string("bench-") + step.name;
        for (char& c : picture)
            if (c == ' ') c = '-';
        Ref<Image> held = program->frame(probedFrame(i), picture);
        ASSERT_EQ(held->width, idle->width);
        EXPECT_GE(changedShare(*held, *idle, 40, 0, textBottom, 1, 1), step.minimumChange);
        // After the release the picture is the idle one again.
        Ref<Image> after = program->frame(probedFrame(i) + 1);
        EXPECT_LT(changedShare(*after, *idle, 40, 0, textBottom, 1, 1), 0.01);
    }
}

} // namespace
