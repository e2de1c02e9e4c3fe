/*
 * Supplies the logging defaults of a mode, the global pointer to the current mode, and the
 * bounds-checked store of controller values. A mode overrides the handlers it needs; a call to any
 * other leaves a log line and changes nothing.
 */
#include "bases/MainPart.h"

#include "core/String.h"
#include "core/diagnostics.h"

MainPart* currentMode = nullptr;
ControllerParameters controllerParameters;

namespace {
void notImplemented() { debugLog("MainPart - function not implemented"); }
} // namespace

// Does not call setCurrent, so a derived constructor has to do it for getCurrent to return the new
// mode.
MainPart::MainPart(Renderer*) {}

void MainPart::render(Object*, int) { notImplemented(); }
void MainPart::update(double) { notImplemented(); }
void MainPart::screenShot() { notImplemented(); }
void MainPart::onKey(int, int) { notImplemented(); }
void MainPart::setController(int, float) { notImplemented(); }
void MainPart::setLastKey(int) { notImplemented(); }
void MainPart::setKey(int, int) { notImplemented(); }
void MainPart::onMouseMove(float, float) { notImplemented(); }
void MainPart::onLeftButton(int) { notImplemented(); }
void MainPart::onMiddleButton(int) { notImplemented(); }
void MainPart::onRightButton(int) { notImplemented(); }
void MainPart::setGlow(bool) { notImplemented(); }
void MainPart::init() { notImplemented(); }
void MainPart::preload() { notImplemented(); }

void MainPart::setCurrent() { currentMode = this; }

MainPart* MainPart::getCurrent() { return currentMode; }

void ControllerParameters::set(int index, float value)
{
    // Tested before the array grows, so a refused index neither allocates nor changes a value.
    if (index < 0 || index >= maximumIndex) {
        debugLog(String("ControllerParameters::set - index out of range:") + String(index));
        return;
    }
    // Grows just far enough: set(10, 0.5f) on an empty array makes the count 11. A lower index
    // later leaves the size alone.
    if (index >= values.getCount()) values.setSize(index + 1);
    values[index] = value;
}

float ControllerParameters::get(int index) const
{
    // Compared with the current count, not maximumIndex, so reading never grows the array.
    if (index < 0 || index >= values.getCount()) return 0.0f;
    return values[index];
}
