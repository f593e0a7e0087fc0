// The GL state cache's starting values.
#include "engine/graphics/renderer/gl_state_cache.h"

void GLStateCache::Reset(int scissor_width, int scissor_height) {
    for (int i = 0; i < DRI_GL_COLOR_ATTACHMENTS; i++) {
        color_attachments[i] = nullptr;
        color_attachment_faces[i] = 0;
    }
    depth_attachment = nullptr;
    render_target_framebuffer = 0;
    current_shader = nullptr;
    for (int i = 0; i < DRI_GL_TEXTURE_UNITS; i++) {
        textures[i] = nullptr;
        samplers[i] = {1.0f, GL_LINEAR, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE};
    }
    bound_framebuffer = bound_vertex_array = default_vertex_array = 0;
    blend_alpha_source = blend_color_source = GL_ONE;
    blend_alpha_destination = blend_color_destination = GL_ZERO;
    blend_alpha_equation = blend_color_equation = GL_FUNC_ADD;
    array_buffer = element_buffer = 0;
    for (int i = 0; i < 4; i++) clear_color[i] = 0.0f;
    clear_depth = 1.0f;
    cull_face = GL_BACK;
    depth_function = GL_LESS;
    program = 0;
    scissor[0] = scissor[1] = 0;
    scissor[2] = scissor_width;
    scissor[3] = scissor_height;
    scissor_test = false;
    active_texture_unit = 0;
    for (int i = 0; i < 4; i++) viewport[i] = 0;
    depth_near = 0.0f;
    depth_far = 1.0f;
    clear_color_known = false;
    blending = true;
    color_writes = true;
    depth_writes = true;
    face_culling = false;
    depth_test = false;
}
