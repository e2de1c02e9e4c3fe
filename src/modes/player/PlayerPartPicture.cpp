// The show's picture: each step gated by the pass value alone, so that filters, layers and
// effects that re-render the frame get what their pass asks for.

#include <cmath>
#include <cstdio>

#include "bases/frameStatistics.h"
#include "core/Matrix.h"
#include "core/Projection.h"
#include "effects/Effect13.h"
#include "effects/Effect20.h"
#include "liveshow/FadeGlowLayer.h"
#include "liveshow/OverlayLayer.h"
#include "liveshow/RemixFader.h"
#include "liveshow/ScreenFilter1.h"
#include "liveshow/ScreenFilter2.h"
#include "liveshow/ScreenFilter3.h"
#include "liveshow/ScreenFilter4.h"
#include "modes/player/DisplayMatrix.h"
#include "modes/player/ImageEntry.h"
#include "modes/player/PlayerEffects.h"
#include "modes/player/PlayerPart.h"
#include "modes/player/SceneEntry.h"
#include "render/Mesh.h"
#include "render/RenderStates.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"
#include "render/Texture.h"
#include "scene/MeshContainer.h"

namespace {

// Draws the show's picture for one pass from the state that the script's words have left behind.
// The order is fixed: pictures behind, time and lights of the scenes, the scenes, the effects and
// the glow, then in the normal pass the full-screen steps, the pictures in front, the colour
// multiplication and the texts. When a later step needs the picture as a texture, the normal pass
// first draws into a frame target and then returns to the original one. The helpers share the
// renderer's view, projection and render states, so each change must be undone or overwritten
// before the next step relies on it.
constexpr float degrees = 0.017453292f;

// One infinite or undefined number among the sixteen is enough to reject the matrix.
bool isFinite(const Matrix& m)
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            if (!std::isfinite(m.get(r, c))) return false;
    return true;
}

} // namespace

// Built from the current fields on each call. Scenes with their own angle start from a copy and
// replace only the field of view, so near, far and aspect stay common to them.
Projection PlayerPart::frameProjection() const
{
    Projection p;
    p.setAspectCorrection(true);
    p.setNearFar(nearZ, farZ);
    // Degrees become radians here: 60 becomes about 1.047.
    p.setFieldOfView(fov * degrees);
    return p;
}

// Changes the shared switch, so a caller that wants the fog again must have saved its state before
// and hand it to fogBack.
void PlayerPart::fogOff(Object* caller, int pass)
{
    fogSwitch->setEnabled(false);
    fogSwitch->render(caller, pass);
}

// Takes the saved state instead of simply switching on, so a frame without fog does not gain any.
void PlayerPart::fogBack(Object* caller, int pass, bool fogWasOn)
{
    fogSwitch->setEnabled(fogWasOn);
    fogSwitch->render(caller, pass);
}

void PlayerPart::drawImageEntry(ImageEntry& entry, Object* caller, int pass)
{
    // A picture number beyond the slot's textures is a script error: the entry is skipped.
    if (entry.imageNumber < 0 || entry.imageNumber >= entry.textures.getCount()) return;
    // One overlay serves all the pictures, so rectangle, alpha and texture must be set afresh for
    // each entry.
    overlay->setActive(true);
    overlay->setRect(entry.x, entry.y, entry.width, entry.height);
    overlay->setAlpha(entry.alpha);
    overlay->setTexture(Ref<BaseTexture>(entry.textures[entry.imageNumber].get()));
    overlay->render(caller, pass);
}

void PlayerPart::imageWalk(bool inFront, Object* caller, int pass)
{
    // The order of usedImages is the drawing order, so later pictures lie over earlier ones.
    for (int i = 0; i < usedImages.getCount(); i++) {
        ImageEntry* entry = getImageEntry(usedImages[i]);
        if (entry && entry->enabled && entry->inFront == inFront) drawImageEntry(*entry, caller, pass);
    }
}

// If the matrix is rejected, the view set before stays in use.
void PlayerPart::setViewChecked(const Matrix& camera)
{
    // A matrix from scene data or a collapsed display matrix must not bring NaN to the device.
    if (isFinite(camera)) renderer->setViewTransform(camera);
}

void PlayerPart::setSceneView(const SceneEntry& entry)
{
    // The scene's own camera comes first: with camera 3 and effectCamera 5 the view is taken from
    // matrix 3. If both are -1, the view remains that of whatever was drawn before.
    int index = entry.camera != -1 ? entry.camera : effectCamera;
    if (index == -1) return;
    if (DisplayMatrix* m = getDisplayMatrix(index)) setViewChecked(m->getMatrix());
}

void PlayerPart::render(Object* caller, int pass)
{
    // Read before any step touches the switch; this is the state that fogBack returns to
    // throughout the frame.
    const bool fogWasOn = fogSwitch->isEnabled();
    const bool normal = pass == passNormal;
    RenderTarget* frameTarget = targets[4].get();

    Ref<RenderTarget> kept;
    // These three steps use the finished frame as a texture, and a target cannot be read while it
    // is drawn into. Other passes keep the target their caller has set.
    const bool redirect = normal && ((glowOn && glowKind == 3) || objectBlender || overblend);
    if (redirect) {
        kept = renderer->getTarget();
        renderer->setTarget(frameTarget);
    }

    Projection projection = frameProjection();
    renderer->setProjection(projection);
    // With fog on, the background takes the fog's colour, so distant geometry fades into it and
    // does not stand out against black.
    renderer->clear(3, fogWasOn ? fogSwitch->getFogColor() : blackColor, 0, 1.0f);

    if (pass == passNormal || pass == passReflection || pass == passScreenFilter || pass == passGlow) {
        // The pictures behind must keep their own colours, so the fog is off while they are drawn
        // and back before the scenes.
        fogOff(caller, pass);
        imageWalk(false, caller, pass);
        fogBack(caller, pass, fogWasOn);
        renderer->clear(2, blackColor, 0, 1.0f);
    }

    // A pass of its own before the drawing: the lights of all animated scenes must be settled
    // before the first scene is drawn, so that they can light one another. Scenes that are not
    // animated keep their time and give no light.
    for (int i = 0; i < usedScenes.getCount(); i++) {
        SceneEntry* entry = getSceneEntry(usedScenes[i]);
        if (!entry || !entry->scene) continue;
        if (entry->animated) {
            entry->scene->setTime(entry->time);
            entry->scene->setLightsOn(true);
        } else {
            entry->scene->setLightsOn(false);
        }
    }
    renderer->updateLights();

    renderer->setDeferred(2);
    for (int i = 0; i < usedScenes.getCount(); i++) {
        SceneEntry* entry = getSceneEntry(usedScenes[i]);
        if (!entry || !entry->scene) continue;
        setSceneView(*entry);
        // Saved and put back for each scene, so that one scene's own angle does not carry over to
        // the next.
        Projection keptProjection = renderer->getProjection();
        if (entry->fov != 0) {
            Projection own = projection;
            own.setFieldOfView(entry->fov * degrees);
            renderer->setProjection(own);
        }
        if (entry->displayed) {
            if (entry->fogOff) fogOff(caller, pass);
            // Only this call depends on the displayed flag; the view above is set for hidden
            // scenes too.
            entry->scene->render(entry->placement);
            if (entry->fogOff) fogBack(caller, pass, fogWasOn);
        }
        renderer->setProjection(keptProjection);
    }
    renderer->setDeferred(1);
    // What the renderer has put off during the loop is drawn after the last scene and before the
    // effects.
    renderer->drawDeferred();

    if (effectObjectTransform != -1)
        if (DisplayMatrix* m = getDisplayMatrix(effectObjectTransform)) renderer->setObjectTransform(m->getMatrix(), 0);
    // The loop has left the view of its last scene behind, so the effects' camera is set again.
    if (effectCamera != -1)
        if (DisplayMatrix* m = getDisplayMatrix(effectCamera)) setViewChecked(m->getMatrix());
    effects->render(caller, pass, showTime);
    renderer->drawDeferred();

    // Comes before the target is switched back, so kinds 0 to 2 still work on the picture in the
    // frame target when there is a redirection.
    if (normal && glowOn) drawGlow(caller, pass);

    // From here on the frame target may be read as a texture, which the steps below rely on.
    if (redirect) renderer->setTarget(kept.get());

    if (normal) {
        if (glowOn && glowKind == 3) {
            screenFilter3->setFade(glowAmount);
            screenFilter3->render(caller, pass);
        }
        if (objectBlender) drawObjectBlender(caller, pass);
        // Both 0 and the off value -1 skip the layer, which is active only around its own drawing.
        if (sphereFade > 0) {
            fadeGlow->setActive(true);
            fadeGlow->setAmount(sphereFade);
            fadeGlow->render(caller, pass);
            fadeGlow->setActive(false);
        }
        // The fog stays off after this: a running enableFog switches it on again in the next
        // update.
        fogOff(caller, pass);
        imageWalk(true, caller, pass);
    }

    if (overblend) {
        // An active overblend is itself a reason to redirect, so in the normal pass this target
        // holds the scenes and effects of the present frame.
        fader->setSource(targets[4]);
        fader->setMode(overblendMode);
        fader->setFade(overblendAmount);
        fader->render(caller, pass);
    }

    // Must come before the texts, which would otherwise be tinted along with the picture.
    if (normal && colourQuadOn) drawColourMultiply();
    if (normal) drawTexts(caller, pass);
}

void PlayerPart::drawGlow(Object* caller, int pass)
{
    switch (glowKind) {
    case 0:
        screenFilter1->setIntensity(glowAmount);
        screenFilter1->render(caller, pass);
        break;
    case 1:
        screenFilter2->setIntensity(glowAmount);
        screenFilter2->render(caller, pass);
        break;
    case 2: {
        screenFilter4->setIntensity(glowAmount);
        // The filter's second target is also its scene target, T5; when the frame itself goes
        // into T5 the filter would sample the texture it draws into, so for this frame it
        // works in a scratch target of the same size.
        const bool intoFrameTarget =
            renderer->getDevice()->renderTarget() == targets[4]->getColorSurface();
        if (intoFrameTarget) screenFilter4->setTargets(targets[3], scratchTarget, scratchTarget);
        screenFilter4->render(caller, pass);
        // The filter keeps its targets from frame to frame, so the usual ones must be put back.
        if (intoFrameTarget) screenFilter4->setTargets(targets[3], targets[4], targets[4]);
        break;
    }
    default:
        // Kind 3 draws after the frame is back in its own target; other kinds draw nothing.
        break;
    }
}

// Needs the frame finished in T5 and the original target current again. It builds the visible
// picture anew from the pictures behind and one scene that wears the finished frame as its
// texture.
void PlayerPart::drawObjectBlender(Object* caller, int pass)
{
    renderer->clear(3, blackColor, 0, 1.0f);
    imageWalk(false, caller, pass);
    renderer->clear(2, blackColor, 0, 1.0f);
    SceneEntry* entry = getSceneEntry(objectBlenderScene);
    // Without the scene, what remains is the cleared target with the pictures behind.
    if (!entry || !entry->scene) return;
    setSceneView(*entry);
    Projection keptProjection = renderer->getProjection();
    if (entry->fov != 0) {
        Projection own = frameProjection();
        own.setFieldOfView(entry->fov * degrees);
        renderer->setProjection(own);
    }
    // The scene's meshes unlit, textured with the picture drawn so far.
    renderer->setTexture(0, targets[4].get());
    // Locks the texture after it has been set, so the meshes cannot replace it with their own
    // while the scene is drawn.
    renderer->setRenderStateEnabled(RSLock::textures, false);
    // The value must be written before the lock on the next line, since a locked state takes no
    // more changes.
    renderer->setRenderState(RS::lighting, 0);
    renderer->setRenderStateEnabled(RS::lighting, false);
    entry->scene->render(entry->placement);
    // Without releasing both locks, everything drawn later would keep this texture and stay unlit.
    renderer->setRenderStateEnabled(RS::lighting, true);
    renderer->setRenderStateEnabled(RSLock::textures, true);
    renderer->setProjection(keptProjection);
}

void PlayerPart::drawColourMultiply()
{
    Projection ortho;
    // With this projection and identity transforms, the quad covers the screen whatever camera the
    // scenes used.
    ortho.set(-1, -1, 1, 1, 1, 1000, true);
    ortho.setAspectCorrection(false);
    Matrix identity;
    renderer->setObjectTransform(identity, 0);
    renderer->setViewTransform(identity);
    renderer->setProjection(ortho);
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::lighting, 0);
    // With these factors the result is source times picture plus picture times source. A colour of
    // 0.5 gives a source of 0.25, and a picture value of 0.8 becomes 0.4; colour 1 leaves the
    // picture unchanged.
    renderer->setRenderState(RS::srcBlend, BlendFactor::destColor);
    renderer->setRenderState(RS::destBlend, BlendFactor::srcColor);
    renderer->setRenderState(RS::zWriteEnable, 0);
    // The quad must cover everything regardless of the depths the scenes have left.
    renderer->setRenderState(RS::zFunc, Compare::always);
    renderer->setRenderState(RS::cullMode, CullMode::none);
    renderer->setDeferred(0);
    renderer->setTexture(0, nullptr);
    // Source times destination twice, with the source half the colour: the picture times the
    // colour. The colour word holds no more than 0 to 1.
    screenFilter::setColor(*quad, Color(multiplyColor.r * 0.5f, multiplyColor.g * 0.5f, multiplyColor.b * 0.5f, 1));
    quad->updateMeshDisplay(false, true, false, true);
    quad->renderMeshDisplay();
    // These states return to fixed values, not to those found on entry. Transforms, projection and
    // blend factors stay as set here, so whatever draws next must bring its own.
    renderer->setRenderState(RS::lighting, 1);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
    renderer->setRenderState(RS::zFunc, Compare::lessEqual);
    renderer->setRenderState(RS::cullMode, CullMode::ccw);
}

String timeOverlayText(double showTime, float fps, int faces)
{
    // Bounded: the minutes may run to more than two digits.
    char text[96];
    // The factor is slightly more than a sixtieth, so exactly 60 seconds gives 1 and does not fall
    // just below it.
    int minutes = int(showTime * 0.016666668);
    int seconds = int(showTime) % 60;
    // Counts 25 frames to the second. A time of 75.5 gives 1887 frames in all, of which 12 are
    // left over, and the text begins with 01:15;12.
    int frames = int(showTime * 25) % 25;
    std::snprintf(text, sizeof text, "%.2d:%.2d;%.2d    %0.1f fps / %i Faces", minutes, seconds, frames, double(fps),
                  faces);
    return String(text);
}

void PlayerPart::drawTexts(Object* caller, int pass)
{
    // The printer collects lines until it is rendered, so those of the previous frame must go
    // first.
    textPrinter->clear();
    float y = 0;
    if (overlayOn) {
        String text = timeOverlayText(showTime, framesPerSecond, trianglesDrawn);
        // The black copy is printed first and 0.003125 further right and down, so it appears as a
        // shadow under the coloured text.
        textPrinter->print(0.0109375f, 0.0109375f, text, Color(0, 0, 0, 1), 0.038f);
        textPrinter->print(0.0078125f, 0.0078125f, text, Color(0.3f, 1, 0.3f, 1), 0.038f);
        // Three times the overlay's text height, so the script's lines begin below it; without the
        // overlay they begin at the top.
        y = 0.114f;
    }
    for (int i = 0; i < textLines.getCount(); i++) {
        textPrinter->print(0.003125f, y + 0.003125f, textLines[i], Color(0, 0, 0, 1), 0.05f);
        textPrinter->print(0, y, textLines[i], Color(1, 1, 1, 1), 0.05f);
        // Moves on by one text height: with the overlay on, the third line stands at 0.214.
        y += 0.05f;
    }
    textPrinter->render(caller, pass);
}
