#pragma once

#include <cstdint>

// The layout of one vertex: a few switches that VertexBuffer::init turns into byte offsets,
// a stride and the device's flexible-vertex code, so callers write vertices by offset.
class VertexFormat {
public:
    VertexFormat();
    VertexFormat(const VertexFormat&) = default;
    VertexFormat& operator=(const VertexFormat&) = default;
    virtual ~VertexFormat() = default;

    // Callers that ask for a pre-transformed position switch the plain position off.
    void setTransformed(bool on) { transformed = on; }
    void setPosition(bool on) { position = on; }
    void setNormal(bool on) { normal = on; }
    void setPointSize(bool on) { pointSize = on; }
    void setDiffuse(bool on) { diffuse = on; }
    void setSpecular(bool on) { specular = on; }
    void setLastBetaUByte4(bool on) { lastBeta = on; }
    // 0 to 8 sets.
    void setTexCoordCount(int count);
    // Set 0-7, 1 to 4 components.
    void setTexCoordSize(int set, int components);
    // 0 to 5 weights (0 to 4 with the last-beta indices).
    void setBlendWeightCount(int count);

    // Computes the offsets and the stride from the switches.
    void layout();
    uint32_t getFVF() const;

    int getStride() const { return stride; }
    int getTransformedOffset() const { return transformedOffset; }
    int getPositionOffset() const { return positionOffset; }
    int getBlendWeightOffset() const { return blendWeightOffset; }
    int getLastBetaOffset() const { return lastBetaOffset; }
    int getNormalOffset() const { return normalOffset; }
    int getPointSizeOffset() const { return pointSizeOffset; }
    int getDiffuseOffset() const { return diffuseOffset; }
    int getSpecularOffset() const { return specularOffset; }
    int getTexCoordOffset(int set) const;
    int getTexCoordSize(int set) const;
    int getTexCoordCount() const { return texCoordCount; }
    int getBlendWeightCount() const { return blendWeightCount; }

private:
    int transformedOffset = -1;
    int positionOffset = -1;
    int blendWeightOffset = -1;
    int lastBetaOffset = -1;
    int normalOffset = -1;
    int pointSizeOffset = -1;
    int diffuseOffset = -1;
    int specularOffset = -1;
    int texCoordOffsets[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int stride = 0;

    bool transformed = false;
    bool position = true;
    bool normal = true;
    bool pointSize = false;
    bool diffuse = true;
    bool specular = false;

    int texCoordCount = 1;
    int texCoordSizes[8] = {2, 2, 2, 2, 2, 2, 2, 2};
    int blendWeightCount = 0;
    bool lastBeta = false;
};
