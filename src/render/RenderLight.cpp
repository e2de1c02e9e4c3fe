/*
 * Keeps the settings of ambient, directional, point and spot lights and passes them to a renderer
 * slot while the light is enabled. setEnabled takes and frees the slot; the setters store their
 * value and call update, which sends the whole light again. On a disabled light the setters only
 * store, and enabling it later sends the latest values. The slot number means something only while
 * enabled is true.
 */
#include "render/RenderLight.h"

#include "render/Renderer.h"

RenderLight::RenderLight(Renderer* renderer, int kind) : renderer(renderer), kind(kind) {}

RenderLight::~RenderLight()
{
    // The same as setEnabled(false), without the virtual call of a half-destroyed object.
    RenderLight::setEnabled(false);
}

void RenderLight::setEnabled(bool on)
{
    if (on) {
        // Enabling twice must not take a second slot, and without a renderer the light stays off.
        if (enabled || !renderer) return;
        int taken = renderer->takeLightSlot(this);
        renderer->setLight(taken, this);
        slot = taken;
        enabled = true;
        return;
    }
    if (!enabled) return;
    if (renderer) {
        // Ambient light is a render state and not a device light, so it is turned off by setting
        // that state to 0.
        if (kind == ambientKind) {
            if (renderer->isRenderStateEnabled(RS::ambient)) renderer->setRenderState(RS::ambient, 0);
        } else if (renderer->deviceHasLightSlot(slot)) {
            renderer->getDevice()->lightEnable(static_cast<uint32_t>(slot), false);
        }
        // The slot is given back last, after its number has served to switch the light off, and
        // even if the device itself has no such slot.
        renderer->freeLightSlot(slot);
    }
    slot = -1;
    enabled = false;
}

void RenderLight::update()
{
    if (enabled && renderer) renderer->setLight(slot, this);
}

void RenderLight::setIntensity(float value)
{
    intensity = value;
    update();
}

// Forgets the renderer without calling it. This has to happen before the renderer is destroyed,
// because the destructor of an enabled light would otherwise still call it.
void RenderLight::detachFromRenderer()
{
    renderer = nullptr;
    slot = -1;
    enabled = false;
}

AmbientRenderLight::AmbientRenderLight(Renderer* renderer, Color colour)
    : RenderLight(renderer, ambientKind), colour(colour)
{
}

void AmbientRenderLight::setColour(Color value)
{
    colour = value;
    update();
}

DirectionalRenderLight::DirectionalRenderLight(Renderer* renderer) : RenderLight(renderer, directionalKind) {}

void DirectionalRenderLight::setDiffuse(Color value)
{
    diffuse = value;
    update();
}

void DirectionalRenderLight::setSpecular(Color value)
{
    specular = value;
    update();
}

void DirectionalRenderLight::setDirection(Vector3 value)
{
    // Stored as given; the length is not normalised here.
    direction = value;
    update();
}

PointRenderLight::PointRenderLight(Renderer* renderer) : RenderLight(renderer, pointKind) {}

// Lets the spot light pass its own kind while sharing the colours, position and attenuation of a
// point light.
PointRenderLight::PointRenderLight(Renderer* renderer, int kind) : RenderLight(renderer, kind) {}

void PointRenderLight::setDiffuse(Color value)
{
    diffuse = value;
    update();
}

void PointRenderLight::setSpecular(Color value)
{
    specular = value;
    update();
}

void PointRenderLight::setPosition(Vector3 value)
{
    position = value;
    update();
}

// Takes all three factors together so that an enabled light is sent once and not three times.
void PointRenderLight::setAttenuation(float constant, float linear, float quadratic)
{
    attenuation0 = constant;
    attenuation1 = linear;
    attenuation2 = quadratic;
    update();
}

SpotRenderLight::SpotRenderLight(Renderer* renderer) : PointRenderLight(renderer, spotKind) {}

void SpotRenderLight::setDirection(Vector3 value)
{
    direction = value;
    update();
}

// Theta is not checked against phi, and each setter sends at once, so changing both on an enabled
// light briefly pairs a new value with an old one.
void SpotRenderLight::setTheta(float value)
{
    theta = value;
    update();
}

void SpotRenderLight::setPhi(float value)
{
    phi = value;
    update();
}
