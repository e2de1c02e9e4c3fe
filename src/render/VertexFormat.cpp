/*
 * Describes which elements a vertex holds, assigns each its byte offset and produces the matching
 * Direct3D vertex format code. layout and getFVF make the same choices from the same fields, and
 * the two must change together, because Direct3D derives element positions from the code alone.
 * Changing a field or calling a setter leaves offsets and stride as they were until layout runs
 * again.
 */
#include "render/VertexFormat.h"

#include "host/gfx/GfxTypes.h"

VertexFormat::VertexFormat() = default;

void VertexFormat::setTexCoordCount(int count)
{
    texCoordCount = count < 0 ? 0 : (count > 8 ? 8 : count);
}

void VertexFormat::setTexCoordSize(int set, int components)
{
    if (set < 0 || set >= 8) return;
    // The clamp keeps the value a usable index into the size codes of getFVF. A size may be set
    // for a set not yet in use; it counts once texCoordCount reaches that set.
    texCoordSizes[set] = components < 1 ? 1 : (components > 4 ? 4 : components);
}

void VertexFormat::setBlendWeightCount(int count)
{
    blendWeightCount = count < 0 ? 0 : (count > 5 ? 5 : count);
}

void VertexFormat::layout()
{
    int offset = 0;
    // Clearing first leaves -1 for absent elements, so no offset from an earlier layout survives.
    transformedOffset = positionOffset = blendWeightOffset = lastBetaOffset = -1;
    normalOffset = pointSizeOffset = diffuseOffset = specularOffset = -1;
    // Position, normal and one two-component texture set give offsets 0, 12 and 24 and a stride of
    // 32. Without blend weights lastBeta is ignored; with them, transformed is.
    if (blendWeightCount == 0) {
        if (position) {
            positionOffset = offset;
            offset += 12;
        }
        if (transformed) {
            transformedOffset = offset;
            offset += 16;
        }
    } else {
        if (position) {
            positionOffset = 0;
            offset += 12;
        }
        blendWeightOffset = offset;
        offset += 4 * blendWeightCount;
        if (lastBeta) {
            lastBetaOffset = offset;
            offset += 4;
        }
    }
    if (normal) {
        normalOffset = offset;
        offset += 12;
    }
    if (pointSize) {
        pointSizeOffset = offset;
        offset += 4;
    }
    if (diffuse) {
        diffuseOffset = offset;
        offset += 4;
    }
    if (specular) {
        specularOffset = offset;
        offset += 4;
    }
    for (int set = 0; set < 8; set++) {
        if (set < texCoordCount) {
            texCoordOffsets[set] = offset;
            offset += 4 * texCoordSizes[set];
        } else {
            texCoordOffsets[set] = -1;
        }
    }
    stride = offset;
}

uint32_t VertexFormat::getFVF() const
{
    uint32_t code = 0;
    if (blendWeightCount == 0) {
        if (position) code |= Fvf::Xyz;
        if (transformed) code |= Fvf::XyzRhw;
    } else {
        int n = blendWeightCount + (lastBeta ? 1 : 0);
        // Direct3D's blended position codes rise in steps of 2 from 6 for one weight. The packed
        // last beta counts as a further weight: three weights plus lastBeta give n = 4 and code
        // 12, matching the 16 bytes layout reserves.
        code |= static_cast<uint32_t>(4 + 2 * n);
        if (lastBeta) code |= Fvf::LastBetaUByte4;
    }
    if (normal) code |= Fvf::Normal;
    if (pointSize) code |= Fvf::PSize;
    if (diffuse) code |= Fvf::Diffuse;
    if (specular) code |= Fvf::Specular;
    code |= Fvf::texCount(static_cast<uint32_t>(texCoordCount));
    // Direct3D's size codes: 1 component 3, 2 components 0, 3 components 1, 4 components 2.
    static const uint32_t sizeCodes[5] = {0, 3, 0, 1, 2};
    // Each set has two bits from bit 16 up, so three components in set 1 add 1 << 18.
    for (int set = 0; set < texCoordCount; set++)
        code |= sizeCodes[texCoordSizes[set]] << (16 + 2 * set);
    return code;
}

// The answer is -1 both for a set number out of range and for a set that the last layout left
// unused.
int VertexFormat::getTexCoordOffset(int set) const { return set >= 0 && set < 8 ? texCoordOffsets[set] : -1; }

int VertexFormat::getTexCoordSize(int set) const { return set >= 0 && set < 8 ? texCoordSizes[set] : 0; }
