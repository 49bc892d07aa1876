// 5,000 sprites over 7 layers and 4 textures per frame: drawn at once, one
// device draw each, against a bare OpenGL 3.3 core program that draws the
// same quads one glDrawArrays each from one buffer with one uniform update
// per draw, and the batched renderer beside them. Every frame ends in
// glFinish, so what the software rasteriser leaves for later is not hidden
// in the next frame; the CPU column is the main thread's. cpu_per_draw is
// the main thread's CPU seconds per draw call.
#include "System/CameraMgr.h"
#include "System/HwBufferMgrD3D.h"
#include "System/Render2D.h"
#include "System/RenderSysD3D.h"
#include "System/TextureMgrD3D.h"
#include "bench/support/BenchDevice.h"
#include "platform/Image.h"
#include "platform/Window.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Each frame draws this many sprites. The bare program's vertex buffer is sized from it too, so
// both sides draw the same amount.
constexpr int kSprites = 5000;
constexpr int kLayers = 7;
constexpr int kTextures = 4;
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr float kSize = 20;

// Where sprite i goes, its texture (each layer's sprites cycle through the
// textures in blocks, as a screen's pictures do) and its colour.
float SpriteX(int i) { return float((i * 37) % 780); }
// The step 53 shares no factor with 580, so 580 sprites in a row get different heights. The
// largest result is 579, and with kSize added the lower edge is at 599, inside the 600 pixel
// window.
float SpriteY(int i) { return float((i * 53) % 580); }
// Sprites 0 to 249 use texture 0, 250 to 499 texture 1, and sprite 1000 is back at texture 0.
// 5,000 sprites make 20 such blocks.
int SpriteTexture(int i) { return (i / 250) % kTextures; }
// A8R8G8B8, one colour a texture.
std::uint32_t TexturePixel(int t) { return 0x80FFFFFFu >> t; }
// The product wraps at 32 bits and the shift keeps its upper 24 as red, green and blue under a
// full alpha. Sprite 0 is black; sprite 1 gives 0x9E3779B1, hence 0xFF9E3779.
std::uint32_t SpriteColour(int i) { return 0xFF000000u | (std::uint32_t(i) * 2654435761u >> 8); }

// The list must not be empty, since the result of min_element is dereferenced.
double Smallest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void PerDraw(benchmark::State& state, double drawsPerFrame)
{
    state.counters["draws_per_frame"] = drawsPerFrame;
    // The library multiplies the value by the iterations, divides by the CPU time and inverts the
    // result. 5,000 draws over 100 frames in 2 s of CPU give 2 / 500,000, or 4 microseconds a
    // draw.
    state.counters["cpu_per_draw"] =
        benchmark::Counter(drawsPerFrame, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct Engine {
    platform::Window window;
    std::unique_ptr<CRenderSysD3D> render;
    std::unique_ptr<CCameraMgr> cameras;
    std::unique_ptr<CRender2D> r2d;
    std::vector<TextureHandle> textures;
    bool ok = false;

    // Every early return leaves ok false, and Run then skips the benchmark. The destructor still
    // runs after such a return, so it has to cope with members that were never filled.
    Engine()
    {
        if (!bench_support::OpenBenchDevice(window, render, cameras, r2d, kWidth, kHeight))
            return;
        for (int t = 0; t < kTextures; ++t) {
            CTextureMgr* const mgr = CTextureMgr::GetInstance();
            textures.push_back(mgr->CreateNamed("bench" + std::to_string(t), 16, 16, 0, D3DFMT_A8R8G8B8));
            // The handle is resolved to the device texture so that its pixels can be filled
            // directly.
            const auto texture = mgr->GetD3DTexture(textures.back());
            if (!texture)
                return;
            platform::Image picture;
            picture.width = picture.height = 16;
            // All 256 pixels are equal, so filtering cannot change the sampled colour.
            picture.pixels.assign(16 * 16, TexturePixel(t));
            texture->FillFromImage(picture);
        }
        ok = true;
    }
    ~Engine()
    {
        // The 2D renderer and the cameras go while the render system is still up. The window is
        // the first member, so it is destroyed last.
        r2d.reset();
        cameras.reset();
        if (render)
            render->Shutdown();
    }
};

// The batched and the immediate run differ in the SetBatching call alone; state, sprites and their
// order are the same.
void Frame(Engine& e, bool batched)
{
    e.render->BeginScene();
    e.render->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f);
    e.render->Set2DProjection();
    e.render->SetDepth(false, false);
    e.render->SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
    e.r2d->SetBatching(batched);
    e.r2d->Reset();
    for (int i = 0; i < kSprites; ++i) {
        const SRect2D r{SpriteX(i), SpriteY(i), SpriteX(i) + kSize, SpriteY(i) + kSize};
        // The layer changes with every sprite while the texture holds for 250, so two sprites
        // drawn one after the other never share a layer.
        e.r2d->DrawSprite(&r, std::uint32_t(i % kLayers), nullptr, e.textures[SpriteTexture(i)], SpriteColour(i),
                          nullptr);
    }
    // Sprites held back for batching must be drawn before the scene ends.
    e.r2d->Flush();
    e.render->EndScene();
    e.render->SwapBuffers();
    glFinish();
}

void Run(benchmark::State& state, bool batched)
{
    // Built on the first call and shared by both renderer benchmarks, since the library may call a
    // benchmark several times while it settles the iteration count. A failed setup stays failed
    // for later calls.
    static Engine engine;
    if (!engine.ok) {
        state.SkipWithError("no display or device");
        return;
    }
    platform::D3D9Device& d = *engine.render->GetDevice();
    // The device's draw counter runs on across calls, so the average comes from the difference
    // over this loop.
    const std::uint64_t before = d.GetCounters().draws;
    for (auto _ : state)
        Frame(engine, batched);
    PerDraw(state, double(d.GetCounters().draws - before) / double(state.iterations()));
}

void BM_Render2DBatched(benchmark::State& state) { Run(state, true); }
void BM_Render2DImmediate(benchmark::State& state) { Run(state, false); }

// The yardstick: what the same frame costs a program that talks to GL itself.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
out vec2 v_uv;
void main()
{
    gl_Position = vec4(position.x / 400.0 - 1.0, 1.0 - position.y / 300.0, 0.0, 1.0);
    v_uv = uv;
}
)";
// The sampler uniform is never set and keeps its initial value 0, which matches the GL_TEXTURE0
// unit that Frame selects.
const char* const kFragmentShader = R"(#version 330 core
uniform sampler2D picture;
uniform vec4 tint;
in vec2 v_uv;
out vec4 colour;
void main() { colour = texture(picture, v_uv) * tint; }
)";

// Returns 0 when the source does not compile. Linking then fails, so the constructor checks the
// link result and not each shader.
GLuint Compile(GLenum kind, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint done = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &done);
    return done ? shader : 0;
}

struct BareProgram {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLuint program = 0, vao = 0, vbo = 0;
    GLuint textures[kTextures] = {};
    GLint tint = -1;
    bool ok = false;

    BareProgram()
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return;
        SDL_Window* const previousWindow = SDL_GL_GetCurrentWindow();
        SDL_GLContext const previousContext = SDL_GL_GetCurrentContext();
        // SDL reads these attributes when it creates the window and the context, so they come
        // first.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        window = SDL_CreateWindow("bare", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        context = window ? SDL_GL_CreateContext(window) : nullptr;
        if (!context)
            return;
        SDL_GL_MakeCurrent(window, context);
        // The interval belongs to the current context; at 0 a swap does not wait for the display's
        // refresh.
        SDL_GL_SetSwapInterval(0);
        const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
        const GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        // An attached shader is only marked here and lives on until the program lets go of it.
        glDeleteShader(vs);
        glDeleteShader(fs);
        tint = glGetUniformLocation(program, "tint");

        // Four corners a sprite, as a strip: x, y, u, v.
        std::vector<float> vertices;
        vertices.reserve(kSprites * 16);
        for (int i = 0; i < kSprites; ++i) {
            const float x = SpriteX(i), y = SpriteY(i);
            // The corners run top left, top right, bottom left, bottom right, the order a
            // two-triangle strip needs.
            for (const float c : {x, y, 0.f, 0.f, x + kSize, y, 1.f, 0.f, x, y + kSize, 0.f, 1.f, x + kSize,
                                  y + kSize, 1.f, 1.f})
                vertices.push_back(c);
        }
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
        glEnableVertexAttribArray(1);
        // A vertex is 16 bytes: the position in the first 8, the texture coordinates from byte 8.
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));

        glGenTextures(kTextures, textures);
        for (int t = 0; t < kTextures; ++t) {
            const std::vector<std::uint32_t> pixels(16 * 16, TexturePixel(t));
            glBindTexture(GL_TEXTURE_2D, textures[t]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
            // The default minifying filter expects mipmaps; with level 0 alone the texture would
            // be incomplete.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
        // A location of -1 means the linked program has no such uniform. glGetError also catches
        // an error left by the buffer and texture calls above.
        ok = linked && tint >= 0 && glGetError() == GL_NO_ERROR;
        SDL_GL_MakeCurrent(previousWindow, previousContext);
    }

    // The caller must have made this program's context current.
    void Frame(bool changing)
    {
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program);
        glBindVertexArray(vao);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glActiveTexture(GL_TEXTURE0);
        // glGenTextures never returns the name 0, so the first sprite always binds. After that a
        // bind happens only where a block of 250 ends, 20 in a frame.
        GLuint bound = 0;
        for (int i = 0; i < kSprites; ++i) {
            const GLuint texture = textures[SpriteTexture(i)];
            if (texture != bound) {
                glBindTexture(GL_TEXTURE_2D, texture);
                bound = texture;
            }
            const std::uint32_t c = changing ? SpriteColour(i) : 0xFFFFFFFFu;
            // Shifts bind tighter than the mask, so each byte is cut out before it is scaled to
            // 0..1. 0xFF9E3779 becomes about 0.62, 0.22, 0.47 and 1.
            glUniform4f(tint, float(c >> 16 & 0xFF) / 255, float(c >> 8 & 0xFF) / 255, float(c & 0xFF) / 255,
                        float(c >> 24) / 255);
            glDrawArrays(GL_TRIANGLE_STRIP, i * 4, 4);
        }
        SDL_GL_SwapWindow(window);
        glFinish();
    }
};

// Argument 1: each draw's uniform is the sprite's colour, the picture the
// renderer draws. Argument 0: every draw writes the same value, which the
// driver may drop as no change.
void BM_BareGL33Quads(benchmark::State& state)
{
    const bool changing = state.range(0) != 0;
    static BareProgram bare;
    if (!bare.ok) {
        state.SkipWithError("no display or GL 3.3 core");
        return;
    }
    // The engine's context stays current between its own benchmarks.
    SDL_Window* const previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext const previousContext = SDL_GL_GetCurrentContext();
    SDL_GL_MakeCurrent(bare.window, bare.context);
    for (auto _ : state)
        bare.Frame(changing);
    // The engine's benchmarks do not make their own context current, so it is put back here for
    // the next one.
    SDL_GL_MakeCurrent(previousWindow, previousContext);
    // Frame issues one draw a sprite, so the count is known without a counter.
    PerDraw(state, kSprites);
}

} // namespace

// Benchmarks run in the order they are registered. Unfiltered, this one creates the engine first,
// and the bare program then finds the engine's context current and restores it for the batched
// run.
BENCHMARK(BM_Render2DImmediate)->Unit(benchmark::kMillisecond)->MinTime(2.0)->ComputeStatistics("min", Smallest);
BENCHMARK(BM_BareGL33Quads)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0)->ComputeStatistics("min", Smallest);
BENCHMARK(BM_Render2DBatched)->Unit(benchmark::kMillisecond)->MinTime(2.0)->ComputeStatistics("min", Smallest);
