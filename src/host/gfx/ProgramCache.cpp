/*
 * Compiles and links a GL program the first time a key is asked for and hands out the stored one
 * afterwards. get looks the key up and calls build on a miss; build generates both sources,
 * compiles and links them, and records the uniform locations for later draws. A failed build is
 * stored as well, so a bad key is logged once and not compiled again at each draw. A GL context
 * must be current whenever a build can happen.
 */
#include "host/gfx/ProgramCache.h"

#include <epoxy/gl.h>

#include <string>

#include "core/diagnostics.h"
#include "host/gfx/GlslGenerator.h"

namespace {

// Shaders and programs have separate query functions, so the flag must match the kind of object. A
// length of zero gives an empty string without a second GL call.
std::string infoLog(GLuint object, bool program)
{
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) {
        if (program)
            glGetProgramInfoLog(object, length, nullptr, log.data());
        else
            glGetShaderInfoLog(object, length, nullptr, log.data());
    }
    return log;
}

// Returns 0 on failure, which GL never uses as the name of a shader, and only then writes to
// error. The failed shader is deleted here, so the caller owns just what it receives.
GLuint compile(GLenum type, const std::string& source, std::string& error)
{
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    // GL copies the source during this call, so the string may be a temporary. The null length
    // array means the text ends at its terminator.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        error = infoLog(shader, false) + "\n" + source;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Gives -1 for a uniform the linked program does not use. GL ignores uniform writes to -1, so
// setters need not know which uniforms a key has.
int location(GLuint program, const std::string& name) { return glGetUniformLocation(program, name.c_str()); }

} // namespace

ProgramCache::~ProgramCache() { abandon(); }

// After this, references handed out by get are no longer valid, and the next request for a key
// builds it again.
void ProgramCache::abandon() { programs.clear(); }

GlProgram& ProgramCache::get(const PipelineKey& key)
{
    auto it = programs.find(key);
    if (it != programs.end()) return *it->second;
    auto made = build(key);
    // The reference is taken before the pointer moves into the map. It refers to the heap object,
    // so it stays valid when later insertions rearrange the map.
    GlProgram& program = *made;
    programs.emplace(key, std::move(made));
    return program;
}

std::unique_ptr<GlProgram> ProgramCache::build(const PipelineKey& key)
{
    // Counts attempts, so failed builds are included.
    builds++;
    auto p = std::make_unique<GlProgram>();
    std::string error;
    GLuint vs = compile(GL_VERTEX_SHADER, generateVertexProgram(key), error);
    // The fragment program is not compiled after a vertex failure, so error keeps the message of
    // the first failure.
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, generateFragmentProgram(key), error) : 0;
    if (!vs || !fs) {
        // Only a fragment failure leaves a vertex shader behind to delete.
        if (vs) glDeleteShader(vs);
        debugLog(("GfxDevice::drawIndexedPrimitive - program does not compile: " + error).c_str());
        return p;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Locations take effect at the next link, so they must be bound before glLinkProgram. Binding
    // a name that this key's program does not declare is harmless, which is why no test is needed.
    glBindAttribLocation(program, attributePosition, "aPosition");
    glBindAttribLocation(program, attributeNormal, "aNormal");
    glBindAttribLocation(program, attributeDiffuse, "aDiffuse");
    glBindAttribLocation(program, attributeSpecular, "aSpecular");
    for (int k = 0; k < 8; k++)
        glBindAttribLocation(program, attributeTexCoord0 + k, ("aTexCoord" + std::to_string(k)).c_str());
    glLinkProgram(program);
    // The shaders are still attached, so GL merely marks them and frees them together with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        debugLog(("GfxDevice::drawIndexedPrimitive - program does not link: " + infoLog(program, true) + "\n" +
                  generateVertexProgram(key) + generateFragmentProgram(key))
                     .c_str());
        glDeleteProgram(program);
        return p;
    }
    p->program = program;
    p->worldView = location(program, "uWorldView");
    p->worldViewProjection = location(program, "uWorldViewProjection");
    p->world = location(program, "uWorld");
    p->normalMatrix = location(program, "uNormalMatrix");
    // Each array element is looked up by its own name, such as uTexMatrix[3]. Elements the program
    // does not use may come back as -1.
    for (int i = 0; i < 8; i++) {
        std::string n = "[" + std::to_string(i) + "]";
        p->texMatrix[i] = location(program, "uTexMatrix" + n);
        p->lightPosition[i] = location(program, "uLightPosition" + n);
        p->lightDirection[i] = location(program, "uLightDirection" + n);
        p->lightDiffuse[i] = location(program, "uLightDiffuse" + n);
        p->lightSpecular[i] = location(program, "uLightSpecular" + n);
        p->lightAmbient[i] = location(program, "uLightAmbient" + n);
        p->lightAttenuation[i] = location(program, "uLightAttenuation" + n);
        p->lightRange[i] = location(program, "uLightRange" + n);
        p->lightSpot[i] = location(program, "uLightSpot" + n);
        p->bumpMatrix[i] = location(program, "uBumpMatrix" + n);
    }
    p->materialDiffuse = location(program, "uMaterialDiffuse");
    p->materialAmbient = location(program, "uMaterialAmbient");
    p->materialSpecular = location(program, "uMaterialSpecular");
    p->materialEmissive = location(program, "uMaterialEmissive");
    p->materialPower = location(program, "uMaterialPower");
    p->ambient = location(program, "uAmbient");
    p->fog = location(program, "uFog");
    p->textureFactor = location(program, "uTextureFactor");
    p->fogColor = location(program, "uFogColor");
    p->alphaRef = location(program, "uAlphaRef");
    // glUniform1i writes to the current program, so this one is made current and stays so after
    // the return. A caller must not count on the program it had bound before.
    glUseProgram(program);
    for (int s = 0; s < 8; s++) {
        int sampler = location(program, "uTexture" + std::to_string(s));
        // Stage s reads texture unit s. The value is stored in the program, so setting it once
        // after linking is enough. Stages without a texture have no sampler and are skipped.
        if (sampler >= 0) glUniform1i(sampler, s);
    }
    return p;
}
