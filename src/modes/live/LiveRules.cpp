/*
 * Turns held keys and controller values into the choice of part, layer amounts and end screen,
 * keeping the selection and three latches between calls. In a render call apply comes first, as
 * the other answers build on its state, and partDrawn follows the part. Only reset takes a latch
 * back.
 */
#include "modes/live/LiveRules.h"

#include "bases/PartSTDFunctions.h"

namespace {
// Controller 13 counts as raised above this: the amount from which the pixel-fade layer draws.
constexpr float faderThreshold = 1.0000000116860974e-07f;
} // namespace

void LiveRules::reset(bool wait)
{
    currentPart = 0;
    waitForFader = wait;
    endScreenArmed = false;
    endScreenShown = false;
    faderTouched = false;
}

int LiveRules::choosePart(PartSTDFunctions& input, int current)
{
    // The loop runs on after a match: with slots 4 and 1 held, part 2 is chosen first and then
    // replaced by part 7.
    for (int part = 0; part < partCount; ++part)
        if (input.getKey(partSlots[part]) != 0) current = part;
    return current;
}

void LiveRules::apply(PartSTDFunctions& input)
{
    currentPart = choosePart(input, currentPart);
    // Arming happens later in the call, in partDrawn. Holding slot 5 draws part 3 and arms; the
    // first call after the release shows the end screen.
    if (input.getKey(endScreenSlot) == 0 && endScreenArmed) endScreenShown = true;
    if (input.getController(faderController) > faderThreshold) faderTouched = true;
}

float LiveRules::amount(Layer layer, PartSTDFunctions& input) const
{
    switch (layer) {
    // Runs backwards: controller 0 gives 2.0, 0.25 gives 1.5 and 1 gives 0.
    case fotoLayer: return 2.0f - 2.0f * input.getController(10);
    case effectLayer: return input.getController(11);
    case textureLayer: return input.getController(12);
    case fadeGlowLayer: return input.getController(13);
    case alphaMapLayer: return input.getController(14);
    case gridMeshLayer: return input.getController(15);
    case lyricsLayer0:
    case lyricsLayer1: return input.getController(16);
    case logoLayer: return 2.0f * input.getController(17);
    case endScreenLayer: return endScreenShown ? 2.0f : 0.0f;
    default: return 0.0f;
    }
}

void LiveRules::partDrawn()
{
    if (currentPart == endScreenPart) endScreenArmed = true;
}

bool LiveRules::fadeReplacesPart(bool fadeGlowActive, int passFlags) { return fadeGlowActive && passFlags == 1; }

bool LiveRules::showsGreetings(PartSTDFunctions& input, int passFlags)
{
    return passFlags == 1 && input.getKey(greetingsSlot) != 0;
}
