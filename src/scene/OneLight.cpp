/*
 * Keeps the scene-side values of point, directional and spot lights and pushes them to a renderer
 * light. A setter stores its value and calls the virtual setAgain, which pulls linked colours,
 * positions and directions, places them in the world and hands the whole set over. Placement goes
 * through the parent node and then the shared sceneLightMatrix, so that matrix has to be set
 * before setAgain runs. Importing a record and changing the renderer only update this side; the
 * values travel at the next setAgain.
 */
#include "scene/OneLight.h"

#include <cmath>

#include "core/diagnostics.h"
#include "core/mathHelpers.h"
#include "core/wFile.h"
#include "render/RenderLight.h"
#include "scene/OneMesh.h"
#include "scene/OrientationInterpolator.h"
#include "scene/PositionInterpolator.h"

Matrix sceneLightMatrix;

namespace {

// The class made here has to agree with the kind, because each setAgain casts the renderer light
// to its own class without a check. A kind that is neither point nor spot gives a directional
// light.
RenderLight* makeRenderLight(int kind, Renderer* renderer)
{
    switch (kind) {
    case OneLight::pointKind:
        return new PointRenderLight(renderer);
    case OneLight::spotKind:
        return new SpotRenderLight(renderer);
    default:
        return new DirectionalRenderLight(renderer);
    }
}

Color colorOf(const Vector3& v) { return Color(v.x, v.y, v.z, 1); }

bool finite3(float a, float b, float c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }

float finiteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

void writeFloat(wFile& file, float v) { file.write(&v, 4); }

float readFloat(wFile& file)
{
    float v = 0;
    file.read(&v, 4);
    return v;
}

} // namespace

// ---- OneLight ----------------------------------------------------------------------------

OneLight::OneLight(const String& name, Renderer* renderer, int kind)
    : name(name), kind(kind), renderer(renderer), renderLight(makeRenderLight(kind, renderer))
{
}

// Defined here rather than in the header because releasing the Ref needs the complete RenderLight,
// which the header only declares.
OneLight::~OneLight() = default;

void OneLight::setAgain() { debugLog("OneLight::setAgain - called but not implemented"); }

void OneLight::setOn(bool value)
{
    // The flag is stored before the send, since setAgain passes it on and sendAttenuation reads it
    // to decide about logging.
    on = value;
    setAgain();
}

void OneLight::setName(const String& value)
{
    name = value;
    setAgain();
}

void OneLight::setRenderer(Renderer* value)
{
    // The same renderer keeps its renderer light, along with the values already sent to it.
    if (value == renderer) return;
    renderer = value;
    // The kind is unchanged, so the casts in setAgain stay valid for the new object.
    renderLight = makeRenderLight(kind, renderer);
}

// Works on a copy, so the light keeps its local position and repeated sends do not pile up
// transforms. The parent's world matrix is computed anew by the call and has to come first, as
// sceneLightMatrix moves the scene that the parent stands in. Without a parent the position is
// taken as scene space.
Vector3 OneLight::placePoint(Vector3 p) const
{
    if (parent) p.transformCoord(parent->getWorldMatrix());
    p.transformCoord(sceneLightMatrix);
    return p;
}

// Scale in either matrix also changes the length: a unit direction under a uniform scale of 2
// comes out with length 2.
Vector3 OneLight::placeDirection(Vector3 d) const
{
    if (parent) d.transformNormal(parent->getWorldMatrix());
    d.transformNormal(sceneLightMatrix);
    return d;
}

// With factors (1, 2, 8) and radius 4 the device gets constant 1, linear 2 / 4 = 0.5 and quadratic
// 8 / 16 = 0.5.
void OneLight::sendAttenuation(PointRenderLight& target, const Vector3& factors, float radius)
{
    float constant = factors.x;
    float linear = factors.y;
    float quadratic = factors.z;
    bool scaled = false;
    if (radius > 0 && std::isfinite(radius)) {
        float l = factors.y / radius;
        float q = factors.z / (radius * radius);
        // A positive radius can still be too small: 1e-30 squared underflows to 0 in a float, and
        // the division then gives infinity or NaN. Linear and quadratic are replaced together or
        // not at all, so scaled and unscaled factors never mix.
        if (finite3(constant, l, q)) {
            linear = l;
            quadratic = q;
            scaled = true;
        }
    }
    // Only a light that is on sends its values to the device; while a builder fills in the
    // attenuation before the radius nothing needs reporting.
    if (!scaled && on && !attenuationLogged) {
        debugLog(String("OneLight::setAgain - radius ") + radius +
                 " cannot scale the attenuation, sent unscaled:" + name);
        attenuationLogged = true;
    }
    // The unscaled path can carry non-finite factors too, so the check is made once more on what
    // is really sent.
    target.setAttenuation(finiteOrZero(constant), finiteOrZero(linear), finiteOrZero(quadratic));
}

void OneLight::serializeBase(wFile& file)
{
    name.serialize(file);
    // Fixed-width copies give the record 4 bytes for the kind and 1 for the flag, whatever the
    // size of int and bool.
    int32_t k = kind;
    file.write(&k, 4);
    uint8_t flag = on ? 1 : 0;
    file.write(&flag, 1);
}

void OneLight::importBase(wFile& file)
{
    name.import(file);
    // The kind is the class's own; the scene reader has already checked that the record agrees.
    int32_t k = 0;
    // Read to step over the field; the member kind is left alone because renderLight was made for
    // it.
    file.read(&k, 4);
    uint8_t flag = 0;
    file.read(&flag, 1);
    on = flag != 0;
}

// ---- PointLight --------------------------------------------------------------------------

PointLight::PointLight(const String& name, Renderer* renderer) : OneLight(name, renderer, pointKind) {}

// The getters pull the links, so calling this again is what moves an animated light on. The cast
// relies on the constructor having passed pointKind.
void PointLight::setAgain()
{
    auto* target = static_cast<PointRenderLight*>(renderLight.get());
    Color c = getColor();
    target->setDiffuse(c);
    target->setSpecular(c);
    // Point and directional lights send half their intensity, so 0.8 goes out as 0.4; a spot light
    // sends its own in full.
    target->setIntensity(intensity * 0.5f);
    sendAttenuation(*target, getAttenuation(), radius);
    target->setPosition(placePoint(getLocation()));
    // Handed over last, when the other values have already been passed on.
    target->setEnabled(on);
}

void PointLight::setIntensity(float value)
{
    intensity = value;
    setAgain();
}

void PointLight::setColor(const Color& value)
{
    color = value;
    setAgain();
}

void PointLight::setLocation(const Vector3& value)
{
    location = value;
    setAgain();
}

void PointLight::setAttenuation(const Vector3& value)
{
    attenuation = value;
    setAgain();
}

void PointLight::setRadius(float value)
{
    radius = value;
    setAgain();
}

// The pulled colour overwrites the stored one. While a link is set, a colour given to setColor is
// therefore replaced within that same call, when setAgain reads it back.
Color PointLight::getColor()
{
    if (colorLink) color = colorOf(colorLink->getValue(0));
    return color;
}

Vector3 PointLight::getLocation()
{
    if (locationLink) location = locationLink->getValue(0);
    return location;
}

// Writes the fields as they stand, without pulling the links, so an animated light is stored with
// the values of its last read.
void PointLight::serialize(wFile& file)
{
    serializeBase(file);
    location.serialize(file);
    attenuation.serialize(file);
    writeFloat(file, intensity);
    color.serialize(file);
    writeFloat(file, radius);
}

void PointLight::import(wFile& file)
{
    // The shared part comes first in the record, so it has to be read before the fields of the
    // kind; the order below has to match serialize.
    importBase(file);
    location.import(file);
    attenuation.import(file);
    intensity = readFloat(file);
    color.import(file);
    radius = readFloat(file);
    // Each pointer with a count treats the members of a vector or colour as consecutive floats, so
    // their layout has to stay that way.
    keepFinite(&location.x, 3);
    keepFinite(&attenuation.x, 3);
    keepFinite(&intensity, 1);
    keepFinite(&color.r, 4);
    keepFinite(&radius, 1);
}

// ---- DirectionalLight --------------------------------------------------------------------

DirectionalLight::DirectionalLight(const String& name, Renderer* renderer)
    : OneLight(name, renderer, directionalKind)
{
}

// Lets SpotLight reuse this class while its own kind reaches OneLight, which then makes a spot
// renderer light instead of a directional one.
DirectionalLight::DirectionalLight(const String& name, Renderer* renderer, int kind) : OneLight(name, renderer, kind)
{
}

// The inherited setters reach this only for a plain directional light; on a spot light the virtual
// call goes to SpotLight::setAgain, which casts to a different class.
void DirectionalLight::setAgain()
{
    auto* target = static_cast<DirectionalRenderLight*>(renderLight.get());
    Color c = getColor();
    target->setDiffuse(c);
    target->setSpecular(c);
    target->setIntensity(intensity * 0.5f);
    target->setDirection(placeDirection(getDirection()));
    target->setEnabled(on);
}

void DirectionalLight::setIntensity(float value)
{
    intensity = value;
    setAgain();
}

void DirectionalLight::setColor(const Color& value)
{
    color = value;
    setAgain();
}

void DirectionalLight::setDirection(const Vector3& value)
{
    direction = value;
    setAgain();
}

Color DirectionalLight::getColor()
{
    if (colorLink) color = colorOf(colorLink->getValue(0));
    return color;
}

Vector3 DirectionalLight::getDirection()
{
    // A rotation value of (0, 0, 1, 1.57) gives the direction (0, 0, 1).
    if (rotationLink) direction = rotationLink->getValue(0).getXYZ();
    return direction;
}

void DirectionalLight::serialize(wFile& file)
{
    serializeBase(file);
    writeFloat(file, intensity);
    color.serialize(file);
    direction.serialize(file);
}

void DirectionalLight::import(wFile& file)
{
    importBase(file);
    intensity = readFloat(file);
    color.import(file);
    direction.import(file);
    keepFinite(&intensity, 1);
    keepFinite(&color.r, 4);
    keepFinite(&direction.x, 3);
}

// ---- SpotLight ---------------------------------------------------------------------------

SpotLight::SpotLight(const String& name, Renderer* renderer) : DirectionalLight(name, renderer, spotKind) {}

// Joins both sets of values: colour and direction from the base class, position and attenuation as
// for a point light, plus the two cone angles.
void SpotLight::setAgain()
{
    auto* target = static_cast<SpotRenderLight*>(renderLight.get());
    Color c = getColor();
    target->setDiffuse(c);
    target->setSpecular(c);
    target->setIntensity(intensity);
    target->setDirection(placeDirection(getDirection()));
    target->setPosition(placePoint(getLocation()));
    sendAttenuation(*target, getAttenuation(), radius);
    target->setTheta(beamWidth);
    target->setPhi(cutOffAngle);
    target->setEnabled(on);
}

void SpotLight::setLocation(const Vector3& value)
{
    location = value;
    setAgain();
}

void SpotLight::setAttenuation(const Vector3& value)
{
    attenuation = value;
    setAgain();
}

void SpotLight::setBeamWidth(float radians)
{
    beamWidth = radians;
    setAgain();
}

void SpotLight::setCutOffAngle(float radians)
{
    cutOffAngle = radians;
    setAgain();
}

void SpotLight::setRadius(float value)
{
    radius = value;
    setAgain();
}

// The link replaces the stored location at every read, as for a point light.
Vector3 SpotLight::getLocation()
{
    if (locationLink) location = locationLink->getValue(0);
    return location;
}

// Does not build on DirectionalLight::serialize, because location lies between colour and
// direction in this record.
void SpotLight::serialize(wFile& file)
{
    serializeBase(file);
    writeFloat(file, intensity);
    color.serialize(file);
    location.serialize(file);
    direction.serialize(file);
    attenuation.serialize(file);
    writeFloat(file, beamWidth);
    writeFloat(file, cutOffAngle);
    writeFloat(file, radius);
}

// Fields carry no tags, so a read out of step with serialize would shift every later value.
// Cleaning waits until the whole record has been read.
void SpotLight::import(wFile& file)
{
    importBase(file);
    intensity = readFloat(file);
    color.import(file);
    location.import(file);
    direction.import(file);
    attenuation.import(file);
    beamWidth = readFloat(file);
    cutOffAngle = readFloat(file);
    radius = readFloat(file);
    keepFinite(&intensity, 1);
    keepFinite(&color.r, 4);
    keepFinite(&location.x, 3);
    keepFinite(&direction.x, 3);
    keepFinite(&attenuation.x, 3);
    keepFinite(&beamWidth, 1);
    keepFinite(&cutOffAngle, 1);
    keepFinite(&radius, 1);
}
