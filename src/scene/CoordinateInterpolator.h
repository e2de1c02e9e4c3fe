#pragma once

#include "core/Object.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector3.h"
#include "render/Mesh.h"
#include "scene/CoordinateKeyTable.h"

class TimeSensor;

// The named vertex animation that routes address. Its key data lives in a CoordinateKeyTable,
// which equal animations share. setFraction finds the key segment once per frame; the mesh
// then reads the interpolated points one by one through getPoint (Mesh::setVerticesFromInterpolator).
class CoordinateInterpolator : public Object, public PointSource {
public:
    // Every interpolator starts with a new, empty table of its own.
    explicit CoordinateInterpolator(const String& name = String("none"));

    void addKey(float key) { *keyTable->getKeys().append() = key; }
    // Points go in key by key: all points of key 0, then of key 1, and so on.
    void addKeyValue(const Vector3& point) { *keyTable->getPoints().append() = point; }
    Ref<CoordinateKeyTable> getKeyTable() const { return keyTable; }
    // An empty reference is replaced by a new, empty table: the interpolator always has one.
    void setKeyTable(const Ref<CoordinateKeyTable>& table);
    String getName() const { return name; }
    void setName(const String& value) { name = value; }

    void setTimeSensor(TimeSensor* sensor) { timeSensor = sensor; }
    TimeSensor* getTimeSensor() const { return timeSensor; }

    // Finds the segment of the fraction. Below the first key nothing changes, so the points of
    // the previous evaluation stay; exactly 1 holds the last key.
    void setFraction(float fraction);
    // Point i of the current segment; (0, 0, 0) for an index outside the key's points.
    Vector3 getPoint(int index) override;
    // How many points getPoint serves: the table's points per key.
    int getPointCount() override { return keyTable->getPointsPerKey(); }
    int getPointsPerKey() const { return keyTable->getPointsPerKey(); }
    float getSegmentFraction() const { return segmentFraction; }
    int getBaseOffset() const { return baseOffset; }
    int getNextOffset() const { return nextOffset; }

    // Record: the name only; the table is stored in the scene's key table list.
    void serialize(wFile& file) override;
    void import(wFile& file) override;

private:
    String name;
    Ref<CoordinateKeyTable> keyTable;
    int segment = 0;
    float segmentFraction = 0;
    int baseOffset = 0;
    int nextOffset = 0;
    TimeSensor* timeSensor = nullptr;
};
