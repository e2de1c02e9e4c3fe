#pragma once

#include <memory>
#include <set>
#include <string>

#include "bases/MainPart.h"
#include "core/Array.h"
#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/String.h"
#include "modes/player/ScriptTimeLine.h"

class AktionsSkript;
class DisplayMatrix;
class Effect13;
class Effect20;
class FadeGlowLayer;
class ImageEntry;
class Mesh;
class MeshContainer;
class OverlayLayer;
class PlayerEffects;
class Projection;
class RemixFader;
class RenderTarget;
class Renderer;
class SceneEntry;
class ScreenFilter1;
class ScreenFilter2;
class ScreenFilter3;
class ScreenFilter4;
class TextTranslation;

// The released show (mode 8): plays the action script against the show clock, in step with
// the soundtrack. It owns the script, the scenes and pictures the script loads, ten display
// matrices, every effect the script can switch on, four screen filters, the overlay and fade
// layers, the fader, its render targets, a text printer and the quad of the colour
// multiplication. Revision 1 plays the script forward; revision 2 rebuilds the state from the
// script at every frame and takes the authoring keys; any other value runs no command.
//
// Script errors (a slot, index or key out of range, a slot that holds nothing) are reported
// once each, fatally; the command then does nothing.
class PlayerPart : public MainPart, public ScriptTimeLineHandler {
public:
    // Slots of loadScene and loadImages run from 0 to this value less one.
    static constexpr int slotLimit = 256;
    static constexpr int keyCount = 50;
    static constexpr int displayMatrixCount = 10;
    static constexpr int targetCount = 5;

    explicit PlayerPart(Renderer* renderer);
    ~PlayerPart() override;

    // MainPart
    void render(Object* caller, int passFlags) override;
    void update(double seconds) override;
    void screenShot() override {}
    void onKey(int key, int released) override;
    void setController(int, float) override {}
    void setLastKey(int) override {}
    void setKey(int, int) override {}
    void onMouseMove(float, float) override {}
    void onLeftButton(int) override {}
    void onMiddleButton(int) override {}
    void onRightButton(int) override {}
    void setGlow(bool on) override { glowOption = on; }
    void init() override;
    void preload() override;

    // PartSTDFunctions
    int getLastKey() override { return lastKey; }
    int getKey(int index) override;
    float getController(int index) override;
    float getFloatValue() override { return floatValue; }
    Renderer* getRenderer() override { return renderer; }

    // The load-time words: scenes, pictures and translations; the render settings back to
    // their start values. Image slots the script no longer names keep their entries.
    void loadResources();
    // What F5 (with the resources) and F6 (without) do: controllers 0 to 19 and the keys to 0,
    // every start handler (the last command first), the script read again.
    void reloadScript(bool withResources);
    // Revision 1: every command's start handler, the last first, and play from the start.
    void restartTimeLine();

    // The time line's dispatchers: the word's handler with t 0, the fraction of the span, or 1.
    void startCommand(const Aktion& command, float now) override;
    void updateCommand(const Aktion& command, float now) override;
    void endCommand(const Aktion& command, float now) override;
    void setStartedThisFrame(bool started) override { startedThisFrame = started; }
    // Whether a dispatcher knows the word.
    static bool isCommandWord(const String& word);

    // The effect set by number (see PlayerEffects).
    void setEffectEnabled(int number, bool on);
    void setAllEffectsEnabled(bool on);
    void setEffectTime(int number, double seconds);

    // The scene of a slot, or null when the slot holds none.
    MeshContainer* getSceneOfSlot(int slot) const;
    // Display matrix 0 to 9, or null.
    DisplayMatrix* getDisplayMatrix(int index) const;
    SceneEntry* getSceneEntry(int slot) const;
    ImageEntry* getImageEntry(int slot) const;

    // The state the command words write and the picture reads.
    bool startedThisFrame = false;
    int keys[keyCount] = {};
    int lastKey = 0;
    bool glowOption = false;
    bool pageUpHeld = false, pageDownHeld = false, homeHeld = false, paused = false;
    float step = 1.0f;
    bool overlayOn = false;

    Ref<ScreenFilter1> screenFilter1;
    Ref<ScreenFilter2> screenFilter2;
    Ref<ScreenFilter4> screenFilter4;
    Ref<ScreenFilter3> screenFilter3;
    Ref<AktionsSkript> script;
    Ref<Effect13> textPrinter;
    Array<Ref<SceneEntry>> scenes;
    Array<Ref<ImageEntry>> images;
    Array<Ref<DisplayMatrix>> displayMatrices;
    Array<Ref<TextTranslation>> translations;
    Array<int> usedScenes;
    Array<int> usedImages;
    double showTime = 0;
    float floatValue = 0;
    Ref<Effect20> fogSwitch;
    std::unique_ptr<PlayerEffects> effects;
    Ref<OverlayLayer> overlay;
    Ref<FadeGlowLayer> fadeGlow;
    // T1 to T5: 128, 128, 128, 512 and 512 pixels square.
    Ref<RenderTarget> targets[targetCount];

    int effectCamera = -1;
    int effectObjectTransform = -1;
    bool glowOn = false;
    float nearZ = 0.25f;
    float farZ = 5500.0f;
    float fov = 45.0f;
    float glowAmount = 0.2f;
    int glowKind = 0;
    float sphereFade = 0;

    ScriptTimeLine timeLine;
    int revision = 0;
    bool musicVolumeOn = true;
    bool objectBlender = false;
    int objectBlenderScene = -1;
    bool overblend = false;
    int overblendMode = -1;
    float overblendAmount = 0;
    Ref<RemixFader> fader;
    Array<String> textLines;
    Color multiplyColor{0, 0, 0, 1};
    Color overblendColor{0, 0, 0, 1};
    bool colourQuadOn = false;
    Ref<Mesh> quad;

    // The radial blur's own texture for frames in which its targets would be the picture it
    // draws into.
    Ref<RenderTarget> scratchTarget;

    // One word's handler, for the start (t 0), the updates and the end (t 1).
    enum class Phase { start, update, end };
    using WordHandler = void (PlayerPart::*)(const Aktion& command, Phase phase, float t, float now);

private:
    void dispatch(const Aktion& command, Phase phase, float t, float now);
    void loadSceneCommand(const Aktion& command);
    void loadImagesCommand(const Aktion& command);
    void resetRenderSettings();
    void buildQuad();

    // Parameters that index something, checked; null (after one report) when out of range.
    SceneEntry* sceneParameter(const Aktion& command, int index);
    MeshContainer* sceneObjectParameter(const Aktion& command, int index);
    ImageEntry* imageParameter(const Aktion& command, int index);
    DisplayMatrix* matrixParameter(const Aktion& command, int index);
    // A fatal report, once for each distinct message.
    void reportScriptError(const Aktion& command, const char* what, int value);

    // The picture.
    Projection frameProjection() const;
    void fogOff(Object* caller, int pass);
    void fogBack(Object* caller, int pass, bool fogWasOn);
    void drawImageEntry(ImageEntry& entry, Object* caller, int pass);
    void imageWalk(bool inFront, Object* caller, int pass);
    // The entry's camera, else the effect camera; the view stays when neither is set.
    void setSceneView(const SceneEntry& entry);
    void setViewChecked(const Matrix& camera);
    void drawGlow(Object* caller, int pass);
    void drawObjectBlender(Object* caller, int pass);
    void drawColourMultiply();
    void drawTexts(Object* caller, int pass);
    // The music at the show time, an absolute position.
    void putMusicAtShowTime();

public:
    // The word handlers.
    void enableEffectWord(const Aktion& c, Phase phase, float t, float now);
    void setEffectTimeWord(const Aktion& c, Phase phase, float t, float now);
    void enableFogWord(const Aktion& c, Phase phase, float t, float now);
    void animateFogColorWord(const Aktion& c, Phase phase, float t, float now);
    void animateFogNearFarWord(const Aktion& c, Phase phase, float t, float now);
    void enableGlowWord(const Aktion& c, Phase phase, float t, float now);
    void animateGlowWord(const Aktion& c, Phase phase, float t, float now);
    void animateZoomRotWord(const Aktion& c, Phase phase, float t, float now);
    void animateBiasWord(const Aktion& c, Phase phase, float t, float now);
    void clearOldScreenWord(const Aktion& c, Phase phase, float t, float now);
    void animateSphereFadeInWord(const Aktion& c, Phase phase, float t, float now);
    void setMode2Word(const Aktion& c, Phase phase, float t, float now);
    void setLookAtPointWord(const Aktion& c, Phase phase, float t, float now);
    void animateMaxDistanceWord(const Aktion& c, Phase phase, float t, float now);
    void animateScaleWord(const Aktion& c, Phase phase, float t, float now);
    void setWaterColorWord(const Aktion& c, Phase phase, float t, float now);

    void displaySceneWord(const Aktion& c, Phase phase, float t, float now);
    void updateSceneWord(const Aktion& c, Phase phase, float t, float now);
    void setDisplayMatrixWord(const Aktion& c, Phase phase, float t, float now);
    void setTimeScaleWord(const Aktion& c, Phase phase, float t, float now);
    void setStartTimeWord(const Aktion& c, Phase phase, float t, float now);
    void setCameraWord(const Aktion& c, Phase phase, float t, float now);
    void disableFogForSceneWord(const Aktion& c, Phase phase, float t, float now);
    void animateCameraFovWord(const Aktion& c, Phase phase, float t, float now);
    void animateLightIntensityWord(const Aktion& c, Phase phase, float t, float now);
    void enableObjectBlenderWord(const Aktion& c, Phase phase, float t, float now);
    void reloadTextureWord(const Aktion& c, Phase phase, float t, float now);
    void setMatrixIdentityWord(const Aktion& c, Phase phase, float t, float now);
    void setMatrixZeroWord(const Aktion& c, Phase phase, float t, float now);
    void setMatrixFromSceneWord(const Aktion& c, Phase phase, float t, float now);
    void setMatrixFromSceneCameraWord(const Aktion& c, Phase phase, float t, float now);
    void disableMatrixElementWord(const Aktion& c, Phase phase, float t, float now);
    void setAddMatrixWord(const Aktion& c, Phase phase, float t, float now);
    void setEffectCameraWord(const Aktion& c, Phase phase, float t, float now);
    void setEffectObjectTransformWord(const Aktion& c, Phase phase, float t, float now);
    void setNearFarWord(const Aktion& c, Phase phase, float t, float now);
    void animateFovWord(const Aktion& c, Phase phase, float t, float now);

    void iSetImageNrWord(const Aktion& c, Phase phase, float t, float now);
    void iSetEnabledWord(const Aktion& c, Phase phase, float t, float now);
    void iSetInFrontWord(const Aktion& c, Phase phase, float t, float now);
    void iSetCurTechniqueWord(const Aktion& c, Phase phase, float t, float now);
    void iAnimateTransparencyWord(const Aktion& c, Phase phase, float t, float now);
    void iAnimatePositionWord(const Aktion& c, Phase phase, float t, float now);
    void iAnimateSizeWord(const Aktion& c, Phase phase, float t, float now);
    void drawTextWord(const Aktion& c, Phase phase, float t, float now);
    void animateOverBlendWord(const Aktion& c, Phase phase, float t, float now);
    void animateOverBlendColorWord(const Aktion& c, Phase phase, float t, float now);
    void animateScreenMultiplyWord(const Aktion& c, Phase phase, float t, float now);
    void endWord(const Aktion& c, Phase phase, float t, float now);
    void faderToWord(const Aktion& c, Phase phase, float t, float now);
    void setKeyWord(const Aktion& c, Phase phase, float t, float now);

private:
    Renderer* renderer;
    std::set<std::string> reportedErrors;
};

// The lines of a drawText string: byte 167 ends a line, "_" is a blank; k separators give
// k + 1 lines.
void splitTextLines(const String& text, Array<String>& lines);

// The time overlay: minutes, seconds and frames (25 a second) of the show time, the frame rate
// and the drawn triangles.
String timeOverlayText(double showTime, float fps, int faces);
