// N indexed meshes drawn through the GL device against the same draws issued straight to
// OpenGL with one hand-written program (in a context of its own on the same window, so neither
// disturbs the other's state), in one run; the counter "ratio" is device time over plain GL
// time. Two state sets: "plain" (unlit, the vertex colour alone) and "lit" (one directional light,
// a texture modulated with the lit colour and linear vertex fog), the plain-GL program doing
// the same work in each. Every frame is timed until GL has finished it (glFinish), without a
// read-back; both paths draw ten frames before the timed ones, so that programs are built and
// every buffer is made and reused by then.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstring>

#include "benchSupport.h"

namespace {

// The diffuse colour is a packed ARGB word, whose bytes lie in memory as blue, green, red, alpha
// on a little-endian machine; zyxw puts red first again. The world matrix is the only transform,
// so mesh coordinates are already clip coordinates.
const char* plainVertexSource = R"(#version 120
attribute vec3 aPosition;
attribute vec4 aDiffuse;
uniform mat4 uWorld;
void main() { gl_Position = uWorld * vec4(aPosition, 1.0); gl_FrontColor = aDiffuse.zyxw; }
)";
const char* plainFragmentSource = "#version 120\nvoid main() { gl_FragColor = gl_Color; }\n";

// For the grid mesh the normal (0, 0, -1) faces the light along +z, so lit is 1 and the colour is
// the diffuse plus 0.1 ambient. Depth 0.5 with fog from 0 to 1 gives vFog = 0.5. The normal is
// used untransformed, which holds because the world matrices only translate.
const char* litVertexSource = R"(#version 120
attribute vec3 aPosition;
attribute vec3 aNormal;
attribute vec4 aDiffuse;
attribute vec2 aTexCoord0;
uniform mat4 uWorld;
uniform vec3 uLightDirection;
uniform vec2 uFog;
varying vec2 vTexCoord;
varying float vFog;
void main()
{
    vec4 p = uWorld * vec4(aPosition, 1.0);
    gl_Position = p;
    float lit = max(dot(aNormal, -uLightDirection), 0.0);
    gl_FrontColor = vec4(aDiffuse.zyx * lit + vec3(0.1), aDiffuse.w);
    vTexCoord = aTexCoord0;
    vFog = clamp((uFog.y - p.z) / (uFog.y - uFog.x), 0.0, 1.0);
}
)";
// A vFog of 1 keeps the textured colour and 0 gives pure fog colour; alpha is left out of the fog.
const char* litFragmentSource = R"(#version 120
uniform sampler2D uTexture;
uniform vec3 uFogColor;
varying vec2 vTexCoord;
varying float vFog;
void main()
{
    vec4 c = gl_Color * texture2D(uTexture, vTexCoord);
    gl_FragColor = vec4(mix(uFogColor, c.rgb, vFog), c.a);
}
)";

GLuint program(const char* vertexSource, const char* fragmentSource)
{
    GLuint vs = glCreateShader(GL_VERTEX_SHADER), fs = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(vs, 1, &vertexSource, nullptr);
    glShaderSource(fs, 1, &fragmentSource, nullptr);
    glCompileShader(vs);
    glCompileShader(fs);
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    // Locations take effect only at the link, so they are bound before it. The vertex pointers in
    // drawMeshes use these same numbers; binding a name the shader lacks, such as aNormal in the
    // plain one, is harmless.
    glBindAttribLocation(p, 0, "aPosition");
    glBindAttribLocation(p, 1, "aNormal");
    glBindAttribLocation(p, 2, "aDiffuse");
    glBindAttribLocation(p, 4, "aTexCoord0");
    glLinkProgram(p);
    return p;
}

constexpr int textureSize = 64, warmUpFrames = 10;
constexpr float fogStart = 0.0f, fogEnd = 1.0f;

// Render states are 32-bit integers, so a float travels as its bit pattern: 1.0f becomes
// 0x3F800000, not 1.
uint32_t floatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// A checker of two greys, ARGB.
std::vector<uint32_t> checker()
{
    std::vector<uint32_t> texels(textureSize * textureSize);
    for (int y = 0; y < textureSize; y++)
        for (int x = 0; x < textureSize; x++)
            texels[size_t(y * textureSize + x)] = ((x / 8 + y / 8) % 2) ? 0xFFE0E0E0u : 0xFF606060u;
    return texels;
}

// The lit state set on the device: light 0 along +z, a white material taking the vertex colour,
// the texture modulated with the lit colour, linear vertex fog towards grey.
void litStates(GfxDevice& device, const std::vector<uint32_t>& texels, std::shared_ptr<GfxTexture>& texture)
{
    device.createTexture(textureSize, textureSize, 1, 0, Format::A8R8G8B8, Pool::Managed, texture);
    GfxLockedRect locked;
    if (texture->surfaceLevel(0)->lockRect(locked, 0) == GfxResult::Ok && locked.bits) {
        // Copied row by row because the locked pitch may be larger than the 256 bytes of a row.
        for (int y = 0; y < textureSize; y++)
            std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, texels.data() + y * textureSize,
                        textureSize * 4);
        texture->surfaceLevel(0)->unlockRect();
    }
    GfxLight light;
    light.type = LightType::Directional;
    light.diffuse = {1, 1, 1, 1};
    light.direction = {0, 0, 1};
    device.setLight(0, light);
    device.lightEnable(0, true);
    GfxMaterial material;
    material.diffuse = {1, 1, 1, 1};
    material.ambient = {1, 1, 1, 1};
    device.setMaterial(material);
    device.setRenderState(RenderState::Lighting, 1);
    // 0x1A is 26 of 255, about 0.102, the counterpart of the 0.1 added in the lit vertex shader.
    device.setRenderState(RenderState::Ambient, 0xFF1A1A1Au);
    device.setTexture(0, texture);
    device.setTextureStageState(0, StageState::ColorOp, gfxValue(TexOp::Modulate));
    device.setTextureStageState(0, StageState::ColorArg1, TexArg::Texture);
    device.setTextureStageState(0, StageState::ColorArg2, TexArg::Diffuse);
    device.setRenderState(RenderState::FogEnable, 1);
    device.setRenderState(RenderState::FogVertexMode, gfxValue(FogMode::Linear));
    device.setRenderState(RenderState::FogStart, floatBits(fogStart));
    device.setRenderState(RenderState::FogEnd, floatBits(fogEnd));
    // 0x80 is about 0.502, matching the 0.5 grey given to uFogColor.
    device.setRenderState(RenderState::FogColor, 0xFF808080u);
}

// Builds the same meshes twice, once as device buffers and once as plain GL buffers, sets up each
// context's state once, then alternates one frame of each. Since the contexts share no objects,
// the right one has to be current before any call that touches GL.
void drawMeshes(benchmark::State& state)
{
    const int meshes = static_cast<int>(state.range(0));
    const bool lit = state.range(1) != 0;
    state.SetLabel(lit ? "lit" : "plain");
    BenchDevice bench;
    if (!bench.open(256)) {
        state.SkipWithError("no GL device");
        return;
    }
    GfxDevice& device = *bench.device;
    // Read before the second context is made, because creating a context also makes it current.
    SDL_GLContext deviceContext = SDL_GL_GetCurrentContext();
    SDL_GLContext plainContext = SDL_GL_CreateContext(bench.window.sdlWindow());
    std::vector<BenchVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<std::shared_ptr<GfxVertexBuffer>> vbs;
    std::vector<std::shared_ptr<GfxIndexBuffer>> ibs;
    std::vector<GLuint> glVbs, glIbs;
    std::vector<Matrix> worlds;
    for (int m = 0; m < meshes; m++) {
        // Meshes tile a 20 by 20 grid over the range -1 to 1. Mesh 45 is in column 5, row 2, so it
        // starts at x = -0.5, y = -0.8; from mesh 400 on, the places would repeat.
        gridMesh(8, -1.0f + 0.1f * (m % 20), -1.0f + 0.1f * (m / 20 % 20), 0.1f, vertices, indices);
        std::shared_ptr<GfxVertexBuffer> vb;
        std::shared_ptr<GfxIndexBuffer> ib;
        uint32_t vbytes = uint32_t(vertices.size() * sizeof(BenchVertex)), ibytes = uint32_t(indices.size() * 2);
        // The loop ends each pass in the plain context, so the device's own must be restored
        // before its buffers are made.
        SDL_GL_MakeCurrent(bench.window.sdlWindow(), deviceContext);
        device.createVertexBuffer(vbytes, 0, benchFvf, Pool::Managed, vb);
        device.createIndexBuffer(ibytes, 0, Format::Index16, Pool::Managed, ib);
        uint8_t* p;
        vb->lock(0, 0, 0, p);
        std::memcpy(p, vertices.data(), vbytes);
        vb->unlock();
        ib->lock(0, 0, 0, p);
        std::memcpy(p, indices.data(), ibytes);
        ib->unlock();
        vbs.push_back(vb);
        ibs.push_back(ib);
        SDL_GL_MakeCurrent(bench.window.sdlWindow(), plainContext);
        GLuint names[2];
        glGenBuffers(2, names);
        glBindBuffer(GL_ARRAY_BUFFER, names[0]);
        glBufferData(GL_ARRAY_BUFFER, vbytes, vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, names[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, ibytes, indices.data(), GL_STATIC_DRAW);
        glVbs.push_back(names[0]);
        glIbs.push_back(names[1]);
        Matrix w;
        // Each mesh gets its own small shift in x, 0.399 for mesh 399, so every draw brings a
        // different matrix on both paths.
        w.m41 = 0.001f * m;
        worlds.push_back(w);
    }
    // The vectors still hold the last mesh. Its counts, 81 vertices and 128 triangles, serve every
    // draw because all the meshes have the same number of cells.
    const uint32_t vertexCount = uint32_t(vertices.size()), triangles = uint32_t(indices.size() / 3);
    const std::vector<uint32_t> texels = checker();

    SDL_GL_MakeCurrent(bench.window.sdlWindow(), deviceContext);
    std::shared_ptr<GfxTexture> texture;
    device.setRenderState(RenderState::CullMode, gfxValue(Cull::None));
    device.setVertexFormat(benchFvf);
    if (lit) {
        litStates(device, texels, texture);
    } else {
        device.setRenderState(RenderState::Lighting, 0);
        // Passes the vertex colour through without a texture, as the plain fragment shader does.
        device.setTextureStageState(0, StageState::ColorOp, gfxValue(TexOp::SelectArg1));
        device.setTextureStageState(0, StageState::ColorArg1, TexArg::Diffuse);
    }

    SDL_GL_MakeCurrent(bench.window.sdlWindow(), plainContext);
    GLuint plain = lit ? program(litVertexSource, litFragmentSource) : program(plainVertexSource, plainFragmentSource);
    GLint worldLocation = glGetUniformLocation(plain, "uWorld");
    // The glUniform calls below write to the program in use, so this comes before them.
    glUseProgram(plain);
    GLuint glTexture = 0;
    if (lit) {
        glGenTextures(1, &glTexture);
        glBindTexture(GL_TEXTURE_2D, glTexture);
        // BGRA bytes match the packed ARGB texels on a little-endian machine.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureSize, textureSize, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
        // Only level 0 exists. The default minifying filter expects mipmaps and would leave the
        // texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glUniform1i(glGetUniformLocation(plain, "uTexture"), 0);
        glUniform3f(glGetUniformLocation(plain, "uLightDirection"), 0, 0, 1);
        glUniform2f(glGetUniformLocation(plain, "uFog"), fogStart, fogEnd);
        glUniform3f(glGetUniformLocation(plain, "uFogColor"), 0.5f, 0.5f, 0.5f);
    }
    // Drawn, as the device draws, into a framebuffer object with a depth-stencil buffer.
    GLuint framebuffer, colour, depth;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    // 256 matches the size passed to bench.open, so both paths fill the same number of pixels.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, 256, 256);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 256, 256);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    glViewport(0, 0, 256, 256);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(2);
    // Normals and texture coordinates are fetched only when the lit program reads them.
    if (lit) {
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(4);
    }

    auto deviceFrame = [&] {
        // Switching context happens before the clock starts, so it isn't charged to either path.
        SDL_GL_MakeCurrent(bench.window.sdlWindow(), deviceContext);
        auto start = std::chrono::steady_clock::now();
        device.clear(Clear::Target | Clear::ZBuffer, 0, 1, 0);
        for (int m = 0; m < meshes; m++) {
            device.setTransform(worldTransform(0), worlds[size_t(m)]);
            device.setStreamSource(0, vbs[size_t(m)], sizeof(BenchVertex));
            device.setIndices(ibs[size_t(m)], 0);
            device.drawIndexedPrimitive(PrimitiveType::TriangleList, 0, vertexCount, 0, triangles);
        }
        glFinish();
        return secondsSince(start);
    };
    auto plainFrame = [&] {
        SDL_GL_MakeCurrent(bench.window.sdlWindow(), plainContext);
        auto start = std::chrono::steady_clock::now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const GLsizei stride = sizeof(BenchVertex);
        for (int m = 0; m < meshes; m++) {
            // The matrix is sent untransposed, so GL takes floats 12 to 14 as the translation; m41
            // has to be the thirteenth float in memory.
            glUniformMatrix4fv(worldLocation, 1, GL_FALSE, worlds[size_t(m)].data());
            glBindBuffer(GL_ARRAY_BUFFER, glVbs[size_t(m)]);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, glIbs[size_t(m)]);
            // A pointer call records the buffer bound at that moment, so the pointers are set
            // again after each new vertex buffer is bound.
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
            // Six floats come before the colour, hence 24. Normalising maps the bytes to 0 to 1.
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(24));
            if (lit) {
                glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
                glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(28));
            }
            glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
        return secondsSince(start);
    };
    for (int i = 0; i < warmUpFrames; i++) {
        deviceFrame();
        plainFrame();
    }

    double deviceSeconds = 0, glSeconds = 0;
    // Both paths run in every iteration, so a slow spell of the machine tends to touch both. The
    // benchmark's own time therefore covers the two frames together; the counters give them apart.
    for (auto _ : state) {
        deviceSeconds += deviceFrame();
        glSeconds += plainFrame();
    }
    // Buffer and texture names mean something only in the context that made them, so they are
    // deleted there.
    SDL_GL_MakeCurrent(bench.window.sdlWindow(), plainContext);
    glDeleteBuffers(GLsizei(glVbs.size()), glVbs.data());
    glDeleteBuffers(GLsizei(glIbs.size()), glIbs.data());
    if (glTexture) glDeleteTextures(1, &glTexture);
    // The plain context is released before it is deleted. Deleting it also frees the program,
    // framebuffer and renderbuffers, which no other context shares.
    SDL_GL_MakeCurrent(bench.window.sdlWindow(), deviceContext);
    SDL_GL_DeleteContext(plainContext);
    // The device context stays current for the device buffers, which are released when this
    // function returns.
    SDL_GL_MakeCurrent(bench.window.sdlWindow(), deviceContext);
    state.counters["device_ms"] = benchmark::Counter(deviceSeconds * 1000 / double(state.iterations()));
    state.counters["gl_ms"] = benchmark::Counter(glSeconds * 1000 / double(state.iterations()));
    // A ratio of the summed times, not a mean of ratios per frame: 30 ms against 20 ms in total
    // gives 1.5.
    state.counters["ratio"] = benchmark::Counter(glSeconds > 0 ? deviceSeconds / glSeconds : 0);
}

} // namespace

// Four runs: 100 and 400 meshes, each plain and lit. Wall time is used because drawing can run
// outside the calling thread.
BENCHMARK(drawMeshes)
    ->ArgsProduct({{100, 400}, {0, 1}})
    ->ArgNames({"meshes", "lit"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
