#pragma once

#include "core/Array.h"
#include "core/Object.h"
#include "core/Ref.h"
#include "core/String.h"

class TimeSensor;
class PositionInterpolator;
class OrientationInterpolator;
class CoordinateInterpolator;

// Names which sensor drives which interpolator, and which interpolator drives which field of a
// camera, node or light. Resolved into plain links when the scene is prepared; the source field
// is stored but never consulted.
class Route : public Object {
public:
    Route() = default;
    Route(const String& fromNode, const String& toNode, const String& fromField, const String& toField);

    String getFromNode() const { return fromNode; }
    String getToNode() const { return toNode; }
    String getFromField() const { return fromField; }
    String getToField() const { return toField; }

    // Record: fromNode, toNode, fromField, toField.
    void serialize(wFile& file) override;
    void import(wFile& file) override;

private:
    String fromNode;
    String toNode;
    String fromField;
    String toField;
};

// Splits a VRML route end such as "Move.set_translation" into the node ("Move": the text
// before the first '.', or the whole text) and the field ("translation": the text after the
// first '_' behind the '.', else all of the text after the '.', else empty).
void splitRouteText(const String& text, String& node, String& field);

// What a route can link besides interpolators, and the field it sets.
enum class RouteTarget { camera, node, light };
enum class RouteField { position, orientation, translation, rotation, scale, scaleOrientation, coordinate, location, color };

// The scene's cameras, nodes and lights as route resolution sees them, by index in list order.
// The scene container implements it over its own lists.
class RouteTargets {
public:
    virtual ~RouteTargets() = default;
    virtual int getCameraCount() const = 0;
    virtual String getCameraName(int index) const = 0;
    virtual int getNodeCount() const = 0;
    virtual String getNodeName(int index) const = 0;
    // The name under which routes address the node's vertex animation.
    virtual String getNodeCoordName(int index) const = 0;
    virtual int getLightCount() const = 0;
    virtual String getLightName(int index) const = 0;
    // 2 directional, 3 point, 4 spot.
    virtual int getLightKind(int index) const = 0;

    // Camera: position. Node: translation or scale. Light: location or color.
    virtual void linkPosition(RouteTarget target, int index, RouteField field, PositionInterpolator* source) = 0;
    // Camera: orientation. Node: rotation or scaleOrientation. Light: rotation.
    virtual void linkOrientation(RouteTarget target, int index, RouteField field, OrientationInterpolator* source) = 0;
    // A node's vertex animation.
    virtual void linkCoordinate(int nodeIndex, CoordinateInterpolator* source) = 0;
};

// The scene's animation lists, in list order.
struct RouteSources {
    const Array<Ref<TimeSensor>>& timeSensors;
    const Array<Ref<PositionInterpolator>>& positionInterpolators;
    const Array<Ref<OrientationInterpolator>>& orientationInterpolators;
    const Array<Ref<CoordinateInterpolator>>& coordinateInterpolators;
};

// Makes the one link a route names; names compare exactly. In this order: a sensor to the first
// interpolator of that name (position, then orientation, then coordinate); a position
// interpolator to a camera, else a node's translation or scale, else a light's location or
// colour; an orientation interpolator to a camera, else a node's rotation or scale orientation,
// else a directional or spot light's rotation; a coordinate interpolator to the node whose
// coordinate name matches, for the field "point". The first link made ends the route; a route
// that matches nothing links nothing. Relinking a field replaces its earlier link.
void resolveRoute(const Route& route, const RouteSources& sources, RouteTargets& targets);
