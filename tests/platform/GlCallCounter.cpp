// Counts the GL calls the device makes: this program defines the GL entry
// points the device calls, so its references bind here; each counts and
// hands on to the GL library's own.
#include "GlCallCounter.h"

// This has to stand before the GL headers, which declare the newer entry points only when it is
// defined. With those prototypes in view the compiler compares each definition below with the
// header's: as the functions are extern "C", a parameter list or return type that differs is a
// conflicting declaration and stops the build, instead of passing wrong arguments at run time.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <dlfcn.h>

#include <atomic>

namespace {
// Both are atomic so that calls from several threads are not lost. Their initial zero is a
// constant, set before any code runs, so a GL call made while other static objects are being built
// is counted too. g_calls takes in every wrapped call, blits included; g_blits is a subset of it.
std::atomic<std::uint64_t> g_calls{0}, g_blits{0};
} // namespace

// The total runs from the start of the program and nothing sets it back, so the cost of a piece of
// work is the difference of two readings: 1200 before and 1235 after means 35 calls.
std::uint64_t GlCallCount() { return g_calls.load(); }
// A blit raises both counters, so this number must not be added to GlCallCount(). Of 35 calls with
// 2 blits, 33 were something else.
std::uint64_t GlBlitCount() { return g_blits.load(); }

// Defines one counting entry point. `params` and `args` come in their own parentheses, which keep
// their commas inside a single macro argument and let them be pasted as the parameter list and the
// call. RTLD_NEXT searches the objects loaded after this one, so it finds the GL library's
// function; an ordinary lookup could find this wrapper again and recurse without end. The GL
// library must therefore come later in the search order and export the name. `real` is static, so
// the lookup runs once, at the first call. `return` also serves void functions, since C++ lets
// them return a void expression.
#define COUNTED(ret, name, params, args)                                                                  \
    extern "C" ret name params                                                                             \
    {                                                                                                      \
        static const auto real = reinterpret_cast<decltype(&name)>(dlsym(RTLD_NEXT, #name));              \
        ++g_calls;                                                                                         \
        return real args;                                                                                  \
    }

// Only the functions defined here are counted: a call to one without an entry binds straight to
// the GL library and leaves the totals unchanged, so a new GL function in the device needs a line
// here as well. The unit is the call, not the objects it handles: glDeleteTextures with n = 3 adds
// one, and so does a glDrawElements of any length. A function without parameters is written with
// (void) and (), as glCreateProgram is.
COUNTED(void, glActiveTexture, (GLenum texture), (texture))
COUNTED(void, glAttachShader, (GLuint program, GLuint shader), (program, shader))
COUNTED(void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer))
COUNTED(void, glBindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer))
COUNTED(void, glBindRenderbuffer, (GLenum target, GLuint renderbuffer), (target, renderbuffer))
COUNTED(void, glBindSampler, (GLuint unit, GLuint sampler), (unit, sampler))
COUNTED(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))
COUNTED(void, glBindVertexArray, (GLuint array), (array))
COUNTED(void, glBlendEquation, (GLenum mode), (mode))
COUNTED(void, glBlendEquationSeparate, (GLenum modeRGB, GLenum modeAlpha), (modeRGB, modeAlpha))
COUNTED(void, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))
COUNTED(void, glBlendFuncSeparate, (GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha, GLenum dfactorAlpha), (sfactorRGB, dfactorRGB, sfactorAlpha, dfactorAlpha))
extern "C" void glBlitFramebuffer(GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0,
                                  GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter)
{
    // Written out by hand because COUNTED raises g_calls alone. A COUNTED line for this name as
    // well would define the function twice. The lookup is the macro's: once, past this program, to
    // the library's own function.
    static const auto real = reinterpret_cast<decltype(&glBlitFramebuffer)>(dlsym(RTLD_NEXT, "glBlitFramebuffer"));
    ++g_calls;
    // Raised in addition to g_calls, and after it, so the blits stay part of the total.
    ++g_blits;
    // The order matters and the compiler cannot check it: the eight corners are all GLint, source
    // before destination, and the mask and the filter are both unsigned integers, so a swapped
    // pair would still build.
    real(srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter);
}
// Pointers are handed on as they come and must not be read here. With a buffer bound, the
// `indices` of glDrawElements, the `pointer` of glVertexAttribPointer and the `pixels` of
// glReadPixels are byte offsets into that buffer, not addresses. Results go back unchanged too,
// such as the mapped address from glMapBufferRange. The entries are in alphabetical order, with
// the blit in its place among them, which makes a missing or doubled name easy to spot.
COUNTED(void, glBufferData, (GLenum target, GLsizeiptr size, const void *data, GLenum usage), (target, size, data, usage))
COUNTED(void, glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void *data), (target, offset, size, data))
COUNTED(GLenum, glCheckFramebufferStatus, (GLenum target), (target))
COUNTED(void, glClear, (GLbitfield mask), (mask))
COUNTED(void, glClearColor, (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha), (red, green, blue, alpha))
COUNTED(void, glClearDepth, (GLclampd depth), (depth))
COUNTED(void, glClearStencil, (GLint s), (s))
COUNTED(void, glClipControl, (GLenum origin, GLenum depth), (origin, depth))
COUNTED(void, glColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha), (red, green, blue, alpha))
COUNTED(void, glCompileShader, (GLuint shader), (shader))
COUNTED(void, glCompressedTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border, GLsizei imageSize, const void *data), (target, level, internalformat, width, height, border, imageSize, data))
COUNTED(void, glCompressedTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLsizei imageSize, const void *data), (target, level, xoffset, yoffset, width, height, format, imageSize, data))
COUNTED(void, glCopyImageSubData, (GLuint srcName, GLenum srcTarget, GLint srcLevel, GLint srcX, GLint srcY, GLint srcZ, GLuint dstName, GLenum dstTarget, GLint dstLevel, GLint dstX, GLint dstY, GLint dstZ, GLsizei srcWidth, GLsizei srcHeight, GLsizei srcDepth), (srcName, srcTarget, srcLevel, srcX, srcY, srcZ, dstName, dstTarget, dstLevel, dstX, dstY, dstZ, srcWidth, srcHeight, srcDepth))
COUNTED(GLuint, glCreateProgram, (void), ())
COUNTED(GLuint, glCreateShader, (GLenum type), (type))
COUNTED(void, glCullFace, (GLenum mode), (mode))
COUNTED(void, glDeleteBuffers, (GLsizei n, const GLuint *buffers), (n, buffers))
COUNTED(void, glDeleteFramebuffers, (GLsizei n, const GLuint *framebuffers), (n, framebuffers))
COUNTED(void, glDeleteProgram, (GLuint program), (program))
COUNTED(void, glDeleteRenderbuffers, (GLsizei n, const GLuint *renderbuffers), (n, renderbuffers))
COUNTED(void, glDeleteSamplers, (GLsizei count, const GLuint *samplers), (count, samplers))
COUNTED(void, glDeleteShader, (GLuint shader), (shader))
COUNTED(void, glDeleteTextures, (GLsizei n, const GLuint *textures), (n, textures))
COUNTED(void, glDeleteVertexArrays, (GLsizei n, const GLuint *arrays), (n, arrays))
COUNTED(void, glDepthFunc, (GLenum func), (func))
COUNTED(void, glDepthMask, (GLboolean flag), (flag))
COUNTED(void, glDepthRange, (GLclampd near_val, GLclampd far_val), (near_val, far_val))
COUNTED(void, glDisable, (GLenum cap), (cap))
COUNTED(void, glDisableVertexAttribArray, (GLuint index), (index))
COUNTED(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))
COUNTED(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const GLvoid *indices), (mode, count, type, indices))
COUNTED(void, glDrawElementsBaseVertex, (GLenum mode, GLsizei count, GLenum type, const void *indices, GLint basevertex), (mode, count, type, indices, basevertex))
COUNTED(void, glEnable, (GLenum cap), (cap))
COUNTED(void, glEnableVertexAttribArray, (GLuint index), (index))
COUNTED(void, glFramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer), (target, attachment, renderbuffertarget, renderbuffer))
COUNTED(void, glFramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level), (target, attachment, textarget, texture, level))
COUNTED(void, glFrontFace, (GLenum mode), (mode))
COUNTED(void, glGenBuffers, (GLsizei n, GLuint *buffers), (n, buffers))
COUNTED(void, glGenFramebuffers, (GLsizei n, GLuint *framebuffers), (n, framebuffers))
COUNTED(void, glGenRenderbuffers, (GLsizei n, GLuint *renderbuffers), (n, renderbuffers))
COUNTED(void, glGenSamplers, (GLsizei count, GLuint *samplers), (count, samplers))
COUNTED(void, glGenTextures, (GLsizei n, GLuint *textures), (n, textures))
COUNTED(void, glGenVertexArrays, (GLsizei n, GLuint *arrays), (n, arrays))
COUNTED(void, glGetIntegerv, (GLenum pname, GLint *params), (pname, params))
COUNTED(void, glGetProgramiv, (GLuint program, GLenum pname, GLint *params), (program, pname, params))
COUNTED(void, glGetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei *length, GLchar *infoLog), (shader, bufSize, length, infoLog))
COUNTED(void, glGetShaderiv, (GLuint shader, GLenum pname, GLint *params), (shader, pname, params))
COUNTED(const GLubyte *, glGetStringi, (GLenum name, GLuint index), (name, index))
COUNTED(GLint, glGetUniformLocation, (GLuint program, const GLchar *name), (program, name))
COUNTED(void, glLinkProgram, (GLuint program), (program))
COUNTED(void *, glMapBufferRange, (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access), (target, offset, length, access))
COUNTED(void, glPixelStorei, (GLenum pname, GLint param), (pname, param))
COUNTED(void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid *pixels), (x, y, width, height, format, type, pixels))
COUNTED(void, glRenderbufferStorage, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height), (target, internalformat, width, height))
COUNTED(void, glSamplerParameterfv, (GLuint sampler, GLenum pname, const GLfloat *param), (sampler, pname, param))
COUNTED(void, glSamplerParameteri, (GLuint sampler, GLenum pname, GLint param), (sampler, pname, param))
COUNTED(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
COUNTED(void, glShaderSource, (GLuint shader, GLsizei count, const GLchar *const*string, const GLint *length), (shader, count, string, length))
COUNTED(void, glStencilMask, (GLuint mask), (mask))
COUNTED(void, glTexImage2D, (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const GLvoid *pixels), (target, level, internalFormat, width, height, border, format, type, pixels))
COUNTED(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))
COUNTED(void, glTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type, const GLvoid *pixels), (target, level, xoffset, yoffset, width, height, format, type, pixels))
COUNTED(void, glUniform1f, (GLint location, GLfloat v0), (location, v0))
COUNTED(void, glUniform1i, (GLint location, GLint v0), (location, v0))
COUNTED(void, glUniform1iv, (GLint location, GLsizei count, const GLint *value), (location, count, value))
COUNTED(void, glUniform3fv, (GLint location, GLsizei count, const GLfloat *value), (location, count, value))
COUNTED(void, glUniform4f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3), (location, v0, v1, v2, v3))
COUNTED(void, glUniform4fv, (GLint location, GLsizei count, const GLfloat *value), (location, count, value))
COUNTED(void, glUniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat *value), (location, count, transpose, value))
COUNTED(GLboolean, glUnmapBuffer, (GLenum target), (target))
COUNTED(void, glUseProgram, (GLuint program), (program))
COUNTED(void, glVertexAttrib2f, (GLuint index, GLfloat x, GLfloat y), (index, x, y))
COUNTED(void, glVertexAttrib3f, (GLuint index, GLfloat x, GLfloat y, GLfloat z), (index, x, y, z))
COUNTED(void, glVertexAttrib4f, (GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (index, x, y, z, w))
COUNTED(void, glVertexAttribPointer, (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void *pointer), (index, size, type, normalized, stride, pointer))
COUNTED(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
