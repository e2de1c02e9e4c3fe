/*
 * Builds the text of a vertex and a fragment program from a PipelineKey by appending source
 * strings; no GL call is made. The helpers work together through GLSL variable names: the vertex
 * main declares n, and pc when something needs it, ahead of the lighting, fog and coordinate text,
 * while the fragment main declares texel, current, a1, a2 and bump for the stage text. The two
 * programs meet in the front colours, gl_FogFragCoord and gl_TexCoord[s]. The key should be
 * normalised first, because bump mapping, for example, is recognised only by BumpEnvMap and not by
 * its luminance variant.
 */
#include "host/gfx/GlslGenerator.h"

#include <string>

namespace {

std::string num(int i) { return std::to_string(i); }

// The size indexes the table directly, so it must lie in 0 to 4. The vertex generator skips size 0
// before it calls this.
const char* vecType(int size)
{
    static const char* names[5] = {"float", "float", "vec2", "vec3", "vec4"};
    return names[size];
}

// Direct3D pads a coordinate of c components as (u, 1, 0, 0), (u, v, 1, 0), (u, v, w, 1) or
// (u, v, w, q).
std::string paddedCoordinate(int set, int size)
{
    // The attribute is declared with exactly size components, so each case adds just the constants
    // that fill a vec4. The 1.0 after the last component lets the matching matrix row act as a
    // translation: set 1 with two components becomes vec4(aTexCoord1, 1.0, 0.0), and the third row
    // then shifts u and v.
    std::string a = "aTexCoord" + num(set);
    switch (size) {
    case 1: return "vec4(" + a + ", 1.0, 0.0, 0.0)";
    case 2: return "vec4(" + a + ", 1.0, 0.0)";
    case 3: return "vec4(" + a + ", 1.0)";
    case 4: return a;
    // An absent set has no attribute declaration, so the text must not name one.
    default: return "vec4(0.0)";
    }
}

// Emits one light as a braced block, so that L, f and nl can be declared again by the next light.
// The block relies on n, pc, md and the three sums being declared already, and on ms when specular
// is set.
std::string lightCode(int i, uint32_t type, bool specular)
{
    std::string s = num(i);
    std::string code = "    {\n";
    if (type == gfxValue(LightType::Directional)) {
        // The uniform points the way the light travels, while L points from the vertex to the
        // light, hence the minus. L is not normalised here, so the direction has to arrive with
        // unit length.
        code += "        vec3 L = -uLightDirection[" + s + "];\n";
        code += "        float f = 1.0;\n";
    } else {
        code += "        vec3 toLight = uLightPosition[" + s + "] - pc;\n";
        code += "        float d = length(toLight);\n";
        // A vertex exactly at the light would divide by zero, so a fixed unit vector takes the
        // place of the direction.
        code += "        vec3 L = d > 0.0 ? toLight / d : vec3(0.0, 0.0, 1.0);\n";
        code += "        vec3 a = uLightAttenuation[" + s + "];\n";
        // Beyond the range the light contributes nothing, ambient included. Within it, attenuation
        // (1, 0.5, 0) at distance 2 gives f = 1 / (1 + 1) = 0.5.
        code += "        float f = d <= uLightRange[" + s + "] ? 1.0 / (a.x + a.y * d + a.z * d * d) : 0.0;\n";
        if (type == gfxValue(LightType::Spot)) {
            // Inside the inner cone 1, outside the outer cone 0, between them the falloff curve.
            code += "        vec3 cone = uLightSpot[" + s + "];\n";
            // -L is the ray from the light to the vertex, so rho is the cosine of its angle to the
            // cone axis. Cosines shrink as angles grow, so the inner limit cone.x is the larger
            // one.
            code += "        float rho = dot(-L, uLightDirection[" + s + "]);\n";
            // With cone (0.9, 0.7, 1.0) and rho 0.8 the ratio is 0.1 / 0.2, so spot is 0.5. When
            // both limits are equal the first two tests cover every rho and the division is not
            // reached.
            code += "        float spot = rho > cone.x ? 1.0 : (rho <= cone.y ? 0.0 : "
                    "pow(max((rho - cone.y) / (cone.x - cone.y), 0.0), cone.z));\n";
            code += "        f *= spot;\n";
        }
    }
    code += "        float nl = dot(n, L);\n";
    // Ambient ignores the angle to the light. It is summed without a material factor, which
    // colourCode applies once at the end, whereas diffuse and specular are multiplied by theirs
    // here.
    code += "        ambientSum += uLightAmbient[" + s + "].rgb * f;\n";
    code += "        diffuseSum += uLightDiffuse[" + s + "].rgb * md.rgb * max(nl, 0.0) * f;\n";
    if (specular) {
        // A surface turned away from the light gets no highlight, even where the half vector would
        // still give a positive nh.
        code += "        if (nl > 0.0) {\n";
        // The eye is the origin of camera space, so -pc points from the vertex to the viewer.
        code += "            vec3 h = normalize(normalize(-pc) + L);\n";
        code += "            float nh = max(dot(n, h), 0.0);\n";
        // GLSL leaves pow(0, 0) undefined, so a power of zero is given its result of 1 explicitly.
        code += "            float p = uMaterialPower == 0.0 ? 1.0 : pow(nh, uMaterialPower);\n";
        code += "            specularSum += uLightSpecular[" + s + "].rgb * ms.rgb * p * f;\n";
        code += "        }\n";
    }
    code += "    }\n";
    return code;
}

// The vertex colours: lit by the enabled lights with the material, or the vertex's own.
std::string colourCode(const PipelineKey& key, const std::string& diffuse, const std::string& specular)
{
    std::string v;
    if (key.lighting) {
        // A vertex diffuse colour replaces the material's, and its alpha also becomes the alpha of
        // the lit vertex.
        v += "    vec4 md = " + (key.hasDiffuse ? diffuse : std::string("uMaterialDiffuse")) + ";\n";
        // Declared under the same flag that is passed to lightCode, so ms exists exactly when the
        // light blocks use it.
        if (key.specular) v += "    vec4 ms = " + (key.hasSpecular ? specular : std::string("uMaterialSpecular")) + ";\n";
        v += "    vec3 diffuseSum = vec3(0.0);\n    vec3 ambientSum = vec3(0.0);\n    vec3 specularSum = vec3(0.0);\n";
        // The light keeps its slot number in the uniform arrays, so with only lights 0 and 3
        // enabled the text reads elements 0 and 3.
        for (uint32_t i = 0; i < gfxLightCount; i++)
            if (key.lightType[i]) v += lightCode(i, key.lightType[i], key.specular != 0);
        v += "    vec3 lit = uMaterialEmissive.rgb + uMaterialAmbient.rgb * (uAmbient.rgb + ambientSum) + diffuseSum;\n";
        v += "    gl_FrontColor = vec4(clamp(lit, 0.0, 1.0), clamp(md.a, 0.0, 1.0));\n";
        // Specular travels apart from the lit colour so that the fragment program can add it after
        // the texture stages. Without specular the sum is still zero.
        v += "    gl_FrontSecondaryColor = vec4(clamp(specularSum, 0.0, 1.0), 0.0);\n";
    } else {
        v += "    gl_FrontColor = " + diffuse + ";\n";
        v += "    gl_FrontSecondaryColor = " + specular + ";\n";
    }
    return v;
}

// The fog factor of the vertex for the key's fog mode.
std::string fogCode(const PipelineKey& key)
{
    std::string v;
    // Fog depth is either the camera-space z or, with rangeFog, the true distance from the eye.
    // The caller declares pc whenever a fog mode is set.
    v += std::string("    float fogDistance = ") + (key.rangeFog ? "length(pc)" : "pc.z") + ";\n";
    if (key.fogMode == gfxValue(FogMode::Linear))
        v += "    float fog = uFog.y == uFog.x ? (fogDistance < uFog.y ? 1.0 : 0.0) : (uFog.y - fogDistance) / (uFog.y - uFog.x);\n";
    else if (key.fogMode == gfxValue(FogMode::Exp))
        v += "    float fog = exp(-fogDistance);\n";
    else
        v += "    float fog = exp(-fogDistance * fogDistance);\n";
    // A factor of 1 means no fog. Linear fog from 10 to 50 gives (50 - 20) / 40 = 0.75 at distance
    // 20, and the -0.25 at distance 60 is clamped to 0. Equal start and end values would divide by
    // zero, so that case switches from 1 to 0 at the end distance.
    v += "    gl_FogFragCoord = clamp(fog, 0.0, 1.0);\n";
    return v;
}

// The texture coordinates of every sampled stage: passed through or generated, then through
// the stage's texture matrix when it has one.
std::string coordinateCode(const PipelineKey& key)
{
    std::string v;
    bool needEye = false;
    for (int s = 0; s < key.stageCount; s++)
        needEye = needEye || key.stages[s].coordMode == CoordMode::CameraReflection;
    // The eye vector is declared once, outside the stage blocks, for every reflection stage to
    // share. The test keeps normalize away from a zero vector, for which it has no defined result.
    if (needEye) v += "    vec3 e = dot(pc, pc) > 0.0 ? normalize(pc) : vec3(0.0, 0.0, 1.0);\n";
    for (int s = 0; s < key.stageCount; s++) {
        const PipelineKey::Stage& st = key.stages[s];
        // Such a stage gets a constant texel in sampleCode and never reads its coordinate, so none
        // is written.
        if (st.texture == StageTexture::None) continue;
        std::string source;
        switch (st.coordMode) {
        case CoordMode::CameraNormal: source = "vec4(n, 1.0)"; break;
        case CoordMode::CameraPosition: source = "vec4(pc, 1.0)"; break;
        // This mirrors the eye vector about the normal, which gives a true reflection only when n
        // has unit length.
        case CoordMode::CameraReflection: source = "vec4(e - 2.0 * dot(n, e) * n, 1.0)"; break;
        default: source = paddedCoordinate(st.coordSet, key.texCoordSize[st.coordSet]); break;
        }
        std::string target = "gl_TexCoord[" + num(s) + "]";
        if (st.transformCount == 0) {
            v += "    " + target + " = " + source + ";\n";
        } else {
            v += "    {\n        vec4 t = uTexMatrix[" + num(s) + "] * " + source + ";\n";
            // Indexed by transformCount, which must be 1 to 4 here; components past the count
            // become zero. Count 2 writes (t.x, t.y, 0, 0), while count 3 keeps z, where
            // divisorComponent then finds the divisor of a projected stage.
            static const char* keep[5] = {"", "vec4(t.x, 0.0, 0.0, 0.0)", "vec4(t.xy, 0.0, 0.0)", "vec4(t.xyz, 0.0)", "t"};
            v += "        " + target + " = " + keep[st.transformCount] + ";\n    }\n";
        }
    }
    return v;
}

} // namespace

std::string generateVertexProgram(const PipelineKey& key)
{
    std::string v = "#version 120\n";
    v += "attribute vec3 aPosition;\n";
    if (key.hasNormal) v += "attribute vec3 aNormal;\n";
    if (key.hasDiffuse) v += "attribute vec4 aDiffuse;\n";
    if (key.hasSpecular) v += "attribute vec4 aSpecular;\n";
    // The names must match those that paddedCoordinate writes and that ProgramCache binds to
    // locations.
    for (uint32_t k = 0; k < gfxStageCount; k++)
        if (key.texCoordSize[k]) v += std::string("attribute ") + vecType(key.texCoordSize[k]) + " aTexCoord" + num(k) + ";\n";
    v += "uniform mat4 uWorldViewProjection;\nuniform mat4 uWorldView;\nuniform mat4 uWorld;\nuniform mat3 uNormalMatrix;\n";
    v += "uniform mat4 uTexMatrix[8];\n";
    if (key.lighting) {
        v += "uniform vec3 uLightPosition[8];\nuniform vec3 uLightDirection[8];\nuniform vec4 uLightDiffuse[8];\n"
             "uniform vec4 uLightSpecular[8];\nuniform vec4 uLightAmbient[8];\nuniform vec3 uLightAttenuation[8];\n"
             "uniform float uLightRange[8];\nuniform vec3 uLightSpot[8];\n";
        v += "uniform vec4 uMaterialDiffuse;\nuniform vec4 uMaterialAmbient;\nuniform vec4 uMaterialSpecular;\n"
             "uniform vec4 uMaterialEmissive;\nuniform float uMaterialPower;\nuniform vec4 uAmbient;\n";
    }
    if (key.fogMode) v += "uniform vec2 uFog;\n";
    v += "void main()\n{\n";
    v += "    vec4 position = vec4(aPosition, 1.0);\n";
    v += "    gl_Position = uWorldViewProjection * position;\n";
    // Lighting, fog and two of the generated coordinate modes read pc. A new user of pc has to be
    // added to this condition, or its text will name an undeclared variable.
    bool needPosition = key.lighting || key.fogMode;
    for (int s = 0; s < key.stageCount; s++)
        needPosition = needPosition || key.stages[s].coordMode == CoordMode::CameraPosition ||
                       key.stages[s].coordMode == CoordMode::CameraReflection;
    if (needPosition) v += "    vec3 pc = (uWorldView * position).xyz;\n";
    // Clip planes are tested in world space.
    if (key.clipping) v += "    gl_ClipVertex = uWorld * position;\n";
    if (key.hasNormal) {
        v += "    vec3 n = uNormalMatrix * aNormal;\n";
        // A zero normal stays zero, because normalize has no defined result for it.
        if (key.normalizeNormals) v += "    n = dot(n, n) > 0.0 ? normalize(n) : n;\n";
    } else {
        // With a zero normal dot(n, L) is 0, so a lit vertex keeps its emissive and ambient light
        // but gets no diffuse or specular. Declaring n regardless lets the later text use it
        // without a test.
        v += "    vec3 n = vec3(0.0);\n";
    }
    // Vertex colours are stored as the bytes B, G, R, A.
    std::string diffuse = key.hasDiffuse ? "aDiffuse.zyxw" : "vec4(1.0)";
    // The zyxw order puts red first again. A vertex without a specular colour adds nothing, just
    // as one without a diffuse colour counts as opaque white.
    std::string specular = key.hasSpecular ? "aSpecular.zyxw" : "vec4(0.0)";
    v += colourCode(key, diffuse, specular);
    if (key.fogMode) v += fogCode(key);
    v += coordinateCode(key);
    v += "}\n";
    return v;
}

namespace {

// Turns an argument number into a vec4 expression: the masked part picks the source and the other
// bits modify it. Replication comes before the complement, so Texture with both flags gives
// (vec4(1.0) - vec4(texel.a)).
std::string argument(uint8_t arg)
{
    std::string base;
    switch (arg & TexArg::SelectMask) {
    case TexArg::Diffuse: base = "diffuse"; break;
    case TexArg::Current: base = "current"; break;
    case TexArg::Texture: base = "texel"; break;
    case TexArg::TFactor: base = "uTextureFactor"; break;
    case TexArg::Specular: base = "specular"; break;
    default: base = "current"; break;
    }
    if (arg & TexArg::AlphaReplicate) base = "vec4(" + base + ".a)";
    if (arg & TexArg::Complement) base = "(vec4(1.0) - " + base + ")";
    return base;
}

// The result of an operation on rgb (colour) or a (alpha). a1 and a2 are vec4 arguments.
std::string operation(uint8_t opNumber, bool colour)
{
    // The returned text has no outer parentheses, so it must be used as a whole right-hand side,
    // as combineCode does. A colour operation yields a vec3 and an alpha operation a float.
    std::string c = colour ? ".rgb" : ".a";
    std::string a1 = "a1" + c, a2 = "a2" + c, cur = "current" + c;
    switch (static_cast<TexOp>(opNumber)) {
    case TexOp::SelectArg1: return a1;
    case TexOp::SelectArg2: return a2;
    case TexOp::Modulate:
    case TexOp::Premodulate: return a1 + " * " + a2;
    case TexOp::Modulate2x: return "2.0 * " + a1 + " * " + a2;
    case TexOp::Modulate4x: return "4.0 * " + a1 + " * " + a2;
    case TexOp::Add: return a1 + " + " + a2;
    case TexOp::AddSigned: return a1 + " + " + a2 + " - 0.5";
    case TexOp::AddSigned2x: return "2.0 * (" + a1 + " + " + a2 + " - 0.5)";
    case TexOp::Subtract: return a1 + " - " + a2;
    // The product is taken off so that the sum approaches 1 without passing it for inputs up to 1:
    // 0.5 and 0.5 give 0.75.
    case TexOp::AddSmooth: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case TexOp::BlendDiffuseAlpha: return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case TexOp::BlendTextureAlpha: return "mix(" + a2 + ", " + a1 + ", texel.a)";
    case TexOp::BlendFactorAlpha: return "mix(" + a2 + ", " + a1 + ", uTextureFactor.a)";
    case TexOp::BlendCurrentAlpha: return "mix(" + a2 + ", " + a1 + ", current.a)";
    case TexOp::BlendTextureAlphaPm: return a1 + " + " + a2 + " * (1.0 - texel.a)";
    // The mixed operations need both the rgb and the alpha of the first argument, which is why a1
    // and a2 are kept as whole vec4 values. On alpha they pass a1 through.
    case TexOp::ModulateAlphaAddColor: return colour ? "a1.rgb + a1.a * a2.rgb" : "a1.a";
    case TexOp::ModulateColorAddAlpha: return colour ? "a1.rgb * a2.rgb + a1.a" : "a1.a";
    case TexOp::ModulateInvAlphaAddColor: return colour ? "(1.0 - a1.a) * a2.rgb + a1.rgb" : "a1.a";
    case TexOp::ModulateInvColorAddAlpha: return colour ? "(vec3(1.0) - a1.rgb) * a2.rgb + a1.a" : "a1.a";
    case TexOp::DotProduct3: {
        // The arguments hold signed vectors packed around 0.5. For (1.0, 0.5, 0.5) against itself
        // the dot product is 0.25, and the factor 4 brings it to 1.
        std::string d = "4.0 * dot(a1.rgb - vec3(0.5), a2.rgb - vec3(0.5))";
        return colour ? "vec3(" + d + ")" : d;
    }
    case TexOp::BumpEnvMap:
    case TexOp::BumpEnvMapLuminance: return cur;
    // Here, and in Lerp, the result of the previous stage serves as the third operand.
    case TexOp::MultiplyAdd: return cur + " + " + a1 + " * " + a2;
    case TexOp::Lerp: return cur + " * " + a1 + " + (" + (colour ? "vec3(1.0)" : "1.0") + " - " + cur + ") * " + a2;
    case TexOp::Disable:
    default: return cur;
    }
}

// Gives the condition under which a fragment is kept. Its a is the scaled alpha that the fragment
// main declares, not a colour argument.
const char* comparison(uint8_t cmp)
{
    switch (static_cast<Cmp>(cmp)) {
    case Cmp::Never: return "false";
    case Cmp::Less: return "a < uAlphaRef";
    case Cmp::Equal: return "a == uAlphaRef";
    case Cmp::LessEqual: return "a <= uAlphaRef";
    case Cmp::Greater: return "a > uAlphaRef";
    case Cmp::NotEqual: return "a != uAlphaRef";
    case Cmp::GreaterEqual: return "a >= uAlphaRef";
    default: return "true";
    }
}

std::string divisorComponent(const PipelineKey::Stage& st)
{
    static const char* names[4] = {"x", "y", "z", "w"};
    // The divisor of a projected stage is the last component its transform keeps: z for count 3, w
    // for count 4. With no transform it is w.
    int index = st.transformCount ? st.transformCount - 1 : 3;
    return names[index];
}

// The texel of one stage: sampled as its texture asks (cube, depth compare, plain, bump
// offsets decoded), moved by the bump offsets of the stage before when that stage bump-maps.
std::string sampleCode(const PipelineKey::Stage& st, const std::string& tc, const std::string& q,
                       const std::string& ss, bool bumped)
{
    std::string f;
    switch (st.texture) {
    case StageTexture::None: f += "    texel = vec4(1.0);\n"; break;
    case StageTexture::Cube: f += "    texel = textureCube(uTexture" + ss + ", " + tc + ".xyz);\n"; break;
    case StageTexture::Depth: {
        // An unprojected stage divides by 1, which makes the q test below harmless.
        std::string qq = st.projected ? q : "1.0";
        f += "    {\n        float q = " + qq + ";\n";
        f += "        vec2 p = " + tc + ".xy / q;\n";
        // Depth compare values are 24-bit depth units; outside the map (or behind the
        // projector) nothing is lit.
        f += "        float z = " + tc + ".z / q / 16777216.0;\n";
        f += "        float s = shadow2D(uTexture" + ss + ", vec3(p, z)).r;\n";
        // The test follows the lookup so that it overrides whatever the sampler returned at the
        // edge or for a mirrored projection.
        f += "        if (q <= 0.0 || p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0) s = 0.0;\n";
        f += "        texel = vec4(s);\n    }\n";
        break;
    }
    default: {
        std::string uv = st.projected ? "(" + tc + ".xy / " + q + ")" : tc + ".xy";
        // The offset is added after the projective divide, so it shifts the final coordinate and
        // is not scaled by q. Cube and depth stages ignore it.
        if (bumped) uv += " + bump";
        // For the offset formats the sampled r and a are then remapped to signed values. In the
        // 8-bit case a stored 128 becomes 0, 255 becomes 1, and 0 becomes -128 / 127, just below
        // -1.
        f += "    texel = texture2D(uTexture" + ss + ", " + uv + ");\n";
        if (st.texture == StageTexture::DuDv8)
            f += "    texel = vec4((vec2(texel.r, texel.a) * 255.0 - 128.0) / 127.0, 0.0, 1.0);\n";
        else if (st.texture == StageTexture::DuDv16)
            f += "    texel = vec4((vec2(texel.r, texel.a) * 65535.0 - 32768.0) / 32767.0, 0.0, 1.0);\n";
        break;
    }
    }
    return f;
}

// One stage's colour and alpha operations on its arguments, into current.
std::string combineCode(const PipelineKey::Stage& st)
{
    std::string f;
    f += "    {\n";
    f += "        a1 = " + argument(st.colorArg1) + ";\n";
    f += "        a2 = " + argument(st.colorArg2) + ";\n";
    f += "        vec3 rgb = " + operation(st.colorOp, true) + ";\n";
    // The dot product fills all three channels with one value, so any of them can serve as alpha,
    // and the stage's own alpha operation is skipped.
    if (st.colorOp == gfxValue(TexOp::DotProduct3)) {
        f += "        float alpha = rgb.r;\n";
    } else {
        // a1 and a2 are reused for the alpha arguments, so the rgb line has to come first.
        f += "        a1 = " + argument(st.alphaArg1) + ";\n";
        f += "        a2 = " + argument(st.alphaArg2) + ";\n";
        f += "        float alpha = " + operation(st.alphaOp, false) + ";\n";
    }
    // current is written only after both results exist, so the alpha operation still sees the
    // previous stage's value. The clamp keeps each stage's input within 0 to 1.
    f += "        current = clamp(vec4(rgb, alpha), 0.0, 1.0);\n    }\n";
    return f;
}

} // namespace

std::string generateFragmentProgram(const PipelineKey& key)
{
    std::string f = "#version 120\n";
    // The sampler type must agree with the lookup function that sampleCode chooses for the same
    // texture kind.
    for (int s = 0; s < key.stageCount; s++) {
        switch (key.stages[s].texture) {
        case StageTexture::None: break;
        case StageTexture::Cube: f += "uniform samplerCube uTexture" + num(s) + ";\n"; break;
        case StageTexture::Depth: f += "uniform sampler2DShadow uTexture" + num(s) + ";\n"; break;
        default: f += "uniform sampler2D uTexture" + num(s) + ";\n"; break;
        }
    }
    f += "uniform vec4 uTextureFactor;\nuniform vec4 uBumpMatrix[8];\n";
    if (key.fogMode) f += "uniform vec3 uFogColor;\n";
    if (key.alphaFunc) f += "uniform float uAlphaRef;\n";
    f += "void main()\n{\n";
    // The first stage finds the diffuse colour in current, so with no stages at all the vertex
    // colour is drawn as it is.
    f += "    vec4 diffuse = gl_Color;\n    vec4 specular = gl_SecondaryColor;\n    vec4 current = diffuse;\n";
    f += "    vec4 texel = vec4(1.0);\n    vec4 a1 = vec4(0.0);\n    vec4 a2 = vec4(0.0);\n";
    f += "    vec2 bump = vec2(0.0);\n";
    for (int s = 0; s < key.stageCount; s++) {
        const PipelineKey::Stage& st = key.stages[s];
        std::string ss = num(s);
        std::string tc = "gl_TexCoord[" + ss + "]";
        std::string q = tc + "." + divisorComponent(st);
        // The offsets count only if the stage before both bump-maps and samples an offset texture;
        // with another texture kind this stage is sampled unmoved.
        bool bumped = s > 0 && key.stages[s - 1].colorOp == gfxValue(TexOp::BumpEnvMap) &&
                      (key.stages[s - 1].texture == StageTexture::DuDv8 || key.stages[s - 1].texture == StageTexture::DuDv16);
        f += "    // stage " + ss + "\n";
        f += sampleCode(st, tc, q, ss, bumped);
        // Cleared after sampling, so the offsets reach just the one following stage. The clearing
        // must also come before this stage may set offsets of its own.
        if (bumped) f += "    bump = vec2(0.0);\n";
        if (st.colorOp == gfxValue(TexOp::BumpEnvMap) &&
            (st.texture == StageTexture::DuDv8 || st.texture == StageTexture::DuDv16)) {
            // The vec4 holds a 2x2 matrix by rows. A texel of (0.5, 0) with the matrix (0.2, 0.1,
            // 0.0, 0.2) gives the offset (0.1, 0.05).
            f += "    bump = vec2(texel.x * uBumpMatrix[" + ss + "].x + texel.y * uBumpMatrix[" + ss + "].z, texel.x * uBumpMatrix[" +
                 ss + "].y + texel.y * uBumpMatrix[" + ss + "].w);\n";
        }
        f += combineCode(st);
    }
    // Specular is added after the last stage, so textures do not tint it, and before fog, so that
    // fog covers it too.
    if (key.specular) f += "    current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
    if (key.fogMode) f += "    current.rgb = mix(uFogColor, current.rgb, gl_FogFragCoord);\n";
    if (key.alphaFunc) {
        // Compared as 8-bit integers, as the hardware does.
        f += "    float a = floor(current.a * 255.0 + 0.5);\n";
        // An alpha of 0.5 becomes floor(128.0) = 128. Whole numbers make the equality tests exact,
        // and uAlphaRef has to be given on the same 0 to 255 scale.
        f += std::string("    if (!(") + comparison(key.alphaFunc) + ")) discard;\n";
    }
    f += "    gl_FragColor = current;\n}\n";
    return f;
}
