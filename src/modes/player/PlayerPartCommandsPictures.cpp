// The words for pictures, texts, the fader, the colour multiplication, controllers, keys and
// the end.

#include "bases/MainPart.h"
#include "bases/appGlobals.h"
#include "modes/player/AktionsSkript.h"
#include "modes/player/ImageEntry.h"
#include "modes/player/PlayerPart.h"
#include "modes/player/PlayerPartWords.h"

using namespace playerWords;

// Applies the words for pictures, texts, blending, controllers and keys, and cuts a script text
// into lines. The handlers draw nothing: they store values in image entries and in fields of the
// part, which the frame's drawing reads later. Parameter 0 often names the image entry, and a
// lookup that yields none makes the word do nothing.
void splitTextLines(const String& text, Array<String>& lines)
{
    lines.clear();
    String line;
    for (int i = 0; i < text.getLength(); i++) {
        // A plain char may be signed, and then 167 would appear as a negative number and never
        // match.
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == 167) {
            lines.append(1)[0] = line;
            line = String();
        } else {
            line.append(byte == '_' ? ' ' : char(byte));
        }
    }
    // The last line has no separator behind it and is added here. A text "a_b", byte 167, "c"
    // gives "a b" and "c"; an empty text gives one empty line.
    lines.append(1)[0] = line;
}

void PlayerPart::iSetImageNrWord(const Aktion& c, Phase phase, float, float)
{
    // The number is set by updates and the end and stays afterwards. Its range is checked only
    // when the entry is drawn.
    if (phase == Phase::start) return;
    if (ImageEntry* entry = imageParameter(c, 0)) entry->imageNumber = integer(c, 1);
}

void PlayerPart::iSetEnabledWord(const Aktion& c, Phase phase, float, float)
{
    if (ImageEntry* entry = imageParameter(c, 0)) entry->enabled = phase == Phase::update;
}

void PlayerPart::iSetInFrontWord(const Aktion& c, Phase phase, float, float)
{
    // Moves the entry in front of the scenes for the span of the command; before and after it
    // belongs to the pictures behind them.
    if (ImageEntry* entry = imageParameter(c, 0)) entry->inFront = phase == Phase::update;
}

void PlayerPart::iSetCurTechniqueWord(const Aktion& c, Phase, float, float)
{
    if (ImageEntry* entry = imageParameter(c, 0)) entry->technique = integer(c, 1);
}

void PlayerPart::iAnimateTransparencyWord(const Aktion& c, Phase, float t, float)
{
    if (ImageEntry* entry = imageParameter(c, 0)) entry->alpha = lerp(c, 1, 2, t);
}

void PlayerPart::iAnimatePositionWord(const Aktion& c, Phase, float t, float)
{
    ImageEntry* entry = imageParameter(c, 0);
    if (!entry) return;
    // The parameters are two points, x and y of the first and then of the last, so x pairs 1 with
    // 3 and y pairs 2 with 4.
    entry->x = lerp(c, 1, 3, t);
    entry->y = lerp(c, 2, 4, t);
}

void PlayerPart::iAnimateSizeWord(const Aktion& c, Phase, float t, float)
{
    ImageEntry* entry = imageParameter(c, 0);
    if (!entry) return;
    entry->width = lerp(c, 1, 3, t);
    entry->height = lerp(c, 2, 4, t);
}

void PlayerPart::drawTextWord(const Aktion& c, Phase, float t, float)
{
    // Emptied on every call, so the lines never pile up from frame to frame and vanish when the
    // command ends.
    textLines.clear();
    if (inside(t)) splitTextLines(text(c, 0), textLines);
}

void PlayerPart::animateOverBlendWord(const Aktion& c, Phase, float t, float)
{
    // Only the switch is cleared; mode and amount are not read for drawing while it is off.
    if (!inside(t)) {
        overblend = false;
        return;
    }
    overblend = true;
    overblendMode = integer(c, 0);
    overblendAmount = lerp(c, 1, 2, t);
}

void PlayerPart::animateOverBlendColorWord(const Aktion& c, Phase, float t, float)
{
    overblendColor.setR(lerp(c, 0, 3, t));
    overblendColor.setG(lerp(c, 1, 4, t));
    overblendColor.setB(lerp(c, 2, 5, t));
}

void PlayerPart::animateScreenMultiplyWord(const Aktion& c, Phase, float t, float)
{
    // A command that began in this frame still shows its colour for this one frame, even if its
    // span is already over.
    if (!inside(t) && !startedThisFrame) {
        colourQuadOn = false;
        return;
    }
    multiplyColor.setR(lerp(c, 0, 3, t));
    multiplyColor.setG(lerp(c, 1, 4, t));
    multiplyColor.setB(lerp(c, 2, 5, t));
    colourQuadOn = true;
}

void PlayerPart::endWord(const Aktion&, Phase, float t, float)
{
    // Reached through the end phase, which passes 1, or through an update that comes late.
    if (t >= 1.0f) quitRequested = true;
}

void PlayerPart::faderToWord(const Aktion& c, Phase phase, float t, float)
{
    // The checked writer: an index below 0 or beyond its limit only logs.
    float value = phase == Phase::start ? number(c, 1) : phase == Phase::end ? number(c, 2) : lerp(c, 1, 2, t);
    controllerParameters.set(integer(c, 0), value);
}

void PlayerPart::setKeyWord(const Aktion& c, Phase phase, float, float)
{
    int index = integer(c, 0);
    // Unlike the controller write above, the array has no check of its own here, so the index must
    // be tested before the write. The script error names the command and the index.
    if (index < 0 || index >= keyCount) {
        reportScriptError(c, "key out of range:", index);
        return;
    }
    // The key counts as held only while updates arrive; start and end both release it.
    keys[index] = phase == Phase::update ? 1 : 0;
}
