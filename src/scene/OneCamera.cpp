/*
 * Builds a camera's placement matrix on demand: the view matrix request recomputes it through the
 * getters, which first overwrite the stored position and orientation from a linked interpolator,
 * so linked values replace set ones.
 */
#include "scene/OneCamera.h"

#include "core/mathHelpers.h"
#include "core/wFile.h"
#include "scene/OrientationInterpolator.h"
#include "scene/PositionInterpolator.h"

OneCamera::OneCamera(const String& name) : name(name) {}

Vector3 OneCamera::getPosition()
{
    if (positionLink) position = positionLink->getValue(0);
    return position;
}

Vector4 OneCamera::getOrientation()
{
    if (orientationLink) orientation = orientationLink->getValue(0);
    return orientation;
}

void OneCamera::updateMatrix()
{
    matrix = getOrientation().getRotationMatrix();
    // The translation goes in second, since the assignment above replaces the whole matrix.
    matrix.setTranslation(getPosition());
}

Matrix OneCamera::getViewMatrix()
{
    updateMatrix();
    return matrix;
}

void OneCamera::serialize(wFile& file)
{
    name.serialize(file);
    // This is the matrix last computed; no link is pulled while writing.
    matrix.serialize(file);
    position.serialize(file);
    orientation.serialize(file);
    file.write(&fov, 4);
}

void OneCamera::import(wFile& file)
{
    name.import(file);
    matrix.import(file);
    position.import(file);
    orientation.import(file);
    file.read(&fov, 4);
    keepFinite(matrix.data(), 16);
    keepFinite(&position.x, 3);
    keepFinite(&orientation.x, 4);
    keepFinite(&fov, 1);
}
