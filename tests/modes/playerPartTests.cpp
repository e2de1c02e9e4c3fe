#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/Matrix.h"
#include "effects/Effect1.h"
#include "effects/Effect10.h"
#include "effects/Effect11.h"
#include "effects/Effect12.h"
#include "effects/Effect15.h"
#include "effects/Effect16.h"
#include "effects/Effect18.h"
#include "effects/Effect20.h"
#include "effects/Effect21.h"
#include "effects/Effect23.h"
#include "effects/Effect24.h"
#include "effects/Effect25.h"
#include "effects/Effect26.h"
#include "effects/Effect27.h"
#include "effects/Effect28.h"
#include "effects/Effect29.h"
#include "effects/Effect3.h"
#include "effects/Effect30.h"
#include "effects/Effect31.h"
#include "effects/Effect33.h"
#include "effects/Effect35.h"
#include "effects/Effect36.h"
#include "effects/Effect38.h"
#include "effects/Effect4.h"
#include "effects/Effect41.h"
#include "effects/Effect42.h"
#include "effects/Effect5.h"
#include "effects/Effect9.h"
#include "modes/player/DisplayMatrix.h"
#include "modes/player/ImageEntry.h"
#include "modes/player/PlayerEffects.h"
#include "modes/player/SceneEntry.h"
#include "playerTestSupport.h"
#include "render/RM_Texture.h"
#include "render/Texture.h"

namespace {

class PlayerLoading : public PlayerTest {};

// Slots in order of first appearance, empty slots between them, translations for pictures.
TEST_F(PlayerLoading, slotsTranslationsAndTheirOrder)
{
    CaptureLog log;
    useScript("0 0 loadScene(5, &showobject) 0 0 loadScene(2, &showcams)\n"
              "0 0 deutsch(&slide2, &titlecard_de)\n"
              "0 0 loadImages(1, &slide1, &slide2, &titlecard)\n");
    ASSERT_EQ(player->scenes.getCount(), 6);
    for (int empty : {0, 1, 3, 4}) EXPECT_FALSE(player->scenes[empty]) << empty;
    ASSERT_EQ(player->usedScenes.getCount(), 2);
    EXPECT_EQ(player->usedScenes[0], 5);
    EXPECT_EQ(player->usedScenes[1], 2);
    EXPECT_NE(player->getSceneOfSlot(5), nullptr);
    ImageEntry* entry = player->getImageEntry(1);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->textures.getCount(), 3);
    EXPECT_EQ(entry->textures[1].get(), rmTexture.getTexture("titlecard_de").get());
    EXPECT_EQ(entry->textures[2].get(), rmTexture.getTexture("titlecard").get());
    EXPECT_FALSE(log.quit()) << log.joined();

    // A reload without slot 1 keeps its pictures but rebuilds the scenes.
    useScript("0 0 loadScene(0, &showcams)\n");
    EXPECT_EQ(player->getImageEntry(1), entry);
    EXPECT_EQ(player->scenes.getCount(), 1);
    EXPECT_EQ(player->usedImages.getCount(), 0);
}

// Slots out of range are refused with one report naming the command; the rest loads.
TEST_F(PlayerLoading, slotsOutOfRangeAreRefused)
{
    CaptureLog log;
    useScript("0 0 loadScene(100000000, &showcams) 0 0 loadImages(-3, &slide1) 0 0 loadScene(1e30, &showcams)\n"
              "0 0 loadScene(1, &showcams)\n");
    EXPECT_EQ(player->scenes.getCount(), 2);
    EXPECT_EQ(player->usedScenes.getCount(), 1);
    EXPECT_EQ(log.count("PlayerPart::loadScene - slot out of range:100000000"), 1) << log.joined();
    EXPECT_EQ(log.count("PlayerPart::loadImages - slot out of range:-2"), 1) << log.joined();
    EXPECT_TRUE(log.quit());
}

// A scene that fails to load leaves an empty entry that every walk skips.
TEST_F(PlayerLoading, aMissingSceneLeavesAnEmptyEntry)
{
    CaptureLog log;
    useScript("0 0 loadScene(0, &nosuchscene)\n0 10 displayScene(0)\n0 10 setMatrixFromScene(1, 0, &Pivot)\n"
              "0 10 setDisplayMatrix(0, 1)\n");
    ASSERT_EQ(player->scenes.getCount(), 1);
    ASSERT_TRUE(player->scenes[0]);
    EXPECT_FALSE(player->scenes[0]->scene);
    runTo(1);
    EXPECT_TRUE(player->scenes[0]->displayed);
    for (int pass : {1, 2, 4, 8, 16, 32}) player->render(nullptr, pass);
    EXPECT_TRUE(log.contains("Object not found")) << log.joined();
    EXPECT_EQ(log.count("DisplayMatrix::getMatrix - no scene in slot:0"), 1) << log.joined();
}

class PlayerDisplayMatrices : public PlayerTest {};

TEST_F(PlayerDisplayMatrices, parentsChainsAndLoops)
{
    CaptureLog log;
    useScript("");
    DisplayMatrix& a = *player->getDisplayMatrix(0);
    DisplayMatrix& b = *player->getDisplayMatrix(1);
    a.kind = 0;
    a.matrix.setIdentity();
    a.matrix.setRotationZ(1.0f);
    a.parent = -1;
    b.kind = 0;
    b.matrix.setIdentity();
    b.matrix.setTranslation(10, 20, 30);
    b.parent = -1;
    a.parent = 1;
    // The parent's translation follows the own transform.
    Matrix expected;
    expected.setRotationZ(1.0f);
    expected.setTranslation(10, 20, 30);
    EXPECT_TRUE(a.getMatrix().equals(expected));

    // A loop is reported once and gives the zero matrix.
    b.parent = 0;
    EXPECT_TRUE(a.getMatrix().equals(DisplayMatrix::zeroMatrix()));
    EXPECT_TRUE(a.getMatrix().equals(DisplayMatrix::zeroMatrix()));
    EXPECT_EQ(log.count("DisplayMatrix::getMatrix - the parent chain loops"), 1) << log.joined();
    a.parent = b.parent = -1;

    // Kind 1 and 2 of a slot without a scene give the zero matrix.
    player->getDisplayMatrix(2)->kind = 2;
    player->getDisplayMatrix(2)->scene = 7;
    EXPECT_TRUE(player->getDisplayMatrix(2)->getMatrix().equals(DisplayMatrix::zeroMatrix()));
    player->getDisplayMatrix(2)->kind = 0;
}

// Every number of the table switches its object(s) on while an enableEffect command runs and
// off at its end; 4 reaches all four Effect4, 20 the fog switch; any other number is fatal.
TEST_F(PlayerDisplayMatrices, effectNumbersThroughTheScript)
{
    PlayerEffects& e = *player->effects;
    const std::vector<std::pair<int, std::vector<Effect*>>> table = {
        {1, {e.effect1.get()}},   {3, {e.effect3.get()}},   {4, {e.effect4[0].get(), e.effect4[1].get(), e.effect4[2].get(), e.effect4[3].get()}},
        {5, {e.effect5.get()}},   {9, {e.effect9.get()}},   {10, {e.effect10.get()}}, {11, {e.effect11.get()}},
        {12, {e.effect12.get()}}, {15, {e.effect15.get()}}, {16, {e.effect16.get()}}, {18, {e.effect18.get()}},
        {20, {player->fogSwitch.get()}}, {21, {e.effect21.get()}}, {23, {e.effect23.get()}}, {24, {e.effect24.get()}},
        {25, {e.effect25.get()}}, {26, {e.effect26.get()}}, {27, {e.effect27.get()}}, {28, {e.effect28.get()}},
        {29, {e.effect29.get()}}, {30, {e.effect30.get()}}, {31, {e.effect31.get()}}, {33, {e.effect33.get()}},
        {35, {e.effect35.get()}}, {36, {e.effect36.get()}}, {38, {e.effect38.get()}}, {41, {e.effect41.get()}},
        {42, {e.effect42.get()}},
    };
    CaptureLog log;
    for (const auto& [number, objects] : table) {
        for (Effect* object : objects) object->setEnabled(true);
        useScript("1 1 enableEffect(" + std::to_string(number) + ")\n");
        runTo(0.5);
        // The start handlers ran at the script's start: off before the command.
        for (Effect* object : objects) EXPECT_FALSE(object->isEnabled()) << number;
        runTo(1.5);
        for (Effect* object : objects) EXPECT_TRUE(object->isEnabled()) << number;
        runTo(2.5);
        for (Effect* object : objects) EXPECT_FALSE(object->isEnabled()) << number;
    }
    EXPECT_FALSE(log.quit()) << log.joined();
    useScript("1 1 enableEffect(7)\n");
    runTo(1.5);
    EXPECT_TRUE(log.contains("Could not enable effect:7")) << log.joined();
}

// After the warm-up every effect of the list is off; the tunnel spike flight keeps its state.
TEST_F(PlayerDisplayMatrices, theWarmUpLeavesTheListSwitchedOff)
{
    PlayerEffects& e = *player->effects;
    // The suite's player went through preload at the start; a later test may have switched
    // effects, so run the warm-up's switching again.
    e.effect23->setEnabled(true);
    player->setAllEffectsEnabled(true);
    player->setAllEffectsEnabled(false);
    for (Effect* object : std::initializer_list<Effect*>{e.effect1.get(), e.effect4[3].get(), e.effect42.get(), player->fogSwitch.get()})
        EXPECT_FALSE(object->isEnabled());
    EXPECT_TRUE(e.effect23->isEnabled());
}

} // namespace
