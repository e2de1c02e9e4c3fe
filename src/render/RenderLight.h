#pragma once

#include <cstdint>

#include "core/Color.h"
#include "core/Object.h"
#include "core/Vector3.h"

class Renderer;

// A device light managed as an object: it takes the first free light slot of its Renderer
// when it is switched on, gives it back when it is switched off or destroyed, and sends
// itself again whenever one of its values changes while it is on. A light that is off only
// stores its values and sends them at the next enabling.
class RenderLight : public Object {
public:
    static constexpr int ambientKind = 1;
    static constexpr int spotKind = 2;
    static constexpr int pointKind = 3;
    static constexpr int directionalKind = 4;

    ~RenderLight() override;

    virtual void setEnabled(bool on);
    // Sends the light again while it is enabled.
    virtual void update();

    // The factor on the diffuse colour of a directional, point or spot light.
    void setIntensity(float value);
    float getIntensity() const { return intensity; }
    bool isEnabled() const { return enabled; }
    int getKind() const { return kind; }
    int getSlot() const { return slot; }
    // Called by a Renderer that goes away while the light still holds a slot.
    void detachFromRenderer();

protected:
    RenderLight(Renderer* renderer, int kind);

    Renderer* renderer;
    bool enabled = false;
    int32_t kind;
    int32_t slot = -1;
    float intensity = 1.0f;
};

// Drives the ambient render state instead of a device light.
class AmbientRenderLight : public RenderLight {
public:
    AmbientRenderLight(Renderer* renderer, Color colour);
    void setColour(Color value);
    Color* getColour() { return &colour; }

private:
    Color colour;
};

class DirectionalRenderLight : public RenderLight {
public:
    explicit DirectionalRenderLight(Renderer* renderer);
    void setDiffuse(Color value);
    void setSpecular(Color value);
    // Where the light travels.
    void setDirection(Vector3 value);

    Color diffuse{0, 0, 0, 1};
    Color specular{0, 0, 0, 1};
    Vector3 direction{1, 0, 0};
};

class PointRenderLight : public RenderLight {
public:
    explicit PointRenderLight(Renderer* renderer);
    void setDiffuse(Color value);
    void setSpecular(Color value);
    void setPosition(Vector3 value);
    void setAttenuation(float constant, float linear, float quadratic);

    Color diffuse{0, 0, 0, 1};
    Color specular{0, 0, 0, 1};
    Vector3 position{0, 0, 0};
    float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;

protected:
    PointRenderLight(Renderer* renderer, int kind);
};

class SpotRenderLight : public PointRenderLight {
public:
    explicit SpotRenderLight(Renderer* renderer);
    void setDirection(Vector3 value);
    // Radians: the inner and the outer cone.
    void setTheta(float value);
    void setPhi(float value);

    Vector3 direction{0, 0, 0};
    float theta = 0, phi = 0;
};
