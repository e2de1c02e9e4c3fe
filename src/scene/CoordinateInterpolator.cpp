/*
 * Turns a fraction into interpolated points in two steps: setFraction stores where two keys start
 * and how far to blend between them, and getPoint mixes the matching points on demand. The
 * fraction therefore has to be set before the points are read.
 */
#include "scene/CoordinateInterpolator.h"

#include "core/wFile.h"
#include "scene/keyFrames.h"

CoordinateInterpolator::CoordinateInterpolator(const String& name)
    : name(name), keyTable(new CoordinateKeyTable)
{
}

void CoordinateInterpolator::setKeyTable(const Ref<CoordinateKeyTable>& table)
{
    keyTable = table ? table : Ref<CoordinateKeyTable>(new CoordinateKeyTable);
}

void CoordinateInterpolator::setFraction(float fraction)
{
    const Array<float>& keys = keyTable->getKeys();
    int n = keys.getCount();
    if (n == 0) return;
    int p = keyTable->getPointsPerKey();
    KeySegment s;
    if (!findKeySegment(keys, n, segment, fraction, s)) return;
    // Points lie key by key, so key k starts at k * p: with 4 points per key, a segment from key 2
    // to key 3 gives the offsets 8 and 12.
    baseOffset = p * s.start;
    nextOffset = p * s.end;
    segmentFraction = s.t;
}

Vector3 CoordinateInterpolator::getPoint(int index)
{
    const Array<Vector3>& points = keyTable->getPoints();
    int p = keyTable->getPointsPerKey();
    // The offsets may stem from a table that has since been replaced.
    if (index < 0 || index >= p || baseOffset + index >= points.getCount() ||
        nextOffset + index >= points.getCount()) {
        return Vector3(0, 0, 0);
    }
    const Vector3& a = points[baseOffset + index];
    const Vector3& b = points[nextOffset + index];
    float t = segmentFraction;
    return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

void CoordinateInterpolator::serialize(wFile& file) { name.serialize(file); }

void CoordinateInterpolator::import(wFile& file) { name.import(file); }
