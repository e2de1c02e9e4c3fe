/*
 * Steps through a list of lyric lines by key and draws the current one, after the line before it
 * has left. init loads the scenes and picks the keys for the variant; render handles the keys in
 * any pass and draws in the normal one. One value, progress, drives the sequence: up to 1 the
 * previous line plays its exit, above 1 the current line shows. It advances only while the show
 * key is held. Variant 1 moves lines out by a transform and gives them a halo, while the other
 * path fades them by alpha test.
 */
#include "liveshow/LyricsLayer.h"

#include <algorithm>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Projection.h"
#include "core/String.h"
#include "liveshow/TextureLayer.h"
#include "render/RM_Texture.h"
#include "render/RenderStates.h"
#include "render/Renderer.h"
#include "render/Texture.h"
#include "scene/MeshContainer.h"
#include "scene/RM_Object.h"

// An empty name makes a blank entry, and the number is the way that line itself leaves when the
// next one comes. The blank at the end separates the last line from the first after the wrap.
const LyricEntry lyricEntries[lyricEntryCount] = {
    {"strophe01_zeile01", 0}, {"strophe01_zeile02", 0}, {"strophe01_zeile03", 0}, {"strophe01_zeile04", 0},
    {"strophe01_zeile05", 0}, {"strophe01_zeile06", 0}, {"strophe01_zeile07", 0}, {"strophe01_zeile08", 1},
    {"", 0},
    {"strophe02_zeile01", 1}, {"strophe02_zeile02", 0}, {"strophe02_zeile03", 0}, {"strophe02_zeile04", 0},
    {"strophe02_zeile05", 0}, {"strophe02_zeile06", 0}, {"strophe02_zeile07", 0}, {"strophe02_zeile08", 0},
    {"", 0},
    {"strophe03_zeile01", 0}, {"strophe03_zeile02", 0}, {"strophe03_zeile03", 0}, {"strophe03_zeile04", 1},
    {"strophe03_zeile05", 0}, {"strophe03_zeile06", 0}, {"strophe03_zeile07", 0}, {"strophe03_zeile08", 2},
    {"", 0},
};

namespace {

// The halo's copies behind the line: shifted a little and pushed back in depth.
const float haloOffsets[8][3] = {
    {0.0045f, 0.0045f, 20},  {-0.0045f, 0.0045f, 40}, {-0.0045f, -0.0045f, 60}, {0.0045f, -0.0045f, 80},
    {0.005f, 0, 100},        {-0.005f, 0, 120},       {0, -0.005f, 140},        {0, 0.005f, 160},
};

Matrix translation(float x, float y, float z)
{
    Matrix m;
    m.setTranslation(x, y, z);
    return m;
}

Matrix scaleXY(float s)
{
    Matrix m;
    m.m11 = m.m22 = s;
    return m;
}

// Truncates, so 0.5 gives 127, and limits the top because the fade-in value keeps growing past 1.
int alphaReference(float fraction) { return std::min(int(fraction * 255), 255); }

} // namespace

Matrix lyricExitTransform(int exitKind, float p)
{
    // Every kind starts from the resting position at p 0, so a line leaves without a jump. At p
    // 0.5 kind 0 has doubled the size, kind 1 has moved 1.6 to the left, kind 2 has grown to 3.5
    // times and kind 3 has moved 4.8.
    switch (exitKind) {
    case 0: return scaleXY(1 + 2 * p);
    case 1: return translation(-3.2f * p, 0, 0);
    case 2: return scaleXY(1 + 5 * p);
    case 3: return translation(-9.6f * p, 0, 0);
    default: return Matrix();
    }
}

float lyricProgressRate(int variant, bool exiting, int exitKind)
{
    // Progress per second: an exit normally takes 2 seconds, and kind 2 in variant 1 takes 10.
    return variant == 1 && exiting && exitKind == 2 ? 0.1f : 0.5f;
}

LyricsLayer::LyricsLayer(PartSTDFunctions* owner) : PartSTD(owner) {}

LyricsLayer::~LyricsLayer() = default;

void LyricsLayer::init(int newVariant)
{
    variant = newVariant;
    Array<LyricLine> loaded;
    auto add = [&](const char* name, int exitKind) {
        LyricLine& entry = *loaded.append();
        if (name[0]) {
            entry.line = rmObject.getObject(String(name));
            // A scene that cannot be found leaves the entry in the list with an empty line, so it
            // behaves like a blank and the positions of the others do not shift.
            if (!entry.line.isEmpty()) {
                entry.line->setLoop(false);
                entry.line->startTimeSensors(0);
                entry.line->setLightsOn(true);
            }
        }
        entry.used = 1;
        entry.exitKind = exitKind;
    };
    time = 0;
    referenceTime = 0;
    targetAmount = 0;
    currentAmount = 0;
    if (variant == 0) {
        nextKey = testNextKey;
        resetKey = testResetKey;
        showKey = testShowKey;
        add("lyrictest", 0);
    } else {
        nextKey = nextKeySlot;
        resetKey = resetKeySlot;
        showKey = showKeySlot;
        for (const LyricEntry& e : lyricEntries) add(e.name, e.exitKind);
    }
    // The list is built aside and assigned whole, replacing the lines of an earlier init.
    lines = loaded;
    position = 0;
    nextLatch = false;
    progress = 0;
    haloTexture = rmTexture.getTexture("vorlanx8black+vorlanx8Alpha");
}

void LyricsLayer::setTarget(float value)
{
    // Any value activates the layer, 0 included; switching off needs setActive.
    setActive(true);
    targetAmount = value;
}

void LyricsLayer::update(double seconds)
{
    if (active) time += seconds;
}

MeshContainer* LyricsLayer::sceneOf(int index) const
{
    // Null stands for a blank entry as well as an index out of range, so callers must test the
    // result.
    if (index < 0 || index >= lines.getCount()) return nullptr;
    return lines[index].line.get();
}

void LyricsLayer::render(Object*, int passFlags)
{
    currentAmount = overlayLayer::eased(currentAmount, targetAmount);
    if (!active) return;
    // Keys are read in every pass, so a press is noticed even in a call that draws nothing.
    handleKeys();
    if (passFlags == passNormal) draw();
}

void LyricsLayer::handleKeys()
{
    // One press moves one line: the latch holds until the key reads 0.
    if (nextLatch && getKey(nextKey) == 0) nextLatch = false;
    if (!nextLatch && getKey(nextKey) != 0 && lines.getCount() > 0) {
        position = (position + 1) % lines.getCount();
        nextLatch = true;
        // Moving the reference to now makes the next draw measure from the key press, so the exit
        // starts at progress 0.
        referenceTime = time;
        restartPending = true;
        progress = 0;
        if (MeshContainer* current = sceneOf(position)) current->startTimeSensors(time);
    }
    // This key has no latch; while held it keeps the list at its first entry and progress at 0.
    if (getKey(resetKey) != 0) {
        referenceTime = time;
        restartPending = true;
        progress = 0;
        position = 0;
    }
}

void LyricsLayer::drawLine(MeshContainer& line, const Matrix& x)
{
    Renderer* renderer = getRenderer();
    line.render(x);
    // The halo texture is bound before texture changes are locked. With the lock on, the line's
    // own materials cannot replace it, so the same scene is drawn eight more times in the halo's
    // texture. The lock must be lifted afterwards or later draws would keep that texture.
    renderer->setTexture(0, haloTexture.get());
    renderer->setRenderStateEnabled(RSLock::textures, false);
    for (const auto& offset : haloOffsets) line.render(translation(offset[0], offset[1], offset[2]) * x);
    renderer->setRenderStateEnabled(RSLock::textures, true);
}

void LyricsLayer::draw()
{
    Renderer* renderer = getRenderer();
    const int count = lines.getCount();
    if (!renderer || count == 0) return;

    const Matrix keptCamera = renderer->getViewTransform();
    Matrix identity;
    identity.setIdentity();
    renderer->setViewTransform(identity);
    renderer->disableLights();
    renderer->setRenderState(RS::lighting, 0);
    renderer->clear(2, Color(0, 0, 0, 1), 0, 1.0f);

    const Matrix t = translation(0, 0, 1);
    renderer->setObjectTransform(t, 0);
    const Projection keptProjection = renderer->getProjection();
    // A 1.28 by 0.96 window, a fixed 4:3 shape with aspect correction switched off.
    Projection lyrics(-0.64f, -0.48f, 0.64f, 0.48f, 1, 5500, true);
    lyrics.setAspectCorrection(false);
    renderer->setProjection(lyrics);
    renderer->setDeferred(1);

    renderer->setTextureState(0, TSS::addressU, TextureAddress::wrap);
    renderer->setTextureState(0, TSS::addressV, TextureAddress::wrap);
    renderer->setTextureState(0, TSS::addressW, TextureAddress::wrap);
    if (variant == 1) {
        renderer->setTextureState(0, TSS::magFilter, TextureFilter::point);
        renderer->setTextureState(0, TSS::minFilter, TextureFilter::none);
        renderer->setTextureState(0, TSS::mipFilter, TextureFilter::none);
        renderer->setRenderState(RS::alphaBlendEnable, 1);
        renderer->setRenderState(RS::srcBlend, BlendFactor::srcAlpha);
        renderer->setRenderState(RS::destBlend, BlendFactor::invSrcAlpha);
    }

    // Seconds since the last draw or key step. The reference moves on even while the show key is
    // up, so a pause does not make progress jump when the key is pressed again.
    const float dt = float(time - referenceTime);
    referenceTime = time;

    if (getKey(showKey) != 0) {
        MeshContainer* current = sceneOf(position);
        float step = dt * lyricProgressRate(variant, false, 0);
        // The exit branch sets restartPending, so the current line's animation restarts just once,
        // on the first draw after progress has passed 1.
        if (progress > 1 && restartPending) {
            restartPending = false;
            if (current) current->startTimeSensors(time);
            fadeIn = 0;
        }
        if (progress > 1) {
            // A blank line shows nothing; the keys and the timing go on as for any line.
            if (current) {
                if (variant == 1) {
                    current->setTime(time);
                    drawLine(*current, t);
                } else {
                    // Pixels pass while their alpha is at most the reference, which rises from 0
                    // to 255 in 2 seconds: low alpha appears first, and in the end everything
                    // passes.
                    renderer->setRenderState(RS::alphaTestEnable, 1);
                    renderer->setRenderState(RS::alphaFunc, Compare::lessEqual);
                    renderer->setRenderState(RS::alphaRef, alphaReference(fadeIn));
                    current->setTime(time);
                    current->render(t);
                }
            }
            fadeIn += dt * 0.5f;
        } else {
            // Adding count keeps the remainder from going negative: at position 0 the previous
            // entry is the last one.
            const int previousIndex = (position + count - 1) % count;
            MeshContainer* previous = sceneOf(previousIndex);
            if (!previous) {
                // Nothing has to leave, so the exit is skipped. The current line needs progress
                // above 1, which the step added below brings on as soon as dt is positive.
                progress = 1;
            } else {
                const float p = progress;
                const int kind = lines[previousIndex].exitKind;
                // Replaces the default step, because the rate of an exit depends on the leaving
                // line's kind.
                step = dt * lyricProgressRate(variant, true, kind);
                if (variant == 1) {
                    previous->setTime(time);
                    drawLine(*previous, lyricExitTransform(kind, p) * t);
                } else {
                    const int r = alphaReference(p);
                    renderer->setRenderState(RS::alphaTestEnable, 1);
                    if (kind == 0) {
                        renderer->setRenderState(RS::alphaFunc, Compare::lessEqual);
                        // Kind 0 removes high alpha first: at p 0.5 r is 127 and only alpha up to
                        // 128 passes. The other kinds remove low alpha first, passing only what
                        // lies above r.
                        renderer->setRenderState(RS::alphaRef, 255 - r);
                    } else {
                        renderer->setRenderState(RS::alphaFunc, Compare::greater);
                        renderer->setRenderState(RS::alphaRef, r);
                    }
                    previous->render(t);
                }
            }
            restartPending = true;
        }
        progress += step;
    } else if (MeshContainer* current = sceneOf(position)) {
        // With the show key up the line is restarted on every draw, so it is held at its beginning
        // until the key goes down.
        current->startTimeSensors(time);
    }

    // Queued geometry has to be drawn while the lyrics projection and blending are still set,
    // before the states are put back below.
    renderer->drawDeferred();
    renderer->setProjection(keptProjection);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::zFunc, Compare::lessEqual);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
    renderer->setTextureState(0, TSS::magFilter, TextureFilter::linear);
    renderer->setTextureState(0, TSS::minFilter, TextureFilter::linear);
    renderer->setTextureState(0, TSS::mipFilter, TextureFilter::linear);
    renderer->setViewTransform(keptCamera);
}
