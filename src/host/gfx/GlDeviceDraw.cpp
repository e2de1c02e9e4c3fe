/*
 * Turns one indexed draw call and the device's Direct3D-style state into OpenGL calls. doDraw runs
 * the steps in a fixed order: context, target, raster state, clip planes, choice of program,
 * uniform values, then program binding, uniform upload, textures, vertex arrays and the draw.
 * Dirty bits say which groups of state to work out again, while serial numbers, sampler copies,
 * sent pointers and bound names record what GL already holds. Code that changes those GL objects
 * or bindings elsewhere has to keep the records in step, or a needed call is left out here.
 */
#include <epoxy/gl.h>

#include <cmath>
#include <cstring>

#include "host/gfx/GlDevice.h"
#include "host/gfx/GlslGenerator.h"
#include "host/gfx/glObjects.h"

// The draw path of GlDevice: every GL state is derived from the device state at draw time.
// Only the groups that changed since the last draw are sent, each group whole: a change of any
// render state or of the target sends the whole raster state (about 25 GL calls, little next
// to a draw), a change of the keyed states a new program, and so on.

namespace {

// The comparison value indexes the table directly, so 4 gives GL_LEQUAL. Entry 0 and values above
// 8 both give GL_ALWAYS, so an unset or unknown value lets fragments pass and never reads beyond
// the nine entries.
GLenum compareFunction(uint32_t cmp)
{
    static const GLenum table[9] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return cmp <= 8 ? table[cmp] : GL_ALWAYS;
}

// The same factor can translate differently on the two sides of the blend, hence the destination
// flag. A value outside the enum matches no case and ends as GL_ONE.
GLenum blendFactor(uint32_t blend, bool destination)
{
    switch (static_cast<Blend>(blend)) {
    case Blend::Zero: return GL_ZERO;
    case Blend::One: return GL_ONE;
    case Blend::SrcColor: return GL_SRC_COLOR;
    case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha: return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha: return GL_DST_ALPHA;
    case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor: return GL_DST_COLOR;
    case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    // GL 2.1 refuses the saturated factor as a destination.
    case Blend::SrcAlphaSat: return destination ? GL_ONE : GL_SRC_ALPHA_SATURATE;
    // The Both factors name a pair: the source side gets the named factor and the destination side
    // its complement.
    case Blend::BothSrcAlpha: return destination ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    case Blend::BothInvSrcAlpha: return destination ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA;
    }
    return GL_ONE;
}

// The names cross over here: GL_INCR and GL_DECR clamp at the ends of the stencil range, so they
// serve the Sat operations, and the plain Incr and Decr need the WRAP forms. With 8 stencil bits,
// 255 stays 255 under IncrSat and becomes 0 under Incr. Unknown values keep the stored stencil.
GLenum stencilOperation(uint32_t op)
{
    switch (static_cast<StencilOp>(op)) {
    case StencilOp::Keep: return GL_KEEP;
    case StencilOp::Zero: return GL_ZERO;
    case StencilOp::Replace: return GL_REPLACE;
    case StencilOp::IncrSat: return GL_INCR;
    case StencilOp::DecrSat: return GL_DECR;
    case StencilOp::Invert: return GL_INVERT;
    case StencilOp::Incr: return GL_INCR_WRAP;
    case StencilOp::Decr: return GL_DECR_WRAP;
    }
    return GL_KEEP;
}

GLenum blendEquation(uint32_t op)
{
    switch (static_cast<BlendOp>(op)) {
    case BlendOp::Add: return GL_FUNC_ADD;
    case BlendOp::Subtract: return GL_FUNC_SUBTRACT;
    case BlendOp::RevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::Min: return GL_MIN;
    case BlendOp::Max: return GL_MAX;
    }
    return GL_FUNC_ADD;
}

GLenum addressMode(uint32_t address)
{
    switch (static_cast<Address>(address)) {
    case Address::Wrap: return GL_REPEAT;
    case Address::Mirror: return GL_MIRRORED_REPEAT;
    case Address::Clamp: return GL_CLAMP_TO_EDGE;
    case Address::Border: return GL_CLAMP_TO_BORDER;
    // Mirroring once needs an extension in GL 2.1. Without either one the mode falls back to edge
    // clamping, which matches it for coordinates from 0 to 1 and loses just the mirrored copy
    // below 0.
    case Address::MirrorOnce:
        return epoxy_has_gl_extension("GL_EXT_texture_mirror_clamp") ||
                       epoxy_has_gl_extension("GL_ARB_texture_mirror_clamp_to_edge")
                   ? GL_MIRROR_CLAMP_TO_EDGE_EXT
                   : GL_CLAMP_TO_EDGE;
    }
    return GL_REPEAT;
}

// Reinterprets the 32 bits as a float without converting the number: 0x3F800000 becomes 1.0f, not
// 1065353216.0f. memcpy does this without breaking the aliasing rules, as a pointer cast would.
float bitsFloat(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Unpacks alpha from the top byte, then red, green and blue, into RGBA order with each byte
// divided by 255. 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128/255, about 0.502. The
// caller provides room for four floats.
void colourOf(uint32_t argb, float out[4])
{
    out[0] = ((argb >> 16) & 0xFF) / 255.0f;
    out[1] = ((argb >> 8) & 0xFF) / 255.0f;
    out[2] = (argb & 0xFF) / 255.0f;
    out[3] = (argb >> 24) / 255.0f;
}

void colourOf(const GfxColorValue& c, float out[4])
{
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// Copies the elements in storage order. No transpose is made here, and the upload passes GL_FALSE,
// so GL reads the same sixteen floats in its own column order.
void matrixOf(const Matrix& m, float out[16]) { std::memcpy(out, m.data(), sizeof(float) * 16); }

// The fixed remap of Direct3D clip space to GL's: z' = 2z - w, y' = -y (targets are stored top
// row first).
const Matrix& clipRemap()
{
    // Points are row vectors, so the -1 in the fourth row, third column is what subtracts w from
    // z. With w = 1, a depth of 0 becomes -1, 0.5 becomes 0 and 1 stays 1, which fills GL's depth
    // range.
    static const Matrix r(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1);
    return r;
}

// The inverse transpose of the upper 3x3 of a row-vector matrix, row by row.
void normalMatrixOf(const Matrix& m, float out[9])
{
    // The products are taken in double, so that subtracting nearly equal ones loses less precision
    // before the result is narrowed to float.
    double a[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) a[i][j] = m.get(i, j);
    double c[3][3];
    c[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    c[0][1] = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    c[0][2] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    c[1][0] = a[0][2] * a[2][1] - a[0][1] * a[2][2];
    c[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
    c[1][2] = a[0][1] * a[2][0] - a[0][0] * a[2][1];
    c[2][0] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    c[2][1] = a[0][2] * a[1][0] - a[0][0] * a[1][2];
    c[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    // Expands the determinant along the first row, reusing the cofactors above. A scale of diag(2,
    // 1, 1) has cofactors 1, 2, 2 on the diagonal and determinant 2, giving diag(0.5, 1, 1). A
    // determinant of 1e-30 or less in size turns the whole result to zeros, which avoids a
    // division by zero.
    double det = a[0][0] * c[0][0] + a[0][1] * c[0][1] + a[0][2] * c[0][2];
    // The cofactor matrix over the determinant is the inverse transpose.
    double scale = std::fabs(det) > 1e-30 ? 1.0 / det : 0.0;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) out[i * 3 + j] = static_cast<float>(c[i][j] * scale);
}

} // namespace

// Sends the complete raster group, with an explicit disable for each switch that is off, because
// GL keeps whatever the previous draw left enabled. doDraw calls it after bindTarget, since part
// of the result depends on the depth target.
void GlDevice::applyRasterState()
{
    const uint32_t* r = current.render;
    auto rs = [r](RenderState s) { return r[gfxValue(s)]; };
    bool depth = current.depthTarget != nullptr;
    if (depth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(compareFunction(rs(RenderState::ZFunc)));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    // The bias becomes a constant polygon offset with no slope term. It is negated because a
    // larger bias must bring the surface nearer: 3 gives -3 units. Fill and line offsets are
    // switched together, as the polygon mode set further down may draw triangles as lines.
    uint32_t bias = rs(RenderState::ZBias);
    if (bias) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_POLYGON_OFFSET_LINE);
        glPolygonOffset(0.0f, -static_cast<float>(bias));
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_POLYGON_OFFSET_LINE);
    }
    uint32_t cull = rs(RenderState::CullMode);
    if (cull == gfxValue(Cull::None)) {
        glDisable(GL_CULL_FACE);
    } else {
        // Every target is drawn through the y flip, which reverses GL's view of the winding.
        const bool flipped = true;
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Culling one winding makes the other the front. Culling Ccw would call for GL_CW as the
        // front face, and the flip turns that into GL_CCW: true != true is false. Any other
        // culling value gives GL_CW. If the y flip in clipRemap goes, this has to change with it.
        glFrontFace(((cull == gfxValue(Cull::Ccw)) != flipped) ? GL_CW : GL_CCW);
    }
    glShadeModel(rs(RenderState::ShadeMode) == gfxValue(Shade::Flat) ? GL_FLAT : GL_SMOOTH);
    uint32_t fill = rs(RenderState::FillMode);
    glPolygonMode(GL_FRONT_AND_BACK, fill == gfxValue(Fill::Point) ? GL_POINT : fill == gfxValue(Fill::Wireframe) ? GL_LINE : GL_FILL);
    if (rs(RenderState::AlphaBlendEnable)) {
        glEnable(GL_BLEND);
        // Each side is translated on its own first, then the source may override the destination.
        // BothSrcAlpha as source with Zero as destination ends as GL_SRC_ALPHA and
        // GL_ONE_MINUS_SRC_ALPHA.
        uint32_t src = rs(RenderState::SrcBlend), dst = rs(RenderState::DestBlend);
        GLenum s = blendFactor(src, false), d = blendFactor(dst, true);
        // The Both factors as a source set the destination factor too.
        if (src == gfxValue(Blend::BothSrcAlpha)) d = GL_ONE_MINUS_SRC_ALPHA;
        if (src == gfxValue(Blend::BothInvSrcAlpha)) d = GL_SRC_ALPHA;
        glBlendFunc(s, d);
        glBlendEquation(blendEquation(rs(RenderState::BlendOp)));
    } else {
        glDisable(GL_BLEND);
    }
    uint32_t mask = rs(RenderState::ColorWriteEnable);
    glColorMask((mask & ColorWrite::Red) != 0, (mask & ColorWrite::Green) != 0, (mask & ColorWrite::Blue) != 0,
                (mask & ColorWrite::Alpha) != 0);
    // The stencil test also asks for a depth target, because stencil bits are kept in the
    // depth-stencil surface.
    if (rs(RenderState::StencilEnable) && depth) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(compareFunction(rs(RenderState::StencilFunc)), static_cast<GLint>(rs(RenderState::StencilRef)),
                      rs(RenderState::StencilMask));
        glStencilOp(stencilOperation(rs(RenderState::StencilFail)), stencilOperation(rs(RenderState::StencilZFail)),
                    stencilOperation(rs(RenderState::StencilPass)));
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    // Sent even when the stencil test is off, since glClear obeys this mask too.
    glStencilMask(rs(RenderState::StencilWriteMask));
    uint32_t planes = rs(RenderState::ClipPlaneEnable);
    for (uint32_t i = 0; i < gfxClipPlaneCount; i++) {
        if (planes & (1u << i))
            glEnable(GL_CLIP_PLANE0 + i);
        else
            glDisable(GL_CLIP_PLANE0 + i);
    }
    if (rs(RenderState::MultiSampleAntiAlias))
        glEnable(GL_MULTISAMPLE);
    else
        glDisable(GL_MULTISAMPLE);
    // While this flag is set, doDraw sends the raster state even if neither the render states nor
    // the target changed.
    rasterDirty = false;
}

// Sends the coefficients of all planes, enabled or not; switching them on is left to
// applyRasterState. GL multiplies a plane by the inverse of the modelview matrix current at this
// call, so the coefficients arrive unchanged only while that matrix is the identity.
void GlDevice::applyClipPlanes()
{
    for (uint32_t i = 0; i < gfxClipPlaneCount; i++) {
        GLdouble e[4];
        for (int k = 0; k < 4; k++) e[k] = current.clipPlanes[i][k];
        glClipPlane(GL_CLIP_PLANE0 + i, e);
    }
}

// Recomputes the uniform values of the groups named in the changed bits and raises the serial of
// each group it touches. It makes no GL calls, so it can run before a program is bound.
// uploadUniforms later compares the serials with those a program last saw; a value changed here
// without raising its serial would not reach programs that are up to date.
void GlDevice::computeUniforms(uint32_t changed)
{
    GlUniformValues& u = *uniforms;
    if (changed & GfxDirty::Transforms) {
        transformSerial++;
        Matrix worldView = current.world * current.view;
        matrixOf(worldView, u.worldView);
        // With row vectors the product reads left to right: world, view, projection, then the
        // remap to GL clip space. The remap must come last, as it works on clip coordinates.
        matrixOf(worldView * current.projection * clipRemap(), u.worldViewProjection);
        matrixOf(current.world, u.world);
        normalMatrixOf(worldView, u.normalMatrix);
        for (int s = 0; s < int(gfxStageCount); s++) matrixOf(current.textureMatrix[s], u.texMatrix[s]);
    }
    // Camera-space lights depend on the view only; world changes (one per mesh) leave them.
    bool viewChanged = (changed & GfxDirty::Transforms) && std::memcmp(u.lightView, current.view.data(), sizeof(u.lightView)) != 0;
    // lightView holds the view that the stored light values were computed with. A change of the
    // lights recomputes them even under the same view; a change of transforms does so only if the
    // view's bytes differ.
    if ((changed & GfxDirty::Lights) || viewChanged) {
        lightSerial++;
        std::memcpy(u.lightView, current.view.data(), sizeof(u.lightView));
        const Matrix& v = current.view;
        for (int i = 0; i < int(gfxLightCount); i++) {
            const GfxLight& l = current.lights[i];
            // Lights are kept in world space and moved into camera space for each draw.
            const GfxVector& p = l.position;
            // A position is a point, so it takes the translation in the view's fourth row; the
            // direction below is a vector and leaves it out.
            for (int k = 0; k < 3; k++)
                u.lightPosition[i][k] = p.x * v.get(0, k) + p.y * v.get(1, k) + p.z * v.get(2, k) + v.get(3, k);
            float d[3];
            for (int k = 0; k < 3; k++)
                d[k] = l.direction.x * v.get(0, k) + l.direction.y * v.get(1, k) + l.direction.z * v.get(2, k);
            // Normalised after the move to camera space, since the view may scale. A zero
            // direction stays zero and is not divided by its length.
            float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (int k = 0; k < 3; k++) u.lightDirection[i][k] = length > 0 ? d[k] / length : 0.0f;
            colourOf(l.diffuse, u.lightDiffuse[i]);
            colourOf(l.specular, u.lightSpecular[i]);
            colourOf(l.ambient, u.lightAmbient[i]);
            u.lightAttenuation[i][0] = l.attenuation0;
            u.lightAttenuation[i][1] = l.attenuation1;
            u.lightAttenuation[i][2] = l.attenuation2;
            u.lightRange[i] = l.range;
            // theta and phi are full cone angles, so half of each is the angle from the axis.
            // Storing cosines lets a shader compare them with a dot product: a phi of 90 degrees
            // gives cos 45, about 0.707.
            u.lightSpot[i][0] = std::cos(l.theta * 0.5f);
            u.lightSpot[i][1] = std::cos(l.phi * 0.5f);
            u.lightSpot[i][2] = l.falloff;
        }
    }
    // Render states belong to this condition because the global ambient colour is one of them.
    if (changed & (GfxDirty::Material | GfxDirty::RenderStates)) {
        materialSerial++;
        const GfxMaterial& m = current.material;
        colourOf(m.diffuse, u.materialDiffuse);
        colourOf(m.ambient, u.materialAmbient);
        colourOf(m.specular, u.materialSpecular);
        colourOf(m.emissive, u.materialEmissive);
        u.materialPower = m.power;
        colourOf(current.render[gfxValue(RenderState::Ambient)], u.ambient);
    }
    if (changed & (GfxDirty::RenderStates | GfxDirty::StageStates)) {
        constantSerial++;
        const uint32_t* r = current.render;
        colourOf(r[gfxValue(RenderState::TextureFactor)], u.textureFactor);
        // colourOf writes four floats, while fogColor is uploaded as three. The local array takes
        // all four and the copy stops at the size of fogColor, which leaves out alpha.
        float fog[4];
        colourOf(r[gfxValue(RenderState::FogColor)], fog);
        std::memcpy(u.fogColor, fog, sizeof(u.fogColor));
        // Fog distances and the bump matrix entries are floats whose bits are stored in integer
        // state slots, so they are reinterpreted and not converted.
        u.fog[0] = bitsFloat(r[gfxValue(RenderState::FogStart)]);
        u.fog[1] = bitsFloat(r[gfxValue(RenderState::FogEnd)]);
        u.alphaRef = static_cast<float>(r[gfxValue(RenderState::AlphaRef)]);
        for (int s = 0; s < int(gfxStageCount); s++) {
            const uint32_t* ss = current.stage[s];
            u.bumpMatrix[s][0] = bitsFloat(ss[gfxValue(StageState::BumpEnvMat00)]);
            u.bumpMatrix[s][1] = bitsFloat(ss[gfxValue(StageState::BumpEnvMat01)]);
            u.bumpMatrix[s][2] = bitsFloat(ss[gfxValue(StageState::BumpEnvMat10)]);
            u.bumpMatrix[s][3] = bitsFloat(ss[gfxValue(StageState::BumpEnvMat11)]);
        }
    }
}

// Brings one program up to date with the stored values. Uniforms belong to a program, so each
// program remembers the serials it last received: one that saw transform serial 4 and returns at
// serial 6 gets a single upload of the latest values. glUniform calls act on the program in use,
// so p must already be bound. A negative location marks a uniform that the program lacks, and it
// is skipped.
void GlDevice::uploadUniforms(GlProgram& p)
{
    const GlUniformValues& u = *uniforms;
    if (p.seenTransforms != transformSerial) {
        p.seenTransforms = transformSerial;
        if (p.worldView >= 0) glUniformMatrix4fv(p.worldView, 1, GL_FALSE, u.worldView);
        if (p.worldViewProjection >= 0) glUniformMatrix4fv(p.worldViewProjection, 1, GL_FALSE, u.worldViewProjection);
        if (p.world >= 0) glUniformMatrix4fv(p.world, 1, GL_FALSE, u.world);
        if (p.normalMatrix >= 0) glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, u.normalMatrix);
        for (int s = 0; s < int(gfxStageCount); s++)
            if (p.texMatrix[s] >= 0) glUniformMatrix4fv(p.texMatrix[s], 1, GL_FALSE, u.texMatrix[s]);
    }
    if (p.seenLights != lightSerial) {
        p.seenLights = lightSerial;
        for (int i = 0; i < int(gfxLightCount); i++) {
            if (p.lightPosition[i] >= 0) glUniform3fv(p.lightPosition[i], 1, u.lightPosition[i]);
            if (p.lightDirection[i] >= 0) glUniform3fv(p.lightDirection[i], 1, u.lightDirection[i]);
            if (p.lightDiffuse[i] >= 0) glUniform4fv(p.lightDiffuse[i], 1, u.lightDiffuse[i]);
            if (p.lightSpecular[i] >= 0) glUniform4fv(p.lightSpecular[i], 1, u.lightSpecular[i]);
            if (p.lightAmbient[i] >= 0) glUniform4fv(p.lightAmbient[i], 1, u.lightAmbient[i]);
            if (p.lightAttenuation[i] >= 0) glUniform3fv(p.lightAttenuation[i], 1, u.lightAttenuation[i]);
            if (p.lightRange[i] >= 0) glUniform1f(p.lightRange[i], u.lightRange[i]);
            if (p.lightSpot[i] >= 0) glUniform3fv(p.lightSpot[i], 1, u.lightSpot[i]);
        }
    }
    if (p.seenMaterial != materialSerial) {
        p.seenMaterial = materialSerial;
        if (p.materialDiffuse >= 0) glUniform4fv(p.materialDiffuse, 1, u.materialDiffuse);
        if (p.materialAmbient >= 0) glUniform4fv(p.materialAmbient, 1, u.materialAmbient);
        if (p.materialSpecular >= 0) glUniform4fv(p.materialSpecular, 1, u.materialSpecular);
        if (p.materialEmissive >= 0) glUniform4fv(p.materialEmissive, 1, u.materialEmissive);
        if (p.materialPower >= 0) glUniform1f(p.materialPower, u.materialPower);
        if (p.ambient >= 0) glUniform4fv(p.ambient, 1, u.ambient);
    }
    if (p.seenConstants != constantSerial) {
        p.seenConstants = constantSerial;
        if (p.textureFactor >= 0) glUniform4fv(p.textureFactor, 1, u.textureFactor);
        if (p.fogColor >= 0) glUniform3fv(p.fogColor, 1, u.fogColor);
        if (p.fog >= 0) glUniform2fv(p.fog, 1, u.fog);
        if (p.alphaRef >= 0) glUniform1f(p.alphaRef, u.alphaRef);
        for (int s = 0; s < int(gfxStageCount); s++)
            if (p.bumpMatrix[s] >= 0) glUniform4fv(p.bumpMatrix[s], 1, u.bumpMatrix[s]);
    }
}

// Sets the parameters through the texture's target, so the texture must already be bound on the
// active unit; applyStageTextures binds it just before. The backend data must not be null.
void GlDevice::applySampler(GfxBaseTexture& texture, uint32_t stage)
{
    auto* data = static_cast<GlTextureData*>(texture.backend.get());
    const uint32_t* ss = current.stage[stage];
    // The order of this array is fixed by the indices used below: 0 to 2 addressing, 3 border
    // colour, 4 magnification, 5 minification, 6 mipmap filter, 7 level bias. A new state needs a
    // slot here and in the stored copy, or its change goes unnoticed.
    uint32_t wanted[8] = {ss[gfxValue(StageState::AddressU)],  ss[gfxValue(StageState::AddressV)],
                          ss[gfxValue(StageState::AddressW)],  ss[gfxValue(StageState::BorderColor)],
                          ss[gfxValue(StageState::MagFilter)], ss[gfxValue(StageState::MinFilter)],
                          ss[gfxValue(StageState::MipFilter)], ss[gfxValue(StageState::MipMapLodBias)]};
    // Sampler states belong to stages in Direct3D and to texture objects in GL: a texture
    // receives its stage's states when they differ from what it last received.
    if (data->samplerValid && std::memcmp(wanted, data->sampler, sizeof(wanted)) == 0) return;
    std::memcpy(data->sampler, wanted, sizeof(wanted));
    data->samplerValid = true;
    GLenum t = data->target;
    glTexParameteri(t, GL_TEXTURE_WRAP_S, static_cast<GLint>(addressMode(wanted[0])));
    glTexParameteri(t, GL_TEXTURE_WRAP_T, static_cast<GLint>(addressMode(wanted[1])));
    glTexParameteri(t, GL_TEXTURE_WRAP_R, static_cast<GLint>(addressMode(wanted[2])));
    float border[4];
    colourOf(wanted[3], border);
    glTexParameterfv(t, GL_TEXTURE_BORDER_COLOR, border);
    // Filters numbered above Linear count as linear too, here and for minification.
    bool magLinear = wanted[4] >= gfxValue(Filter::Linear);
    glTexParameteri(t, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    bool minLinear = wanted[5] >= gfxValue(Filter::Linear);
    uint32_t mip = wanted[6];
    GLenum minFilter;
    // GL joins two choices in one value: the first word is the filter within a level, the last the
    // filter between levels. Linear minification with Point mipmapping gives
    // GL_LINEAR_MIPMAP_NEAREST. With None the mipmaps are left out altogether.
    if (mip == gfxValue(Filter::None))
        minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    else if (mip == gfxValue(Filter::Point))
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glTexParameteri(t, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glTexParameterf(t, GL_TEXTURE_LOD_BIAS, bitsFloat(wanted[7]));
}

// Walks the stages that the pipeline key uses. The key decides whether a stage has a texture, and
// current.textures is then dereferenced without a check, so the key must match the current state;
// doDraw refreshes it first when textures change. This runs for each draw that has a program,
// because a texture may have last been given another stage's sampler states.
void GlDevice::applyStageTextures()
{
    for (uint32_t s = 0; s < key.stageCount; s++) {
        if (key.stages[s].texture == StageTexture::None) continue;
        GfxBaseTexture& texture = *current.textures[s];
        auto* data = static_cast<GlTextureData*>(texture.backend.get());
        if (!data) continue;
        bindTextureUnit(static_cast<int>(s), data->target, data->name);
        applySampler(texture, s);
    }
}

static_assert(attributeTexCoord0 + gfxStageCount == 12, "one sent pointer per attribute location");

// Skips the GL call if the attribute already has this exact pointer. The buffer must be bound and
// boundArrayBuffer updated before the call. With a buffer bound, GL takes the last argument as a
// byte offset, hence the cast from integer to pointer.
void GlDevice::sendAttributePointer(int attribute, int size, unsigned int type, bool normalized, int stride, int offset)
{
    // A pointer names the array buffer bound when it is sent: the same layout in another
    // buffer is a new pointer.
    AttributePointer wanted{boundArrayBuffer, size, type, normalized, stride, offset};
    AttributePointer& sent = sentPointers[attribute];
    if (sent == wanted) return;
    sent = wanted;
    glVertexAttribPointer(static_cast<GLuint>(attribute), size, type, normalized ? GL_TRUE : GL_FALSE, stride,
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
}

// Binds the current vertex and index buffers and describes the vertex layout to GL. Both buffers
// must be set. The vertex buffer is bound first, because the attribute pointers sent afterwards
// refer to it.
void GlDevice::bindVertexArrays()
{
    GfxVertexBuffer& vb = *current.stream;
    GLuint vbName = bufferData(vb)->name;
    if (boundArrayBuffer != vbName) {
        glBindBuffer(GL_ARRAY_BUFFER, vbName);
        boundArrayBuffer = vbName;
    }
    GLuint ibName = bufferData(*current.indices)->name;
    if (boundElementBuffer != ibName) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibName);
        boundElementBuffer = ibName;
    }
    FvfLayout layout = fvfLayout(current.fvf);
    GLsizei stride = static_cast<GLsizei>(current.stride);
    // Collects one bit per attribute location this draw reads; position is part of every layout.
    uint32_t wanted = 1u << attributePosition;
    sendAttributePointer(attributePosition, 3, GL_FLOAT, false, stride, layout.position);
    if (key.hasNormal) {
        wanted |= 1u << attributeNormal;
        sendAttributePointer(attributeNormal, 3, GL_FLOAT, false, stride, layout.normal);
    }
    if (key.hasDiffuse) {
        wanted |= 1u << attributeDiffuse;
        // Four bytes, each scaled to the range 0 to 1, arrive in memory order: an ARGB value on a
        // little-endian host has blue in the first component.
        sendAttributePointer(attributeDiffuse, 4, GL_UNSIGNED_BYTE, true, stride, layout.diffuse);
    }
    if (key.hasSpecular) {
        wanted |= 1u << attributeSpecular;
        sendAttributePointer(attributeSpecular, 4, GL_UNSIGNED_BYTE, true, stride, layout.specular);
    }
    for (uint32_t k = 0; k < gfxStageCount; k++) {
        if (!key.texCoordSize[k]) continue;
        wanted |= 1u << (attributeTexCoord0 + k);
        sendAttributePointer(attributeTexCoord0 + static_cast<int>(k), key.texCoordSize[k], GL_FLOAT, false, stride,
                             layout.texCoord[k]);
    }
    // The exclusive or leaves just the arrays whose state differs. With 0011 wanted and 0101
    // enabled, the change is 0110: location 1 is switched on and location 2 off. Switching off
    // matters, as an array left enabled would still be read through its old pointer.
    uint32_t change = wanted ^ enabledArrays;
    for (GLuint a = 0; a < attributeTexCoord0 + gfxStageCount; a++) {
        if (!(change & (1u << a))) continue;
        if (wanted & (1u << a))
            glEnableVertexAttribArray(a);
        else
            glDisableVertexAttribArray(a);
    }
    enabledArrays = wanted;
}

// Performs one draw from the current state. Textures and vertex arrays are handled on each draw
// outside the dirty bits, as they compare against their own records.
void GlDevice::doDraw(const GfxDrawCall& call)
{
    useContext();
    uint32_t changed = dirty;
    bindTarget();
    if (rasterDirty || (changed & (GfxDirty::RenderStates | GfxDirty::Target))) applyRasterState();
    if (changed & GfxDirty::ClipPlanes) applyClipPlanes();
    const uint32_t keyed = GfxDirty::RenderStates | GfxDirty::StageStates | GfxDirty::Textures | GfxDirty::Lights |
                           GfxDirty::VertexFormat | GfxDirty::Target;
    // A changed state may still lead to the same key, so the cache is asked only when the key
    // really differs. The program pointer is kept between draws, which requires the cache to leave
    // its entries at the same address.
    if (!program || (changed & keyed)) {
        PipelineKey wanted = pipelineKeyOf(current);
        if (!program || wanted != key) {
            key = wanted;
            program = &programCache.get(key);
        }
    }
    computeUniforms(changed);
    // Cleared before the test for a missing program. The changes are already held in the key, the
    // uniform values and their serials, so a skipped draw loses nothing for the next one.
    dirty = 0;
    if (!program->program) {
        skipped++;
        return;
    }
    // The program must be in use before uploadUniforms, which writes to whichever one is bound.
    if (usedProgram != program->program) {
        glUseProgram(program->program);
        usedProgram = program->program;
    }
    uploadUniforms(*program);
    applyStageTextures();
    bindVertexArrays();
    GLenum mode = call.type == PrimitiveType::LineList ? GL_LINES : GL_TRIANGLES;
    // The end of the range is inclusive: minIndex 10 with 24 vertices gives 10 to 33, so
    // numVertices must be at least 1. Indices are 16 bits wide, which makes the offset twice
    // startIndex: 6 starts at byte 12.
    glDrawRangeElements(mode, call.minIndex, call.minIndex + call.numVertices - 1, static_cast<GLsizei>(call.indexCount),
                        GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(static_cast<uintptr_t>(call.startIndex) * 2));
    draws++;
    markDrawn();
}
