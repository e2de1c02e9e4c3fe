/*
 * Turns the names held in a route into direct pointers between sensors, interpolators and scene
 * targets. resolveRoute tries four linkers in a fixed order, and each answers true once it has
 * made a link, which ends the search. The linkers compare names and, for most targets, the
 * destination field; they reach cameras, nodes and lights only through RouteTargets. The pointers
 * passed on are plain ones taken from the Refs in RouteSources, so linking by itself keeps no
 * source alive.
 */
#include "scene/Route.h"

#include "core/wFile.h"
#include "scene/CoordinateInterpolator.h"
#include "scene/OrientationInterpolator.h"
#include "scene/PositionInterpolator.h"
#include "scene/TimeSensor.h"

namespace {

// These must agree with the numbers that RouteTargets::getLightKind answers.
constexpr int directionalKind = 2;
constexpr int pointKind = 3;
constexpr int spotKind = 4;

// Neither field of the route is looked at: a sensor name at one end and an interpolator name at
// the other are enough. Among sensors of equal name the first in the list is linked, and the
// position list is searched before the other two.
bool linkSensor(const Route& route, const RouteSources& sources)
{
    String from = route.getFromNode();
    String to = route.getToNode();
    for (const Ref<TimeSensor>& sensor : sources.timeSensors) {
        if (!sensor || sensor->getName() != from) continue;
        for (const Ref<PositionInterpolator>& p : sources.positionInterpolators) {
            if (p && p->getName() == to) {
                p->setTimeSensor(sensor.get());
                return true;
            }
        }
        for (const Ref<OrientationInterpolator>& o : sources.orientationInterpolators) {
            if (o && o->getName() == to) {
                o->setTimeSensor(sensor.get());
                return true;
            }
        }
        for (const Ref<CoordinateInterpolator>& c : sources.coordinateInterpolators) {
            if (c && c->getName() == to) {
                c->setTimeSensor(sensor.get());
                return true;
            }
        }
    }
    return false;
}

// A light's place may be addressed by any of these three names; a node accepts "translation"
// alone.
bool isLocationField(const String& field)
{
    return field == "translation" || field == "position" || field == "location";
}

bool linkPosition(const Route& route, const RouteSources& sources, RouteTargets& targets)
{
    String from = route.getFromNode();
    String to = route.getToNode();
    String field = route.getToField();
    for (const Ref<PositionInterpolator>& p : sources.positionInterpolators) {
        if (!p || p->getName() != from) continue;
        // A camera is matched by name alone, so any destination field links its position.
        for (int i = 0; i < targets.getCameraCount(); ++i) {
            if (targets.getCameraName(i) == to) {
                targets.linkPosition(RouteTarget::camera, i, RouteField::position, p.get());
                return true;
            }
        }
        for (int i = 0; i < targets.getNodeCount(); ++i) {
            // A node of the right name but with another field does not end the search: later nodes
            // of that name and then the lights are still tried.
            if (targets.getNodeName(i) != to) continue;
            if (field == "translation") {
                targets.linkPosition(RouteTarget::node, i, RouteField::translation, p.get());
                return true;
            }
            if (field == "scale") {
                targets.linkPosition(RouteTarget::node, i, RouteField::scale, p.get());
                return true;
            }
        }
        for (int i = 0; i < targets.getLightCount(); ++i) {
            if (targets.getLightName(i) != to) continue;
            int kind = targets.getLightKind(i);
            // A directional light has a colour but no place. For kind 2 located is false and
            // coloured true, so "color" links while "location" falls through; kinds 3 and 4 take
            // both, and any other kind takes neither.
            bool located = kind == pointKind || kind == spotKind;
            bool coloured = located || kind == directionalKind;
            if (located && isLocationField(field)) {
                targets.linkPosition(RouteTarget::light, i, RouteField::location, p.get());
                return true;
            }
            if (coloured && field == "color") {
                targets.linkPosition(RouteTarget::light, i, RouteField::color, p.get());
                return true;
            }
        }
    }
    return false;
}

bool linkOrientation(const Route& route, const RouteSources& sources, RouteTargets& targets)
{
    String from = route.getFromNode();
    String to = route.getToNode();
    String field = route.getToField();
    for (const Ref<OrientationInterpolator>& o : sources.orientationInterpolators) {
        if (!o || o->getName() != from) continue;
        // As in linkPosition, the field is not consulted for a camera. The two cannot compete for
        // a route unless a position and an orientation interpolator share a name, and then
        // linkPosition has gone first.
        for (int i = 0; i < targets.getCameraCount(); ++i) {
            if (targets.getCameraName(i) == to) {
                targets.linkOrientation(RouteTarget::camera, i, RouteField::orientation, o.get());
                return true;
            }
        }
        for (int i = 0; i < targets.getNodeCount(); ++i) {
            if (targets.getNodeName(i) != to) continue;
            if (field == "rotation") {
                targets.linkOrientation(RouteTarget::node, i, RouteField::rotation, o.get());
                return true;
            }
            if (field == "scaleOrientation") {
                targets.linkOrientation(RouteTarget::node, i, RouteField::scaleOrientation, o.get());
                return true;
            }
        }
        for (int i = 0; i < targets.getLightCount(); ++i) {
            if (targets.getLightName(i) != to) continue;
            int kind = targets.getLightKind(i);
            // A point light shines the same way in all directions, so it is left out here.
            if ((kind == directionalKind || kind == spotKind) && field == "rotation") {
                targets.linkOrientation(RouteTarget::light, i, RouteField::rotation, o.get());
                return true;
            }
        }
    }
    return false;
}

// Compares the route's target with the coordinate name of a node, not with the node's own name.
// Just the first node with that name is linked, even if several share it.
bool linkCoordinate(const Route& route, const RouteSources& sources, RouteTargets& targets)
{
    String from = route.getFromNode();
    String to = route.getToNode();
    if (route.getToField() != "point") return false;
    for (const Ref<CoordinateInterpolator>& c : sources.coordinateInterpolators) {
        if (!c || c->getName() != from) continue;
        for (int i = 0; i < targets.getNodeCount(); ++i) {
            if (targets.getNodeCoordName(i) == to) {
                targets.linkCoordinate(i, c.get());
                return true;
            }
        }
    }
    return false;
}

} // namespace

Route::Route(const String& fromNode, const String& toNode, const String& fromField, const String& toField)
    : fromNode(fromNode), toNode(toNode), fromField(fromField), toField(toField)
{
}

void Route::serialize(wFile& file)
{
    fromNode.serialize(file);
    toNode.serialize(file);
    fromField.serialize(file);
    toField.serialize(file);
}

// The strings carry no tags, so they must be read in the order in which serialize writes them.
void Route::import(wFile& file)
{
    fromNode.import(file);
    toNode.import(file);
    fromField.import(file);
    toField.import(file);
}

// For "Move.set_translation" dot is 4, start 5 and underscore 8, so the field begins at 9.
// "Cam.position" has no underscore and keeps all after the dot; "Move." gives an empty field. The
// outputs must not be the same object as text, because t still points into it when node is
// assigned.
void splitRouteText(const String& text, String& node, String& field)
{
    const char* t = text.getText();
    int n = text.getLength();
    int dot = 0;
    while (dot < n && t[dot] != '.') ++dot;
    node = String(t, dot);
    if (dot >= n) {
        field = String();
        return;
    }
    int start = dot + 1;
    int underscore = start;
    while (underscore < n && t[underscore] != '_') ++underscore;
    if (underscore < n) start = underscore + 1;
    field = String(t + start, n - start);
}

// The order matters when names are shared: if a sensor and an interpolator have the same name and
// the target is an interpolator, the sensor takes the route.
void resolveRoute(const Route& route, const RouteSources& sources, RouteTargets& targets)
{
    if (linkSensor(route, sources)) return;
    if (linkPosition(route, sources, targets)) return;
    if (linkOrientation(route, sources, targets)) return;
    linkCoordinate(route, sources, targets);
}
