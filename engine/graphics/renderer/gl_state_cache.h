// The GL state the renderer last set, so that no call repeats a value already set: bindings,
// attachments of the render-target framebuffer, blend, clear, depth, scissor, viewport and
// the per-unit sampler values the next draw applies.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>

namespace GL {
class Texture;
}
struct dr_shader_t;

enum { DRI_GL_TEXTURE_UNITS = 8, DRI_GL_COLOR_ATTACHMENTS = 4 };

// Sampler values of one texture unit, applied to the texture bound there at draw time.
struct dr_gl_sampler_state_t {
    GLfloat max_anisotropy;
    GLint mag_filter;
    GLint min_filter;
    GLint min_filter_mipmaps;
    GLint wrap_s;
    GLint wrap_t;
    GLint wrap_r;
};

struct GLStateCache {
    GLStateCache() { Reset(0, 0); }
    // Back to the values after construction, with the scissor box (0, 0, width, height).
    void Reset(int scissor_width, int scissor_height);

    GL::Texture* color_attachments[DRI_GL_COLOR_ATTACHMENTS];
    int32_t color_attachment_faces[DRI_GL_COLOR_ATTACHMENTS];
    GL::Texture* depth_attachment;
    GLuint render_target_framebuffer;
    dr_shader_t* current_shader;
    GL::Texture* textures[DRI_GL_TEXTURE_UNITS];
    GLuint bound_framebuffer;
    GLuint bound_vertex_array;
    GLuint default_vertex_array;
    GLenum blend_alpha_source, blend_color_source, blend_alpha_destination, blend_color_destination;
    GLenum blend_alpha_equation, blend_color_equation;
    GLuint array_buffer;
    GLuint element_buffer;
    GLfloat clear_color[4];
    GLfloat clear_depth;
    GLenum cull_face;
    GLenum depth_function;
    GLuint program;
    dr_gl_sampler_state_t samplers[DRI_GL_TEXTURE_UNITS];
    GLint scissor[4];
    bool scissor_test;
    int32_t active_texture_unit;
    GLint viewport[4];
    GLfloat depth_near, depth_far;
    bool clear_color_known;
    bool blending;
    bool color_writes;
    bool depth_writes;
    bool face_culling;
    bool depth_test;
};
