#pragma once

#include "core/Array.h"
#include "core/Object.h"
#include "core/Vector3.h"

// The key data of a vertex animation: key fractions and, key by key, every point of the
// animated mesh. Equal tables are shared by their interpolators and stored once.
//
// Record: the keys, the key count again, the points per key, the first key's points in full,
// then every further key as one signed byte per component against the previous key with a
// per-key scale and offset. The deltas are lossy; every one is taken against the points as the
// reader rebuilds them, so the error does not add up from key to key.
class CoordinateKeyTable : public Object {
public:
    Array<float>& getKeys() { return keys; }
    const Array<float>& getKeys() const { return keys; }
    Array<Vector3>& getPoints() { return points; }
    const Array<Vector3>& getPoints() const { return points; }
    int getKeyCount() const { return keys.getCount(); }
    // The point count divided by the key count; 0 without keys.
    int getPointsPerKey() const;

    // Same key and point counts, keys within 1e-7 and points within a distance of 1e-7.
    bool equals(const CoordinateKeyTable& other) const;

    void serialize(wFile& file) override;
    void import(wFile& file) override;
    // The same read; false for a record whose counts disagree or that the file cannot hold
    // (the table is then left without keys and points).
    bool importRecord(wFile& file);

private:
    Array<float> keys;
    Array<Vector3> points;
};
