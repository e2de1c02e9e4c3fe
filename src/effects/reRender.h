#pragma once

class Object;
class Renderer;
class RenderTarget;

// Draws the scene once more into a component's own target: the way a water reflection, a
// screen filter or a glow layer gets the picture it works on. The current mode
// (MainPart::getCurrent) renders with the component as caller and the component's pass value,
// from the default render states, between an end and a begin of the scene on either side; then
// the target that was current before is current again. Geometry that the pass in progress has
// left for depth-sorted drawing is drawn into that pass's own target first, so that it stays in
// the picture instead of landing in the component's texture. Transforms and the projection
// are the caller's to put back.
void reRenderScene(Renderer* renderer, RenderTarget* target, Object* caller, int pass);
