#pragma once

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Object.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector3.h"

class Renderer;
class RenderLight;
class PointRenderLight;
class OneMesh;
class PositionInterpolator;
class OrientationInterpolator;

// Where the scene being lit stands: the identity, except while MeshContainer::placeLights runs,
// when it holds the scene's placement times the renderer's object pre-transform. Every scene
// light places its position and direction by it.
extern Matrix sceneLightMatrix;

// A light of a scene. Each kind owns one renderer light of the matching kind and sends its
// current, possibly animated, values to it in setAgain, which every setter calls; the scene
// calls it again at every placement. Users dispatch on the kind to reach a kind's setters.
class OneLight : public Object {
public:
    static constexpr int directionalKind = 2;
    static constexpr int pointKind = 3;
    static constexpr int spotKind = 4;

    ~OneLight() override;

    // Sends the light to its renderer light; the base only logs.
    virtual void setAgain();

    void setOn(bool value);
    bool isOn() const { return on; }
    String getName() const { return name; }
    void setName(const String& value);
    int getKind() const { return kind; }

    // The node whose world matrix moves the light; set by MeshContainer::prepare.
    OneMesh* getParent() const { return parent; }
    void setParent(OneMesh* node) { parent = node; }
    Renderer* getRenderer() const { return renderer; }
    // A renderer other than the one the light was made with gets a new renderer light; the old
    // one gives its light slot back.
    void setRenderer(Renderer* value);
    RenderLight* getRenderLight() const { return renderLight.get(); }

protected:
    OneLight(const String& name, Renderer* renderer, int kind);

    // A position placed by the parent's world matrix, then by sceneLightMatrix.
    Vector3 placePoint(Vector3 p) const;
    // A direction placed the same way, without translation and without renormalising.
    Vector3 placeDirection(Vector3 d) const;
    // The attenuation factors for the device: the linear one divided by the radius, the
    // quadratic one by its square. A radius that is not positive, or factors that would not be
    // finite, send the factors unscaled (logged once); nothing non-finite reaches the device.
    void sendAttenuation(PointRenderLight& target, const Vector3& factors, float radius);

    // The record part every kind starts with: name, kind, on.
    void serializeBase(wFile& file);
    void importBase(wFile& file);

    String name;
    int kind;
    bool on = false;
    OneMesh* parent = nullptr;
    Renderer* renderer;
    Ref<RenderLight> renderLight;
    bool attenuationLogged = false;
};

// Kind 3: light from a point in all directions.
class PointLight : public OneLight {
public:
    PointLight(const String& name, Renderer* renderer);

    void setAgain() override;

    void setIntensity(float value);
    float getIntensity() const { return intensity; }
    void setColor(const Color& value);
    void setLocation(const Vector3& value);
    void setAttenuation(const Vector3& value);
    void setRadius(float value);
    float getRadius() const { return radius; }
    // The animated values: colorLink's (r, g, b) with alpha 1, locationLink's position.
    Color getColor();
    Vector3 getLocation();
    Vector3 getAttenuation() const { return attenuation; }

    void setLocationLink(PositionInterpolator* link) { locationLink = link; }
    void setColorLink(PositionInterpolator* link) { colorLink = link; }
    PositionInterpolator* getLocationLink() const { return locationLink; }
    PositionInterpolator* getColorLink() const { return colorLink; }

    // Record: name, kind, on; location, attenuation, intensity, color, radius.
    void serialize(wFile& file) override;
    void import(wFile& file) override;

private:
    Vector3 location;
    Vector3 attenuation;
    float intensity = 0;
    Color color{0, 0, 0, 1};
    float radius = 0;
    PositionInterpolator* locationLink = nullptr;
    PositionInterpolator* colorLink = nullptr;
};

// Kind 2: parallel light along a direction. SpotLight shares its intensity, colour and
// direction, so setIntensity, setColor and setDirection serve both kinds.
class DirectionalLight : public OneLight {
public:
    DirectionalLight(const String& name, Renderer* renderer);

    void setAgain() override;

    void setIntensity(float value);
    float getIntensity() const { return intensity; }
    void setColor(const Color& value);
    void setDirection(const Vector3& value);
    // The animated values: colorLink's (r, g, b) with alpha 1; rotationLink's axis as the
    // direction (its angle is ignored).
    Color getColor();
    Vector3 getDirection();

    void setColorLink(PositionInterpolator* link) { colorLink = link; }
    void setRotationLink(OrientationInterpolator* link) { rotationLink = link; }
    PositionInterpolator* getColorLink() const { return colorLink; }
    OrientationInterpolator* getRotationLink() const { return rotationLink; }

    // Record: name, kind, on; intensity, color, direction.
    void serialize(wFile& file) override;
    void import(wFile& file) override;

protected:
    DirectionalLight(const String& name, Renderer* renderer, int kind);

    float intensity = 0;
    Color color{0, 0, 0, 1};
    Vector3 direction;
    PositionInterpolator* colorLink = nullptr;
    OrientationInterpolator* rotationLink = nullptr;
};

// Kind 4: light from a point within a cone about a direction; the beam width is the inner cone
// of full intensity, the cut-off angle the outer one where the light ends.
class SpotLight : public DirectionalLight {
public:
    SpotLight(const String& name, Renderer* renderer);

    void setAgain() override;

    void setLocation(const Vector3& value);
    void setAttenuation(const Vector3& value);
    void setBeamWidth(float radians);
    void setCutOffAngle(float radians);
    void setRadius(float value);
    float getBeamWidth() const { return beamWidth; }
    float getCutOffAngle() const { return cutOffAngle; }
    float getRadius() const { return radius; }
    Vector3 getLocation();
    Vector3 getAttenuation() const { return attenuation; }

    void setLocationLink(PositionInterpolator* link) { locationLink = link; }
    PositionInterpolator* getLocationLink() const { return locationLink; }

    // Record: name, kind, on; intensity, color, location, direction, attenuation, beamWidth,
    // cutOffAngle, radius.
    void serialize(wFile& file) override;
    void import(wFile& file) override;

private:
    Vector3 location;
    Vector3 attenuation;
    float beamWidth = 0;
    float cutOffAngle = 0;
    float radius = 0;
    PositionInterpolator* locationLink = nullptr;
};
