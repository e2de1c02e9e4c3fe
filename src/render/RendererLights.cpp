/*
 * Keeps the list of light slots and turns light objects and materials into the device's own
 * structures. A light's index in the list is also its device light index, so entries are emptied
 * in place and never moved. Lights and materials go to the device at once, except for an ambient
 * light, which becomes a render state that waits for the next flush.
 */
#include <cfloat>
#include <cmath>

#include "render/RenderLight.h"
#include "render/Renderer.h"

namespace {

GfxColorValue colorValue(const Color& c) { return GfxColorValue{c.r, c.g, c.b, c.a}; }

GfxVector vectorValue(const Vector3& v) { return GfxVector{v.x, v.y, v.z}; }

} // namespace

int Renderer::takeLightSlot(RenderLight* light)
{
    for (int i = 0; i < lightSlots.getCount(); i++) {
        if (!lightSlots[i]) {
            lightSlots[i] = light;
            return i;
        }
    }
    *lightSlots.append() = light;
    return lightSlots.getCount() - 1;
}

// The list keeps its length, so the other lights keep their slot numbers and the gap goes to the
// next takeLightSlot. The device is not touched here.
void Renderer::freeLightSlot(int slot)
{
    if (slot >= 0 && slot < lightSlots.getCount()) lightSlots[slot] = nullptr;
}

bool Renderer::deviceHasLightSlot(int slot) const
{
    return device && slot >= 0 && static_cast<uint32_t>(slot) < device->caps().maxActiveLights;
}

RenderLight* Renderer::getLightInSlot(int slot) const
{
    return slot >= 0 && slot < lightSlots.getCount() ? lightSlots[slot] : nullptr;
}

void Renderer::disableLights()
{
    for (int i = 0; i < lightSlots.getCount(); i++) {
        if (lightSlots[i]) lightSlots[i]->setEnabled(false);
    }
}

void Renderer::enableLights()
{
    for (int i = 0; i < lightSlots.getCount(); i++) {
        if (!lightSlots[i]) continue;
        lightSlots[i]->setEnabled(true);
        lightSlots[i]->update();
    }
}

void Renderer::updateLights()
{
    for (int i = 0; i < lightSlots.getCount(); i++) {
        if (lightSlots[i]) lightSlots[i]->update();
    }
}

void Renderer::setLight(int slot, RenderLight* light)
{
    // A slot past the end grows the list with empty entries: with 2 entries, slot 5 makes it 6
    // long and leaves 2 to 4 free.
    if (slot < 0 || !light) return;
    while (lightSlots.getCount() <= slot) *lightSlots.append() = nullptr;
    lightSlots[slot] = light;

    if (light->getKind() == RenderLight::ambientKind) {
        // The intensity plays no part; a locked ambient state keeps its value.
        uint32_t colour = static_cast<AmbientRenderLight*>(light)->getColour()->toARGB();
        setRenderState(RS::ambient, static_cast<int>(colour));
        return;
    }
    // The slot was filled above, so a light the device has no room for still holds its place.
    if (!deviceHasLightSlot(slot)) return;

    GfxLight d;
    float intensity = light->getIntensity();
    const Color* diffuse = nullptr;
    const Color* specular = nullptr;
    switch (light->getKind()) {
    case RenderLight::directionalKind: {
        auto* l = static_cast<DirectionalRenderLight*>(light);
        d.type = LightType::Directional;
        diffuse = &l->diffuse;
        specular = &l->specular;
        d.direction = vectorValue(l->direction);
        break;
    }
    case RenderLight::spotKind: {
        auto* l = static_cast<SpotRenderLight*>(light);
        d.type = LightType::Spot;
        diffuse = &l->diffuse;
        specular = &l->specular;
        d.position = vectorValue(l->position);
        d.direction = vectorValue(l->direction);
        d.attenuation0 = l->attenuation0;
        d.attenuation1 = l->attenuation1;
        d.attenuation2 = l->attenuation2;
        d.theta = l->theta;
        d.phi = l->phi;
        break;
    }
    // Any kind not handled above is cast to a point light, so a new kind needs its own case.
    default: {
        auto* l = static_cast<PointRenderLight*>(light);
        d.type = LightType::Point;
        diffuse = &l->diffuse;
        specular = &l->specular;
        d.position = vectorValue(l->position);
        d.attenuation0 = l->attenuation0;
        d.attenuation1 = l->attenuation1;
        d.attenuation2 = l->attenuation2;
        break;
    }
    }
    // Intensity scales only the diffuse red, green and blue: 0.5 turns (1, 0.8, 0.2) into (0.5,
    // 0.4, 0.1). Diffuse alpha and the specular colour go out unscaled.
    d.diffuse = GfxColorValue{intensity * diffuse->r, intensity * diffuse->g, intensity * diffuse->b, diffuse->a};
    d.specular = colorValue(*specular);
    d.ambient = GfxColorValue{0, 0, 0, 0};
    // The range is so large that distance never cuts a light off; only the attenuation factors
    // fade it.
    d.range = std::sqrt(FLT_MAX) - 23.0f;
    d.falloff = 1.0f;
    if (d.type != LightType::Spot) {
        d.theta = 0;
        d.phi = 1.0f;
    }

    uint32_t s = static_cast<uint32_t>(slot);
    device->lightEnable(s, false);
    device->setLight(s, d);
    device->lightEnable(s, true);
}

void Renderer::setMaterial(const RenderMaterial* m)
{
    if (!m) return;
    // Copied before the device check, so captureState can record the material even when nothing is
    // sent.
    material = *m;
    if (!device) return;
    GfxMaterial d;
    d.diffuse = colorValue(m->diffuse);
    d.ambient = colorValue(m->ambient);
    d.specular = colorValue(m->specular);
    d.emissive = colorValue(m->emissive);
    d.power = m->power;
    device->setMaterial(d);
}
