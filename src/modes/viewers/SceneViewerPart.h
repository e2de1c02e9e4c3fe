#pragma once

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector3.h"
#include "modes/viewers/MeshColorFade.h"
#include "modes/viewers/ViewerControls.h"

class AmbientRenderLight;
class DirectionalRenderLight;
class Effect13;
class Effect20;
class Mesh;
class MeshContainer;
class MeshDisplayMaterial;
class MeshFont;
class OneMesh;
class FeedbackLayer;
class ScreenFilter1;
class SkyBox;
class TextObjects;
class TimingScriptFile;

// The scene viewer: one scene (the configuration's loadedObject) played under the timing
// script "script", with the text groups of "texte" drawn in 3D letters in place of the scene
// meshes of the same names. The script sets the camera and the scene clock, fades the text
// light, the fog colour, the fog distance and single meshes, and ends the program. Mesh names
// carry tags: "billboard" meshes face the camera, "alpha" meshes are blended, "rotes" meshes
// are drawn after the black cinema bars; the others flash now and then as a bright wireframe.
// A restarts the script, B marks the time, C jumps back to the mark, T shows the frame
// statistics.
class SceneViewerPart : public ViewerControls {
public:
    // The characters the 3D text can show, in the order the letter roll runs through them.
    static constexpr const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ()!?.,0123456789 +-";
    static constexpr int alphabetLength = 45;

    // A fade from one value to another, started at a time of the viewer's clock.
    template <class T>
    struct Fade {
        T from{};
        T to{};
        float start = 0;
        float duration = 0;
        // The value at time t; once the fade has run out (or has no duration), from becomes to.
        T valueAt(float t);
        // Starts a fade from the old target to the new one; a duration below 1e-7 jumps.
        void startTo(const T& target, float now, float length);
    };

    explicit SceneViewerPart(Renderer* renderer);
    ~SceneViewerPart() override;

    void init() override;
    void preload() override;
    void update(double seconds) override;
    void render(Object* caller, int pass) override;
    void onKey(int key, int released) override;
    // This mode ignores the mouse.
    void onMouseMove(float, float) override {}
    void onLeftButton(int) override {}
    void onMiddleButton(int) override {}
    void onRightButton(int) override {}

    // Rewinds the script state and sets the viewer's clock to t; the mesh fades and the text
    // groups' current lines stay.
    void restart(double t);
    // Applies every script entry from the cursor on that is due at the viewer's time.
    void applyTimeStamps();
    // The text in 3D letters from the origin of world along its x axis, 0.34 of that axis apart.
    void drawText(Matrix world, const String& text);

    // The text shown at fraction x of a line's time, rolling each character from the previous
    // line's through the alphabet; outside 0 to 1, and for characters outside the alphabet,
    // the new text as it is.
    static String rollText(const String& previous, const String& text, float x);
    // The index of a character in the alphabet, or -1.
    static int alphabetIndex(char c);

    static bool meshPreRender(OneMesh* node, void* viewer, int index);
    static void meshPostRender(OneMesh* node, void* viewer, int index);
    static bool textMeshPreRender(OneMesh* node, void* viewer, int group);
    static bool meshColorFadeCallback(Mesh* mesh, MeshDisplayMaterial* material, int index, void* viewer);

    MeshContainer* getScene() const { return scene.get(); }
    TimingScriptFile* getTimingScript() const { return timingScript.get(); }
    TextObjects* getTextObjects() const { return textObjects.get(); }
    DirectionalRenderLight* getTextLight() const;
    Effect20* getFog() const { return fog.get(); }
    const String& getCameraName() const { return cameraName; }
    float getCameraTime() const { return cameraTime; }
    float getCameraScaling() const { return cameraScaling; }
    const Fade<Vector3>& getTextColorFade() const { return textColorFade; }
    const Fade<Vector3>& getFogColorFade() const { return fogColorFade; }
    const Fade<float>& getFogEndFade() const { return fogEndFade; }
    int getMeshColorFadeCount() const { return meshColorFades.getCount(); }
    const MeshColorFade& getMeshColorFade(int index) const { return meshColorFades[index]; }
    int getFadeIndex(int mesh) const { return fadeIndex[mesh]; }
    float getFlashPhase(int mesh) const { return flashPhase[mesh]; }
    bool isInfoOn() const { return infoOn; }

private:
    // The drawing of one blended node in place: alpha blending, no depth writes, drawn at once.
    void drawBlended(Mesh* mesh);
    void drawBars();
    bool isSkippedInThisPass(const String& name) const;

    Ref<SkyBox> skyBox;
    Ref<ScreenFilter1> glowFilter;
    Ref<FeedbackLayer> feedbackLayer;
    Ref<AmbientRenderLight> ambientLight;
    Ref<MeshContainer> scene;
    Ref<Effect13> printer;
    // The text light, then the top light.
    Array<Ref<DirectionalRenderLight>> directionalLights;
    Ref<Effect20> fog;
    Ref<MeshFont> font;
    Ref<TextObjects> textObjects;
    Ref<TimingScriptFile> timingScript;
    Ref<Mesh> bars;

    String cameraName;
    float cameraTime = 0;
    float cameraScaling = 1;
    Fade<Vector3> textColorFade;
    Fade<Vector3> fogColorFade;
    Fade<float> fogEndFade;
    Array<MeshColorFade> meshColorFades;
    Array<int> fadeIndex;
    bool infoOn = false;

    Array<float> flashPhase;
    // 0 or 1: the scene drawing in progress, read by the node callbacks.
    int scenePass = 0;
    float brightness = 0;
    double lastStep = 0;
};
