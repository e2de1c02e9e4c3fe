#pragma once

#include "core/Matrix.h"
#include "core/Object.h"
#include "core/String.h"
#include "core/Vector3.h"
#include "core/Vector4.h"

class PositionInterpolator;
class OrientationInterpolator;

// A named camera placement of a scene (a VRML Viewpoint): position, axis-angle orientation and
// field of view. Routes may link interpolators to its position and orientation; the getters then
// pull the animated values.
class OneCamera : public Object {
public:
    explicit OneCamera(const String& name = String());

    void setPosition(const Vector3& value) { position = value; }
    void setOrientation(const Vector4& value) { orientation = value; }
    void setFov(float radians) { fov = radians; }
    float getFov() const { return fov; }
    String getName() const { return name; }
    void setName(const String& value) { name = value; }

    // The stored values, first replaced by the linked interpolator's when there is one.
    Vector3 getPosition();
    Vector4 getOrientation();

    // matrix = the rotation of the orientation with the position as its translation row.
    void updateMatrix();
    // The placement (camera to scene, not inverted), the form Renderer::setViewTransform takes.
    Matrix getViewMatrix();
    // The placement last computed, without computing it again.
    const Matrix& getMatrix() const { return matrix; }

    void setPositionLink(PositionInterpolator* link) { positionLink = link; }
    void setOrientationLink(OrientationInterpolator* link) { orientationLink = link; }
    PositionInterpolator* getPositionLink() const { return positionLink; }
    OrientationInterpolator* getOrientationLink() const { return orientationLink; }

    // Record: name, matrix, position, orientation, fov. Links are not stored.
    void serialize(wFile& file) override;
    void import(wFile& file) override;

private:
    Matrix matrix;
    Vector3 position;
    Vector4 orientation{1, 0, 0, 0};
    float fov = 0;
    String name;
    PositionInterpolator* positionLink = nullptr;
    OrientationInterpolator* orientationLink = nullptr;
};
