// The time line's dispatch and the words for effects, fog, glow and filters.

#include <string>
#include <unordered_map>

#include "core/Color.h"
#include "core/Matrix.h"
#include "effects/Effect20.h"
#include "effects/Effect24.h"
#include "effects/Effect38.h"
#include "effects/Effect41.h"
#include "effects/Effect42.h"
#include "liveshow/ScreenFilter3.h"
#include "modes/player/AktionsSkript.h"
#include "modes/player/DisplayMatrix.h"
#include "modes/player/PlayerEffects.h"
#include "modes/player/PlayerPart.h"
#include "modes/player/PlayerPartWords.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"

namespace {

using Word = PlayerPart::WordHandler;

// Turns the words of a time line into calls of member functions and holds the first group of those
// functions. Starting, updating and ending a command each go through dispatch, which looks the
// word up in one shared table and passes the phase, a progress value t and the current time. The
// handlers write what they compute into the part's own fields, the fog switch, the third screen
// filter and the effects, where the drawing of the frame picks it up. Many of them switch
// something on in the update phase alone, so it lasts only as long as updates arrive.
const std::unordered_map<std::string, Word>& wordTable()
{
    // Built on the first call and then shared by dispatch and isCommandWord. A new word needs its
    // entry here besides its handler, or both treat it as unknown. The lookup respects upper and
    // lower case.
    static const std::unordered_map<std::string, Word> table = {
        {"enableEffect", &PlayerPart::enableEffectWord},
        {"setEffectTime", &PlayerPart::setEffectTimeWord},
        {"enableFog", &PlayerPart::enableFogWord},
        {"animateFogColor", &PlayerPart::animateFogColorWord},
        {"animateFogNearFar", &PlayerPart::animateFogNearFarWord},
        {"enableGlow", &PlayerPart::enableGlowWord},
        {"animateGlow", &PlayerPart::animateGlowWord},
        {"animateZoomRot", &PlayerPart::animateZoomRotWord},
        {"animateBias", &PlayerPart::animateBiasWord},
        {"clearOldScreen", &PlayerPart::clearOldScreenWord},
        {"animateSphereFadeIn", &PlayerPart::animateSphereFadeInWord},
        {"setMode2", &PlayerPart::setMode2Word},
        {"setLookAtPoint", &PlayerPart::setLookAtPointWord},
        {"animateMaxDistance", &PlayerPart::animateMaxDistanceWord},
        {"animateScale", &PlayerPart::animateScaleWord},
        {"setWaterColor", &PlayerPart::setWaterColorWord},
        {"displayScene", &PlayerPart::displaySceneWord},
        {"updateScene", &PlayerPart::updateSceneWord},
        {"setDisplayMatrix", &PlayerPart::setDisplayMatrixWord},
        {"setTimeScale", &PlayerPart::setTimeScaleWord},
        {"setStartTime", &PlayerPart::setStartTimeWord},
        {"setCamera", &PlayerPart::setCameraWord},
        {"disableFogForScene", &PlayerPart::disableFogForSceneWord},
        {"animateCameraFov", &PlayerPart::animateCameraFovWord},
        {"animateLightIntensity", &PlayerPart::animateLightIntensityWord},
        {"enableObjectBlender", &PlayerPart::enableObjectBlenderWord},
        {"reloadTexture", &PlayerPart::reloadTextureWord},
        {"setMatrixIdentity", &PlayerPart::setMatrixIdentityWord},
        {"setMatrixZero", &PlayerPart::setMatrixZeroWord},
        {"setMatrixFromScene", &PlayerPart::setMatrixFromSceneWord},
        {"setMatrixFromSceneCamera", &PlayerPart::setMatrixFromSceneCameraWord},
        {"disableMatrixElement", &PlayerPart::disableMatrixElementWord},
        {"setAddMatrix", &PlayerPart::setAddMatrixWord},
        {"setEffectCamera", &PlayerPart::setEffectCameraWord},
        {"setEffectObjectTransform", &PlayerPart::setEffectObjectTransformWord},
        {"setNearFar", &PlayerPart::setNearFarWord},
        {"animateFov", &PlayerPart::animateFovWord},
        {"ISetImageNr", &PlayerPart::iSetImageNrWord},
        {"ISetEnabled", &PlayerPart::iSetEnabledWord},
        {"ISetInFront", &PlayerPart::iSetInFrontWord},
        {"ISetCurTechnique", &PlayerPart::iSetCurTechniqueWord},
        {"IAnimateTransparency", &PlayerPart::iAnimateTransparencyWord},
        {"IAnimatePosition", &PlayerPart::iAnimatePositionWord},
        {"IAnimateSize", &PlayerPart::iAnimateSizeWord},
        {"drawText", &PlayerPart::drawTextWord},
        {"animateOverBlend", &PlayerPart::animateOverBlendWord},
        {"animateOverBlendColor", &PlayerPart::animateOverBlendColorWord},
        {"animateScreenMultiply", &PlayerPart::animateScreenMultiplyWord},
        {"end", &PlayerPart::endWord},
        {"faderTo", &PlayerPart::faderToWord},
        {"setKey", &PlayerPart::setKeyWord},
    };
    return table;
}

} // namespace

// Asks the same table that dispatch uses, so a word accepted here is certain to have a handler
// there.
bool PlayerPart::isCommandWord(const String& word) { return wordTable().count(word.getText()) != 0; }

// A word without an entry is passed over silently; whoever wants a message must ask isCommandWord
// first.
void PlayerPart::dispatch(const Aktion& command, Phase phase, float t, float now)
{
    auto found = wordTable().find(command.word.getText());
    if (found != wordTable().end()) (this->*(found->second))(command, phase, t, now);
}

// Passes t as 0 even if now is already past the command's start, so handlers without a phase test
// begin at their first value.
void PlayerPart::startCommand(const Aktion& command, float now) { dispatch(command, Phase::start, 0.0f, now); }

void PlayerPart::updateCommand(const Aktion& command, float now)
{
    // Spans under 0.001 count as having no length, which avoids a division by zero or nearly zero.
    // Otherwise start 10, duration 4 and now 11 give 0.25. Nothing is clamped here: a late now
    // gives a t above 1.
    float t = command.duration < 0.001f ? 0.0f : (now - command.start) / command.duration;
    dispatch(command, Phase::update, t, now);
}

// Passes exactly 1, whatever now says, so handlers reach their last value even if the last update
// came earlier; setEffectTimeWord compares with this exact value.
void PlayerPart::endCommand(const Aktion& command, float now) { dispatch(command, Phase::end, 1.0f, now); }

using namespace playerWords;

// Start and end both switch the effect off, so it is on only between the first update and the end.
void PlayerPart::enableEffectWord(const Aktion& c, Phase phase, float, float)
{
    setEffectEnabled(integer(c, 0), phase == Phase::update);
}

void PlayerPart::setEffectTimeWord(const Aktion& c, Phase, float t, float)
{
    // Acts only when t is exactly 1 and the command also began in this frame; an ordinary update
    // with a t below 1 leaves the effect's time alone.
    if (!startedThisFrame || t != 1.0f) return;
    setEffectTime(integer(c, 0), number(c, 1));
}

// Has to be repeated by each update, because the normal pass of render leaves the fog off when it
// is done.
void PlayerPart::enableFogWord(const Aktion&, Phase phase, float, float)
{
    fogSwitch->setEnabled(phase == Phase::update);
}

void PlayerPart::animateFogColorWord(const Aktion& c, Phase phase, float t, float)
{
    // Parameters 0 to 2 are the first colour and 3 to 5 the last. Start and end take the written
    // numbers directly; between them each channel is blended, so red from 0.2 to 0.6 stands at 0.3
    // for t 0.25.
    if (phase == Phase::start)
        fogSwitch->setFogColor(Color(number(c, 0), number(c, 1), number(c, 2), 1));
    else if (phase == Phase::end)
        fogSwitch->setFogColor(Color(number(c, 3), number(c, 4), number(c, 5), 1));
    else
        fogSwitch->setFogColor(Color(lerp(c, 0, 3, t), lerp(c, 1, 4, t), lerp(c, 2, 5, t), 1));
}

void PlayerPart::animateFogNearFarWord(const Aktion& c, Phase phase, float t, float)
{
    // The parameters lie in pairs here, unlike those of the fog colour: 0 to 1 is the way of the
    // near distance, 2 to 3 that of the far one.
    if (phase == Phase::start)
        fogSwitch->setFogRange(number(c, 0), number(c, 2));
    else if (phase == Phase::end)
        fogSwitch->setFogRange(number(c, 1), number(c, 3));
    else
        fogSwitch->setFogRange(lerp(c, 0, 1, t), lerp(c, 2, 3, t));
}

void PlayerPart::enableGlowWord(const Aktion& c, Phase phase, float, float)
{
    // The kind is left as it was, since drawing looks at it only while glowOn is set.
    if (phase != Phase::update) {
        glowOn = false;
        return;
    }
    glowKind = integer(c, 0);
    glowOn = true;
}

void PlayerPart::animateGlowWord(const Aktion& c, Phase phase, float t, float)
{
    // The amount stays at its last value after the end; it shows only while enableGlow keeps the
    // glow on.
    glowAmount = phase == Phase::start ? number(c, 0) : phase == Phase::end ? number(c, 1) : lerp(c, 0, 1, t);
}

void PlayerPart::animateZoomRotWord(const Aktion& c, Phase, float t, float)
{
    // No phase test is needed, as start brings t 0 and end t 1. Zoom runs from parameter 0 to 1,
    // the angle from 2 to 3, and both keep their last value afterwards.
    screenFilter3->setZoom(lerp(c, 0, 1, t));
    screenFilter3->setAngle(lerp(c, 2, 3, t));
}

void PlayerPart::animateBiasWord(const Aktion& c, Phase, float t, float) { screenFilter3->setBias(lerp(c, 0, 1, t)); }

void PlayerPart::clearOldScreenWord(const Aktion&, Phase, float t, float)
{
    // The second condition lets a command that is too short for a regular update still clear the
    // trail once.
    if (!inside(t) && !startedThisFrame) return;
    // T4 is the rotating feedback filter's trail.
    Ref<RenderTarget> kept = renderer->getTarget();
    // The targets are counted from zero, so T4 has index 3. It must be set before the clear, which
    // works on the current target, and the kept one must come back or the frame would go on in T4.
    renderer->setTarget(targets[3].get());
    renderer->clear(3, blackColor, 0, 1.0f);
    renderer->setTarget(kept.get());
}

void PlayerPart::animateSphereFadeInWord(const Aktion& c, Phase, float t, float)
{
    // The value -1 means off: render draws the fade layer only for values above 0.
    sphereFade = inside(t) ? lerp(c, 0, 1, t) : -1.0f;
}

void PlayerPart::setMode2Word(const Aktion&, Phase, float t, float) { effects->effect24->setPulse(inside(t)); }

void PlayerPart::setLookAtPointWord(const Aktion& c, Phase, float t, float)
{
    // Outside the command's span both centres keep the last point they were given.
    if (!inside(t)) return;
    DisplayMatrix* m = matrixParameter(c, 0);
    if (!m) return;
    // Only the translation of the matrix is used; its rotation and scale have no influence on the
    // centre.
    effects->effect41->centre = m->getMatrix().getTranslation();
    effects->effect42->centre = m->getMatrix().getTranslation();
}

void PlayerPart::animateMaxDistanceWord(const Aktion& c, Phase, float t, float)
{
    // Both effects get the same distance, so they fade alike whichever of them is enabled.
    effects->effect41->fadeDistance = lerp(c, 0, 1, t);
    effects->effect42->fadeDistance = lerp(c, 0, 1, t);
}

void PlayerPart::animateScaleWord(const Aktion& c, Phase, float t, float)
{
    effects->effect41->stretch = lerp(c, 0, 1, t);
    effects->effect42->stretch = lerp(c, 0, 1, t);
}

void PlayerPart::setWaterColorWord(const Aktion& c, Phase, float t, float)
{
    // Lets a command shorter than a frame set its colours too. Nothing resets them at the end, so
    // they hold until the next setWaterColor.
    if (!inside(t) && !startedThisFrame) return;
    for (int i = 0; i < 3; i++) {
        // Parameters 0 to 2 go to the tint and 3 to 5 to the offset: for i = 1 these are
        // parameters 1 and 4.
        effects->effect38->tint[i] = number(c, i);
        effects->effect38->offset[i] = number(c, 3 + i);
    }
}
