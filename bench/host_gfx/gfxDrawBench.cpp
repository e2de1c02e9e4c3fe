// N indexed meshes drawn through the GL device against the same draws issued straight to
// OpenGL with one hand-written program (in a context of its own on the same window, so neither
// disturbs the other's state), in one run; the counter "ratio" is device time over plain GL
// time. Both frames end with a read-back of the whole picture, so the drawing is included.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "benchSupport.h"

namespace {

const char* vertexSource = R"(#version 120
attribute vec3 aPosition;
attribute vec4 aDiffuse;
uniform mat4 uWorld;
void main() { gl_Position = uWorld * vec4(aPosition, 1.0); gl_FrontColor = aDiffuse.zyxw; }
)";
const char* fragmentSource = "#version 120\nvoid main() { gl_FragColor = gl_Color; }\n";

GLuint plainProgram()
{
    GLuint vs = glCreateShader(GL_VERTEX_SHADER), fs = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(vs, 1, &vertexSource, nullptr);
    glShaderSource(fs, 1, &fragmentSource, nullptr);
    glCompileShader(vs);
    glCompileShader(fs);
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glBindAttribLocation(p, 0, "aPosition");
    glBindAttribLocation(p, 2, "aDiffuse");
    glLinkProgram(p);
    return p;
}

void drawMeshes(benchmark::State& state)
{
    const int meshes = static_cast<int>(state.range(0));
    BenchDevice bench;
    if (!bench.open(256)) {
        state.SkipWithError("no GL device");
        return;
    }
    GfxDevice& device = *bench.device;
    SDL_GLContext deviceContext = SDL_GL_GetCurrentContext();
    SDL_GLContext plainContext = SDL_GL_CreateContext(bench.window.sdlWindow());
    std::vector<uint32_t> picture(256 * 256);
    std::vector<BenchVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<std::shared_ptr<GfxVertexBuffer>> vbs;
    std::vector<std::shared_ptr<GfxIndexBuffer>> ibs;
    std::vector<GLuint> glVbs, glIbs;
    std::vector<Matrix> worlds;
    for (int m = 0; m < meshes; m++) {
        gridMesh(8, -1.0f + 0.1f * (m % 20), -1.0f + 0.1f * (m / 20 % 20), 0.1f, vertices, indices);
        std::shared_ptr<GfxVertexBuffer> vb;
        std::shared_ptr<GfxIndexBuffer> ib;
        uint32_t vbytes = uint32_t(vertices.size() * sizeof(BenchVertex)), ibytes = uint32_t(indices.size() * 2);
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
        w.m41 = 0.001f * m;
        worlds.push_back(w);
    }
    const uint32_t vertexCount = uint32_t(vertices.size()), triangles = uint32_t(indices.size() / 3);
    device.setRenderState(RenderState::Lighting, 0);
    device.setRenderState(RenderState::CullMode, gfxValue(Cull::None));
    device.setTextureStageState(0, StageState::ColorOp, gfxValue(TexOp::SelectArg1));
    device.setTextureStageState(0, StageState::ColorArg1, TexArg::Diffuse);
    device.setVertexFormat(benchFvf);
    SDL_GL_MakeCurrent(bench.window.sdlWindow(), plainContext);
    GLuint program = plainProgram();
    GLint worldLocation = glGetUniformLocation(program, "uWorld");
    // Drawn, as the device draws, into a framebuffer object with a depth-stencil buffer.
    GLuint framebuffer, colour, depth;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, 256, 256);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 256, 256);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    glViewport(0, 0, 256, 256);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);

    double deviceSeconds = 0, glSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        device.clear(Clear::Target | Clear::ZBuffer, 0, 1, 0);
        for (int m = 0; m < meshes; m++) {
            device.setTransform(worldTransform(0), worlds[m]);
            device.setStreamSource(0, vbs[m], sizeof(BenchVertex));
            device.setIndices(ibs[m], 0);
            device.drawIndexedPrimitive(PrimitiveType::TriangleList, 0, vertexCount, 0, triangles);
        }
        finishFrame(bench);
        deviceSeconds += secondsSince(start);

        // The same draws in plain GL.
        SDL_GL_MakeCurrent(bench.window.sdlWindow(), plainContext);
        start = std::chrono::steady_clock::now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(program);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(2);
        for (int m = 0; m < meshes; m++) {
            glUniformMatrix4fv(worldLocation, 1, GL_FALSE, worlds[m].data());
            glBindBuffer(GL_ARRAY_BUFFER, glVbs[m]);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, glIbs[m]);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BenchVertex), nullptr);
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BenchVertex), reinterpret_cast<void*>(24));
            glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, nullptr);
        }
        glReadPixels(0, 0, 256, 256, GL_BGRA, GL_UNSIGNED_BYTE, picture.data());
        glSeconds += secondsSince(start);
        SDL_GL_MakeCurrent(bench.window.sdlWindow(), deviceContext);
    }
    SDL_GL_MakeCurrent(bench.window.sdlWindow(), deviceContext);
    SDL_GL_DeleteContext(plainContext);
    SDL_GL_MakeCurrent(bench.window.sdlWindow(), deviceContext);
    state.counters["device_ms"] = benchmark::Counter(deviceSeconds * 1000 / double(state.iterations()));
    state.counters["gl_ms"] = benchmark::Counter(glSeconds * 1000 / double(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(glSeconds > 0 ? deviceSeconds / glSeconds : 0);
}

} // namespace

BENCHMARK(drawMeshes)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
