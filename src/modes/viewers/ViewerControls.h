#pragma once

#include "bases/MainPart.h"
#include "core/Matrix.h"
#include "core/String.h"
#include "core/Vector3.h"

class Effect13;
class Renderer;

// The mouse state of the viewers: positions are fractions of the client size, as the window
// procedure delivers them; angles are radians.
struct ViewerMouse {
    float cameraYaw = 0, cameraPitch = 0;
    float yawAnchor = 0, pitchAnchor = 0;
    float zoom = 1;
    float objectYaw = 0, objectPitch = 0;
    float objectYawAnchor = 0, objectPitchAnchor = 0;
    bool leftHeld = false, middleHeld = false, rightHeld = false;
    float x = 0, y = 0;
    float leftPressX = 0, leftPressY = 0;
    float rightPressX = 0, rightPressY = 0;
    float releaseX = 0, releaseY = 0;
    float zoomAtPress = 1;

    // The smallest zoom: the camera never reaches the centre it looks at.
    static constexpr float minimumZoom = 1e-7f;

    void move(float newX, float newY);
    // up: 0 pressed, 1 released.
    void leftButton(int up);
    void middleButton(int up);
    void rightButton(int up);

    // One step of the orbit camera by the mouse scales (x for yaw, y for pitch, z for zoom):
    // the left button drags the zoom, the right one turns the object, and without a button
    // the camera follows the mouse from where the last release left it.
    void follow(float scaleX, float scaleY, float scaleZ);
    // The camera-to-world matrix that looks at centre from distance, turned by the camera yaw
    // about Y, then by the pitch about X.
    Matrix cameraMatrix(float distance, const Vector3& centre) const;
    // The object's turn: the object yaw about Y, then the pitch about X.
    Matrix objectMatrix() const;
};

// What the viewer modes (2, 4, 5, 6, 7) share: the screen shot, the MIDI controller store, the
// owner queries, the mouse with the orbit camera, the status text and the mark of keys B and C.
class ViewerControls : public MainPart {
public:
    static constexpr int controllerCount = 10;
    static constexpr int keyCount = 50;
    static constexpr int shotSize = 512;
    static constexpr int shotQuality = 25;

    explicit ViewerControls(Renderer* renderer);

    // The last finished frame (the device keeps its back buffer across present), scaled
    // nearest-neighbour to 512 x 512 and written as "screenShot.jpg" at quality 25 into the
    // program folder.
    void screenShot() override;
    // Stores the value in the process-wide controller parameters, growing them as needed.
    void setController(int index, float value) override;
    void setLastKey(int key) override;
    // Indices outside the 50 key slots are ignored.
    void setKey(int index, int velocity) override;
    void onMouseMove(float x, float y) override;
    void onLeftButton(int up) override;
    void onMiddleButton(int up) override;
    void onRightButton(int up) override;
    void setGlow(bool on) override;

    int getLastKey() override;
    // 0 outside the 50 key slots.
    int getKey(int index) override;
    // One of the ten controller floats, which nothing writes; 0 outside them.
    float getController(int index) override;
    float getFloatValue() override;
    Renderer* getRenderer() override;

    const ViewerMouse& getMouse() const { return mouse; }
    bool isGlowOn() const { return glowOn; }
    double getTime() const { return time; }

    // The mark of keys B and C, one per process.
    static double getMark();
    static void setMark(double value);
    // Whether the first key event of the process has been seen.
    static bool isMarkSet();
    // Forgets the first key event, so that a later mode in the same process starts anew.
    static void resetMark();

    // A configuration value that the viewers read every time they use it; a missing key gives
    // 0 or false and is logged only the first time it is asked for.
    static float configFloat(const char* key);
    static bool configBool(const char* key);

protected:
    // The orbit camera of pass 1: the mouse followed by the configured scales, then the view
    // looking at centre from baseDistance times the zoom as this step's mouse left it (the
    // viewers' orbit: the bounding-box radius, 10 or 100 times the zoom). Returns the camera
    // matrix set.
    Matrix applyZoomedOrbitCamera(float baseDistance, const Vector3& centre);
    // The mark of keys B and C becomes the time on the first key event of the process.
    void noteKeyEvent();

    // The status text: the triangle count and the frame rate, then the extra lines from y 0.06
    // on in steps of 0.03, each at x 0 in white at size 0.03; then the printer draws.
    void printStatus(Effect13* printer, Object* caller, int pass, const String* extraLines, int extraCount);

    Renderer* renderer;
    float controllers[controllerCount] = {};
    int lastKey = 0;
    int keys[keyCount] = {};
    bool glowOn = false;
    double time = 0;
    float floatValue = 0;
    ViewerMouse mouse;
};
