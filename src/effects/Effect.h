#pragma once

#include "core/Object.h"

class Renderer;
class Projection;

// The base of every visual element that a mode, a live-show part or a layer owns: constructed
// with the Renderer, given its assets by the class's own init, switched on and off, advanced
// once per frame and asked to render once for every pass of the frame. The pass value alone
// decides what an effect draws: owners forward every pass, with its caller, to everything they
// hold. While disabled an effect neither moves its clock nor draws.
class Effect : public Object {
public:
    // Stores the Renderer (never deleted here); the effect starts enabled at time 0 and loads
    // nothing until its init.
    explicit Effect(Renderer* renderer);

    // caller: the object that asked for this pass, or null for the frame itself; pass: one of
    // the RenderPass values.
    virtual void render(Object* caller, int pass) = 0;
    // seconds: the frame's time step.
    virtual void advanceTime(double seconds) = 0;
    // Stores the flag and nothing else, so that an effect switched off and on again continues
    // where it stopped.
    virtual void setEnabled(bool on);

    bool isEnabled() const { return enabled; }
    // The effect's clock in seconds; owners may set it directly (the script's setEffectTime),
    // also while the effect is disabled.
    double getTime() const { return time; }
    void setTime(double seconds) { time = seconds; }
    Renderer* getRenderer() const { return renderer; }

protected:
    // True while the effect is enabled and the pass is one of the passes it draws in (a mask of
    // RenderPass values).
    bool drawsIn(int pass, int passes) const;

    Renderer* renderer;
    double time = 0;
    bool enabled = true;
};

// The set-up of drawing over the whole picture: object transform 0 becomes the camera matrix,
// so that coordinates are camera-space ones, and the projection becomes an orthographic one
// from -1 to 1, near 1, far 1000, without aspect correction, under which camera-space x and y
// from about -0.5 to 0.5 span the picture (y up). Returns the projection it replaced, for the
// caller to put back.
Projection setScreenSpace(Renderer* renderer);
