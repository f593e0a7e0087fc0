// The OpenGL ES entry points the renderer calls, as one table: the OpenGL ES 2 core functions
// linked from the GLES library, the OpenGL ES 3 and extension functions looked up through the
// context. Every GL call of the renderer goes through this table.
#pragma once

#include <GLES3/gl3.h>

class ContextImplementation;

// The OpenGL ES 2 core functions the renderer uses, linked directly.
#define DRI_GL_ES2_FUNCTIONS(X)                                                                    \
    X(glActiveTexture) X(glAttachShader) X(glBindAttribLocation) X(glBindBuffer)                   \
    X(glBindFramebuffer) X(glBindTexture) X(glBlendEquationSeparate) X(glBlendFuncSeparate)        \
    X(glBufferData) X(glBufferSubData) X(glCheckFramebufferStatus) X(glClear) X(glClearColor)      \
    X(glClearDepthf) X(glColorMask) X(glCompileShader) X(glCreateProgram) X(glCreateShader)        \
    X(glCullFace) X(glDeleteBuffers) X(glDeleteFramebuffers) X(glDeleteProgram)                   \
    X(glDeleteShader) X(glDeleteTextures) X(glDepthFunc) X(glDepthMask) X(glDepthRangef)          \
    X(glDetachShader) X(glDisable) X(glDrawElements) X(glEnable) X(glEnableVertexAttribArray)     \
    X(glFlush)                                                                                     \
    X(glFramebufferTexture2D) X(glFrontFace) X(glGenBuffers) X(glGenerateMipmap)                  \
    X(glGenFramebuffers) X(glGenTextures) X(glGetAttachedShaders) X(glGetProgramInfoLog)          \
    X(glGetProgramiv) X(glGetShaderInfoLog) X(glGetShaderiv) X(glGetUniformLocation)              \
    X(glLinkProgram) X(glScissor) X(glShaderSource) X(glTexImage2D) X(glTexParameteri)            \
    X(glTexParameterf) X(glTexSubImage2D) X(glUniform1i) X(glUniform4fv) X(glUniform4iv)          \
    X(glUniformMatrix4fv) X(glUseProgram) X(glVertexAttribPointer) X(glViewport) X(glGetError)    \
    X(glGetIntegerv) X(glGetFloatv) X(glGetString) X(glReadPixels)

// The OpenGL ES 3 functions, looked up by name when the renderer runs OpenGL ES 3.
#define DRI_GL_ES3_FUNCTIONS(X)                                                                    \
    X(glBindBufferRange) X(glBindVertexArray) X(glDeleteVertexArrays) X(glDrawBuffers)             \
    X(glDrawElementsInstanced) X(glFramebufferTextureLayer) X(glGenVertexArrays) X(glGetStringi)  \
    X(glGetUniformBlockIndex) X(glInvalidateFramebuffer) X(glMapBufferRange) X(glTexStorage2D)    \
    X(glUniformBlockBinding) X(glUnmapBuffer)

struct dr_gl_functions_t {
#define DRI_GL_MEMBER(name) decltype(&::name) name;
    DRI_GL_ES2_FUNCTIONS(DRI_GL_MEMBER)
    DRI_GL_ES3_FUNCTIONS(DRI_GL_MEMBER)
#undef DRI_GL_MEMBER
};

// Fills the OpenGL ES 2 members with the linked functions and clears every other member.
void DRI_LinkGLES2Functions(dr_gl_functions_t* functions);

// Looks up every OpenGL ES 3 function through the context. True when all were found; on a
// miss the name of the first missing function goes to *missing and the ES 3 members are
// cleared again.
bool DRI_LookUpGLES3Functions(dr_gl_functions_t* functions, ContextImplementation* context,
                              const char** missing);
