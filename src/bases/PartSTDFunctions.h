#pragma once

#include "core/Object.h"

class Renderer;

// Render pass flags: the pass argument of every render of modes, parts, layers and effects.
enum RenderPass {
    passNormal = 1,
    passReflection = 2,
    passScreenFilter = 4,
    passMirror = 8,
    passGlow = 16,
    passProjector = 32,
};

// The interface of everything that owns parts: it renders and advances itself and answers its
// parts' questions (MIDI keys and controllers, a float value, the Renderer). The queries'
// defaults log "PartSTDFunctions - function not implemented" and answer 0 or null.
class PartSTDFunctions : public Object {
public:
    // caller: the object that asks for a re-render, or null for the frame itself.
    virtual void render(Object* caller, int passFlags) = 0;
    virtual void update(double seconds) = 0;
    virtual int getLastKey();
    virtual int getKey(int index);
    virtual float getController(int index);
    virtual float getFloatValue();
    virtual Renderer* getRenderer();
};
