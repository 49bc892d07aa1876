// The GL entry points of the device and SDL's present, timed: see
// GlDriverTime.h. The list is the GL functions the client imports; a call
// made from inside another (none is, today) is not counted twice.
#include "bench/support/GlDriverTime.h"

#include "bench/support/ThreadCpu.h"

// Stands between the program and the real GL and SDL libraries: every wrapper at the end looks up
// the next definition of its own name, opens a Timed scope around the forwarded call, and returns
// what that call returned. The scope's constructor takes the start readings and its destructor
// adds the differences to a per-thread total, which callers read as a running sum. A per-thread
// depth keeps nested calls from being added twice, and one process-wide switch turns the readings
// off while the forwarding goes on. The macro below makes the GL headers declare the prototypes
// from which the wrappers take their pointer types.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <dlfcn.h>
#include <time.h>

namespace {

// Per thread, so the wrappers add to it without a lock, and one thread's calls never show in
// another's totals.
thread_local bench_support::DriverTime t_time;
// Number of Timed scopes now open on this thread. Only the scope that finds it at 0 measures; it
// has to return to 0 after each outermost call, or nothing later on the thread would be counted.
thread_local int t_depth = 0;
// Shared by all threads, unlike the two above. It is looked at once per scope, on entry, so a call
// already under way finishes the way it began.
bool g_timing = true;

// Wall clock in nanoseconds from an arbitrary start, so only differences mean anything. The
// seconds are widened to 64 bits before the multiplication: 2 s and 5 ns give 2000000005.
std::uint64_t MonotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::uint64_t(t.tv_sec) * 1000000000u + std::uint64_t(t.tv_nsec);
}

// Around one call: the wall time from its entry to its return, and for a
// call that may wait for the rasteriser (kCpu) the thread's CPU time as
// well, read inside the wall clock's readings. Any other call runs on the
// CPU throughout: its wall time is its CPU time, for a fraction of the
// cost of reading the thread's clock (a system call).
enum Kind { kWall, kCpu, kPresent };

// Scope guard for one forwarded call; it must be a named local that outlives the call, since the
// measurement ends in its destructor.
class Timed {
public:
    // The depth is raised as the left operand of &&, so it goes up even with timing off and
    // matches the unconditional decrement in the destructor. A nested or switched-off scope stores
    // zeros and reads no clock.
    explicit Timed(Kind kind)
        : m_outer(t_depth++ == 0 && g_timing), m_kind(kind), m_wall(m_outer ? MonotonicNs() : 0),
          m_cpu(m_outer && kind != kWall ? bench_support::ThreadCpuNs() : 0)
    {
    }
    ~Timed()
    {
        // Comes before the early return because every scope raised the depth, measured or not.
        --t_depth;
        if (!m_outer)
            return;
        // The CPU clock is read before the wall clock, the reverse of the constructor, so the CPU
        // span lies within the wall span and the cost of the CPU readings falls mostly into the
        // wall figure.
        const std::uint64_t cpu = m_kind != kWall ? bench_support::ThreadCpuNs() - m_cpu : 0;
        const std::uint64_t wall = MonotonicNs() - m_wall;
        t_time.wallNs += wall;
        // One wall reading serves both totals here: a call of 300 ns adds 300 to wallNs and 300 to
        // cpuNs, and counts in wallCalls.
        if (m_kind == kWall) {
            t_time.cpuNs += wall;
            ++t_time.wallCalls;
            return;
        }
        // Reached by kCpu and kPresent alike, so a present is part of cpuNs, wallNs and cpuCalls
        // as well as of its own two fields. Subtract presentCpuNs from cpuNs to get the driver's
        // share without presents.
        t_time.cpuNs += cpu;
        ++t_time.cpuCalls;
        if (m_kind == kPresent) {
            t_time.presentCpuNs += cpu;
            t_time.presentNs += wall;
        }
    }
    // A copy would run the destructor a second time for one entry, lowering t_depth twice and
    // adding the same span again.
    Timed(const Timed&) = delete;
    Timed& operator=(const Timed&) = delete;

private:
    // The declaration order matters: members are initialised in this order, m_wall and m_cpu both
    // read m_outer, and m_wall must take its reading before m_cpu.
    bool m_outer;
    Kind m_kind;
    std::uint64_t m_wall, m_cpu;
};

// RTLD_NEXT starts the search after the object that holds this code, so it finds the library's
// function. Calling the plain name from a wrapper would come back to the wrapper itself and
// recurse without end. F must be the exact pointer type of the named function, as the cast checks
// nothing.
template <class F> F Real(const char* name) { return reinterpret_cast<F>(dlsym(RTLD_NEXT, name)); }

// What empty calls of the kind add to the totals (the part inside) and
// what else they cost the thread (the part outside).
void Probe(Kind kind, double& inside, double& outside)
{
    // Enough repetitions to average out the clock's granularity; the results are nanoseconds per
    // call. For example, 800000 ns added to cpuNs gives inside = 40, and 3000000 ns spent in all
    // gives 150 per call, so outside = 110.
    constexpr int kProbes = 20000;
    // Saved so that the empty calls can be wiped from the totals at the end, call counts included.
    const bench_support::DriverTime before = t_time;
    const std::uint64_t start = bench_support::ThreadCpuNs();
    for (int i = 0; i < kProbes; ++i) {
        // Built and destroyed in each pass, like a wrapper with no call in it. It measures only
        // with timing on and no other Timed scope open on the thread; otherwise inside comes out
        // as 0.
        const Timed timed(kind);
    }
    const std::uint64_t spent = bench_support::ThreadCpuNs() - start;
    inside = double(t_time.cpuNs - before.cpuNs) / kProbes;
    outside = double(spent) / kProbes - inside;
    t_time = before;
}

} // namespace

// Returns a copy of totals that are not reset between readings; to cost a stretch of work, read
// before and after on the same thread and subtract.
bench_support::DriverTime bench_support::ThreadDriverTime() { return t_time; }

void bench_support::SetDriverTiming(bool on) { g_timing = on; }

// Needs timing switched on, and leaves the thread's totals as they were. Presents get no probe of
// their own: they read the same clocks as kCpu and are counted in cpuCalls.
bench_support::ProbeCost bench_support::MeasureProbeCost()
{
    ProbeCost cost;
    Probe(kWall, cost.wallInsideNs, cost.wallOutsideNs);
    Probe(kCpu, cost.cpuInsideNs, cost.cpuOutsideNs);
    return cost;
}

// C linkage gives the definition the library's symbol name, which is what lets calls bind here.
// Any wrapped GL function reached from inside the real swap finds the depth above 0, so its time
// stays within the present.
extern "C" void SDL_GL_SwapWindow(SDL_Window* window)
{
    // Looked up on the first call only, and before the Timed scope opens, so the cost of the
    // search is not booked as driver time.
    static const auto real = Real<decltype(&SDL_GL_SwapWindow)>("SDL_GL_SwapWindow");
    const Timed timed(kPresent);
    real(window);
}

// params and args arrive in their own parentheses, so their commas do not split the macro's
// arguments, and "real args" becomes a call: glGetError ends as "return real ();". Returning a
// void expression is legal C++, so one body serves every return type. The timed scope closes after
// the real call has returned. ret and params must match the header's prototype, or the definition
// conflicts with it.
#define TIMED_AS(kind, ret, name, params, args)                                                            \
    extern "C" ret name params                                                                              \
    {                                                                                                       \
        static const auto real = Real<decltype(&name)>(#name);                                              \
        const Timed timed(kind);                                                                            \
        return real args;                                                                                   \
    }
// For entry points that do not wait: the whole wall time is booked as CPU time, so a call that
// blocked would inflate cpuNs by its wait.
#define TIMED(ret, name, params, args) TIMED_AS(kWall, ret, name, params, args)
// For entry points that may wait: the wait shows in wallNs but not in cpuNs, at the price of two
// more clock readings per call.
#define TIMED_CPU(ret, name, params, args) TIMED_AS(kCpu, ret, name, params, args)

// clang-format off
TIMED(void, glActiveTexture, (GLenum texture), (texture))
TIMED(void, glAttachShader, (GLuint program, GLuint shader), (program, shader))
TIMED(void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer))
TIMED(void, glBindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer))
TIMED(void, glBindRenderbuffer, (GLenum target, GLuint renderbuffer), (target, renderbuffer))
TIMED(void, glBindSampler, (GLuint unit, GLuint sampler), (unit, sampler))
TIMED(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))
TIMED(void, glBindVertexArray, (GLuint array), (array))
TIMED(void, glBlendEquationSeparate, (GLenum modeRGB, GLenum modeAlpha), (modeRGB, modeAlpha))
TIMED(void, glBlendFuncSeparate, (GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha, GLenum dfactorAlpha), (sfactorRGB, dfactorRGB, sfactorAlpha, dfactorAlpha))
TIMED_CPU(void, glBlitFramebuffer, (GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0, GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter), (srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter))
TIMED_CPU(void, glBufferData, (GLenum target, GLsizeiptr size, const void *data, GLenum usage), (target, size, data, usage))
TIMED_CPU(void, glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void *data), (target, offset, size, data))
TIMED(GLenum, glCheckFramebufferStatus, (GLenum target), (target))
TIMED_CPU(void, glClear, (GLbitfield mask), (mask))
TIMED(void, glClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha))
TIMED(void, glClearDepth, (GLdouble depth), (depth))
TIMED(void, glClearStencil, (GLint s), (s))
TIMED(void, glClipControl, (GLenum origin, GLenum depth), (origin, depth))
TIMED(void, glCompileShader, (GLuint shader), (shader))
TIMED_CPU(void, glCompressedTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border, GLsizei imageSize, const void *data), (target, level, internalformat, width, height, border, imageSize, data))
TIMED_CPU(void, glCompressedTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLsizei imageSize, const void *data), (target, level, xoffset, yoffset, width, height, format, imageSize, data))
TIMED_CPU(void, glCopyImageSubData, (GLuint srcName, GLenum srcTarget, GLint srcLevel, GLint srcX, GLint srcY, GLint srcZ, GLuint dstName, GLenum dstTarget, GLint dstLevel, GLint dstX, GLint dstY, GLint dstZ, GLsizei srcWidth, GLsizei srcHeight, GLsizei srcDepth), (srcName, srcTarget, srcLevel, srcX, srcY, srcZ, dstName, dstTarget, dstLevel, dstX, dstY, dstZ, srcWidth, srcHeight, srcDepth))
TIMED(GLuint, glCreateProgram, (void), ())
TIMED(GLuint, glCreateShader, (GLenum type), (type))
TIMED(void, glCullFace, (GLenum mode), (mode))
TIMED(void, glDeleteBuffers, (GLsizei n, const GLuint *buffers), (n, buffers))
TIMED(void, glDeleteFramebuffers, (GLsizei n, const GLuint *framebuffers), (n, framebuffers))
TIMED(void, glDeleteProgram, (GLuint program), (program))
TIMED(void, glDeleteRenderbuffers, (GLsizei n, const GLuint *renderbuffers), (n, renderbuffers))
TIMED(void, glDeleteSamplers, (GLsizei count, const GLuint *samplers), (count, samplers))
TIMED(void, glDeleteShader, (GLuint shader), (shader))
TIMED(void, glDeleteTextures, (GLsizei n, const GLuint *textures), (n, textures))
TIMED(void, glDeleteVertexArrays, (GLsizei n, const GLuint *arrays), (n, arrays))
TIMED(void, glDepthFunc, (GLenum func), (func))
TIMED(void, glDepthMask, (GLboolean flag), (flag))
TIMED(void, glDepthRange, (GLdouble n, GLdouble f), (n, f))
TIMED(void, glDisable, (GLenum cap), (cap))
TIMED_CPU(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))
TIMED_CPU(void, glDrawElementsBaseVertex, (GLenum mode, GLsizei count, GLenum type, const void *indices, GLint basevertex), (mode, count, type, indices, basevertex))
TIMED(void, glEnable, (GLenum cap), (cap))
TIMED(void, glEnableVertexAttribArray, (GLuint index), (index))
TIMED_CPU(void, glFlush, (void), ())
TIMED(void, glFramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer), (target, attachment, renderbuffertarget, renderbuffer))
TIMED(void, glFramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level), (target, attachment, textarget, texture, level))
TIMED(void, glFrontFace, (GLenum mode), (mode))
TIMED(void, glGenBuffers, (GLsizei n, GLuint *buffers), (n, buffers))
TIMED(void, glGenFramebuffers, (GLsizei n, GLuint *framebuffers), (n, framebuffers))
TIMED(void, glGenRenderbuffers, (GLsizei n, GLuint *renderbuffers), (n, renderbuffers))
TIMED(void, glGenSamplers, (GLsizei count, GLuint *samplers), (count, samplers))
TIMED(void, glGenTextures, (GLsizei n, GLuint *textures), (n, textures))
TIMED(void, glGenVertexArrays, (GLsizei n, GLuint *arrays), (n, arrays))
TIMED(GLenum, glGetError, (void), ())
TIMED(void, glGetFramebufferAttachmentParameteriv, (GLenum target, GLenum attachment, GLenum pname, GLint *params), (target, attachment, pname, params))
TIMED(void, glGetIntegerv, (GLenum pname, GLint *data), (pname, data))
TIMED(void, glGetProgramiv, (GLuint program, GLenum pname, GLint *params), (program, pname, params))
TIMED(void, glGetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei *length, GLchar *infoLog), (shader, bufSize, length, infoLog))
TIMED(void, glGetShaderiv, (GLuint shader, GLenum pname, GLint *params), (shader, pname, params))
TIMED(const GLubyte *, glGetStringi, (GLenum name, GLuint index), (name, index))
TIMED(GLint, glGetUniformLocation, (GLuint program, const GLchar *name), (program, name))
TIMED(void, glLinkProgram, (GLuint program), (program))
TIMED_CPU(void *, glMapBufferRange, (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access), (target, offset, length, access))
TIMED(void, glPixelStorei, (GLenum pname, GLint param), (pname, param))
TIMED_CPU(void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void *pixels), (x, y, width, height, format, type, pixels))
TIMED(void, glRenderbufferStorage, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height), (target, internalformat, width, height))
TIMED(void, glSamplerParameterfv, (GLuint sampler, GLenum pname, const GLfloat *param), (sampler, pname, param))
TIMED(void, glSamplerParameteri, (GLuint sampler, GLenum pname, GLint param), (sampler, pname, param))
TIMED(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
TIMED(void, glShaderSource, (GLuint shader, GLsizei count, const GLchar *const*string, const GLint *length), (shader, count, string, length))
TIMED_CPU(void, glTexImage2D, (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void *pixels), (target, level, internalformat, width, height, border, format, type, pixels))
TIMED(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))
TIMED_CPU(void, glTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type, const void *pixels), (target, level, xoffset, yoffset, width, height, format, type, pixels))
TIMED(void, glUniform1i, (GLint location, GLint v0), (location, v0))
TIMED(void, glUniform4fv, (GLint location, GLsizei count, const GLfloat *value), (location, count, value))
TIMED(GLboolean, glUnmapBuffer, (GLenum target), (target))
TIMED(void, glUseProgram, (GLuint program), (program))
TIMED(void, glVertexAttribPointer, (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void *pointer), (index, size, type, normalized, stride, pointer))
TIMED(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
// clang-format on
