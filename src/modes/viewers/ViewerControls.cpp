/*
 * Turns mouse input into camera and object matrices and gives viewers their key state, time mark,
 * configuration values, screenshots and status text. The mouse handlers only record positions and
 * anchors; follow derives angles and zoom from them, and applyZoomedOrbitCamera runs it before
 * building the view. The time mark is shared by all viewers, while mouse and key state belong to
 * each one. Configuration reads fall back to 0 or false.
 */
#include "modes/viewers/ViewerControls.h"

#include <set>
#include <string>

#include "bases/frameStatistics.h"
#include "core/Color.h"
#include "core/diagnostics.h"
#include "effects/Effect13.h"
#include "io/Image.h"
#include "io/IniFile.h"
#include "io/dataPath.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"

namespace {

struct KeyMark {
    double value = 0;
    bool set = false;
};

KeyMark& keyMark()
{
    // Built on first use and kept until the program ends, so a mark outlives the viewer that set
    // it.
    static KeyMark mark;
    return mark;
}

// The entry of the configuration with the key, or null; asks without IniFile's own log line.
const IniEntry* findConfigEntry(const char* key)
{
    // With duplicate keys the first entry wins.
    for (int i = 0; i < demoConfig.getCount(); ++i)
        if (demoConfig.getEntry(i).name == String(key)) return &demoConfig.getEntry(i);
    return nullptr;
}

// True the first time a missing key is asked for, which is the only time it is logged.
bool firstTimeMissing(const char* key)
{
    static std::set<std::string> reported;
    // The insertion reports true only for a new key. Viewers may ask for the same key again and
    // again, and each miss would otherwise write another line.
    return reported.insert(key).second;
}

const IniEntry* configEntry(const char* key)
{
    const IniEntry* entry = findConfigEntry(key);
    // The configuration's own lookup writes its usual line for the missing key.
    if (!entry && firstTimeMissing(key)) demoConfig.searchEntry(key);
    return entry;
}

} // namespace

void ViewerMouse::move(float newX, float newY)
{
    x = newX;
    y = newY;
}

void ViewerMouse::leftButton(int up)
{
    // A nonzero argument means the button went up. The release then rebases the camera on the
    // current position and angles, so follow resumes turning it without a jump.
    leftHeld = !up;
    if (up) {
        releaseX = x;
        releaseY = y;
        yawAnchor = cameraYaw;
        pitchAnchor = cameraPitch;
    } else {
        leftPressX = x;
        leftPressY = y;
        zoomAtPress = zoom;
    }
}

void ViewerMouse::middleButton(int up) { middleHeld = !up; }

void ViewerMouse::rightButton(int up)
{
    rightHeld = !up;
    if (up) {
        releaseX = x;
        releaseY = y;
        yawAnchor = cameraYaw;
        pitchAnchor = cameraPitch;
    } else {
        rightPressX = x;
        rightPressY = y;
        // Anchoring the present angles lets a new drag continue where the last one ended.
        objectYawAnchor = objectYaw;
        objectPitchAnchor = objectPitch;
    }
}

void ViewerMouse::follow(float scaleX, float scaleY, float scaleZ)
{
    if (leftHeld) {
        // Measured from the press, not from the last call, so repeated calls at one mouse position
        // add nothing. With scaleZ 2, a press at y 0.2 and zoom 1, dragging to y 0.5 gives 2 * 0.3
        // + 1 = 1.6.
        zoom = scaleZ * (y - leftPressY) + zoomAtPress;
        if (zoom < minimumZoom) zoom = minimumZoom;
    }
    if (rightHeld) {
        objectYaw = scaleX * (x - rightPressX) + objectYawAnchor;
        objectPitch = scaleY * (y - rightPressY) + objectPitchAnchor;
    }
    // The camera turns only while neither button is down; the middle button has no influence here.
    if (!leftHeld && !rightHeld) {
        cameraYaw = scaleX * (x - releaseX) + yawAnchor;
        cameraPitch = scaleY * (y - releaseY) + pitchAnchor;
    }
}

Matrix ViewerMouse::cameraMatrix(float distance, const Vector3& centre) const
{
    Matrix yaw, pitch;
    yaw.setRotationY(cameraYaw);
    pitch.setRotationX(cameraPitch);
    Matrix r = yaw * pitch;
    // The distance is set before the inversion and the centre added after it, so the camera orbits
    // the centre at that distance. With both angles 0 and distance 10, the inverse moves by (0, 0,
    // -10) and the camera ends at the centre plus that.
    r.setTranslation(0, 0, distance);
    r.invert();
    r.setTranslation(r.getTranslation() + centre);
    return r;
}

Matrix ViewerMouse::objectMatrix() const
{
    Matrix yaw, pitch;
    yaw.setRotationY(objectYaw);
    pitch.setRotationX(objectPitch);
    return yaw * pitch;
}

ViewerControls::ViewerControls(Renderer* renderer) : MainPart(renderer), renderer(renderer) {}

void ViewerControls::screenShot()
{
    if (!renderer) return;
    Ref<RenderTarget> target = renderer->getTarget();
    if (!target) return;
    Ref<Image> picture = target->getImage(0);
    if (!picture || picture->isEmpty()) return;
    Image shot;
    shot.create(shotSize, shotSize);
    // The picture is scaled to a square whatever its own proportions are.
    shot.blitScaled(*picture, 0, 0, shotSize, shotSize);
    shot.saveJPG(inProgramFolder("screenShot"), shotQuality);
}

void ViewerControls::setController(int index, float value) { controllerParameters.set(index, value); }

void ViewerControls::setLastKey(int key) { lastKey = key; }

void ViewerControls::setKey(int index, int velocity)
{
    // An index outside the table is ignored here and reads as 0 in getKey.
    if (index >= 0 && index < keyCount) keys[index] = velocity;
}

void ViewerControls::onMouseMove(float x, float y) { mouse.move(x, y); }
void ViewerControls::onLeftButton(int up) { mouse.leftButton(up); }
void ViewerControls::onMiddleButton(int up) { mouse.middleButton(up); }
void ViewerControls::onRightButton(int up) { mouse.rightButton(up); }
void ViewerControls::setGlow(bool on) { glowOn = on; }

int ViewerControls::getLastKey() { return lastKey; }

int ViewerControls::getKey(int index) { return index >= 0 && index < keyCount ? keys[index] : 0; }

float ViewerControls::getController(int index)
{
    return index >= 0 && index < controllerCount ? controllers[index] : 0.0f;
}

float ViewerControls::getFloatValue() { return floatValue; }

Renderer* ViewerControls::getRenderer() { return renderer; }

double ViewerControls::getMark() { return keyMark().value; }

void ViewerControls::setMark(double value)
{
    keyMark().value = value;
    keyMark().set = true;
}

bool ViewerControls::isMarkSet() { return keyMark().set; }

void ViewerControls::resetMark() { keyMark() = KeyMark(); }

float ViewerControls::configFloat(const char* key)
{
    const IniEntry* entry = configEntry(key);
    // An entry of another type gives 0 just like a missing one, but only the missing key is
    // logged.
    return entry && entry->type == IniEntry::Number ? entry->number : 0.0f;
}

bool ViewerControls::configBool(const char* key)
{
    const IniEntry* entry = configEntry(key);
    return entry && entry->type == IniEntry::Bool ? entry->flag : false;
}

Matrix ViewerControls::applyZoomedOrbitCamera(float baseDistance, const Vector3& centre)
{
    // This must come before cameraMatrix, which reads the angles and zoom updated here. A missing
    // scale counts as 0 and holds its values at their anchors.
    mouse.follow(configFloat("mouseScaleX"), configFloat("mouseScaleY"), configFloat("mouseScaleZ"));
    Matrix camera = mouse.cameraMatrix(baseDistance * mouse.zoom, centre);
    if (renderer) renderer->setViewTransform(camera);
    return camera;
}

void ViewerControls::noteKeyEvent()
{
    // Only the first key event after a reset sets the mark; later ones leave it alone.
    if (!isMarkSet()) setMark(time);
}

void ViewerControls::printStatus(Effect13* printer, Object* caller, int pass, const String* extraLines, int extraCount)
{
    if (!printer) return;
    const Color white(1, 1, 1, 1);
    const float size = 0.03f;
    printer->clear();
    printer->print(0, 0, String("TriangleCount:") + trianglesDrawn, white, size);
    printer->print(0, size, String("FPS:") + framesPerSecond, white, size);
    // Rows 0 and 1 are taken by the two lines above, so the first extra line lands at 0.06 and the
    // second at 0.09.
    for (int i = 0; i < extraCount; ++i) printer->print(0, size * float(i + 2), extraLines[i], white, size);
    printer->render(caller, pass);
}
