// The renderer core's state application.
#include "engine/graphics/renderer/high_level_renderer.h"

#include <math.h>
#include <string.h>

#include "engine/core/engine_state.h"
#include "engine/core/geometry.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/renderer/shader.h"
#include "engine/graphics/services/bitmap.h"
#include "platform/platform.h"

namespace {

const dr_render_target_set_t kScreen = {};

dr_matrix4_t Identity() {
    dr_matrix4_t m = {};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    return m;
}

// The screen's sides are swapped while the display's native orientation is not the program's
// natural one (landscape when its reference size is wider than high); an unknown native
// orientation keeps them.
bool ScreenSidesSwapped() {
    const dr_engine_state_t& engine = DRI_Engine;
    const int native = engine.display_info.native_orientation;
    if (native == 0) return false;
    const dr_parameters_t& parameters = DRI_Program ? DRI_Program->parameters : engine.current_parameters;
    const int natural = parameters.reference_width > parameters.reference_height ? 4 : 1;
    return native != natural;
}

dr_matrix4_t Multiply(const dr_matrix4_t& a, const dr_matrix4_t& b) {
    dr_matrix4_t out;
    MultiplyMatrices4x4(out.m, a.m, b.m);
    return out;
}

GLint WrapMode(int32_t mode) {
    switch (mode) {
        case 1: return GL_CLAMP_TO_EDGE;
        case 2: return GL_REPEAT;
        case 3: return GL_MIRRORED_REPEAT;
        default: return 0;
    }
}

GLint Filter(int32_t value) {
    switch (value) {
        case 1: return GL_NEAREST;
        case 2:
        case 3: return GL_LINEAR;
        default: return 0;
    }
}

GLint MipFilter(int32_t value) {
    switch (value) {
        case 1: return GL_NEAREST_MIPMAP_LINEAR;
        case 2:
        case 3: return GL_LINEAR_MIPMAP_LINEAR;
        default: return 0;
    }
}

}  // namespace

bool DRI_SameRenderTargets(const dr_render_target_set_t& a, const dr_render_target_set_t& b) {
    for (int i = 0; i < 4; i++)
        if (a.color[i] != b.color[i] || a.faces[i] != b.faces[i]) return false;
    return a.depth == b.depth;
}

dr_blend_factors_t DRI_GetBlendFactors(int32_t mode) {
    static const dr_blend_factors_t kModes[9] = {
        {0, 0, 0, 0, 0, 0},
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GL_FUNC_ADD},
        {GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GL_FUNC_ADD},
        {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO, GL_FUNC_ADD, GL_FUNC_ADD},
        {GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE, GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD},
        {GL_DST_COLOR, GL_ZERO, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GL_FUNC_ADD},
        {GL_DST_COLOR, GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GL_FUNC_ADD},
        {GL_DST_COLOR, GL_ONE, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GL_FUNC_ADD},
        {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GL_FUNC_ADD},
    };
    return kModes[(mode >= 1 && mode <= 8) ? mode : 0];
}

dr_matrix4_t DRI_DefaultProjection(float width, float height, float near_value, float d, float far_value) {
    dr_matrix4_t scale = Identity();
    scale.m[0] = 2.0f / width;
    scale.m[5] = -2.0f / height;
    dr_matrix4_t translation = Identity();
    translation.m[3] = -1.0f;
    translation.m[7] = 1.0f;
    const float depth_scale = far_value / (far_value - near_value);
    dr_matrix4_t a = {};
    a.m[0] = 9.0f * d;
    a.m[5] = 9.0f * d;
    a.m[10] = depth_scale;
    a.m[11] = 0.99f * 8.0f * d - near_value * depth_scale;
    a.m[14] = 1.0f;
    a.m[15] = 8.0f * d;
    return Multiply(Multiply(a, translation), scale);
}

HighLevelRenderer::HighLevelRenderer(RendererImplementation* implementation) : gl_(implementation) {
    applied_targets = requested_targets = previous_targets = kScreen;
    ClearRequestedInputs();
    memset(target_stack, 0, sizeof(target_stack));
    memset(quad, 0, sizeof(quad));
    default_projection = view_world = Identity();
}

// ---- Applying the request

void HighLevelRenderer::ApplyState() {
    if (!targets_applied) ApplyRenderTargets();
    if (!scissor_applied) ApplyScissor();
    if (!shader_applied || !textures_applied || !address_modes_applied || !filters_applied) MergeShaderTextureInputs();
    // A new texture on unit 0 can switch the default shader's program to its twin and back.
    dr_shader_t* program_shader = ProgramShader();
    if (!shader_applied || program_shader != applied_shader) {
        if (program_shader && program_shader->program.program) gl_->UseProgram(program_shader->program.program);
        gl_->cache.current_shader = program_shader;
        shader_applied = true;
    }
    if (!textures_applied) BindTextures();
    if (!address_modes_applied) ConvertAddressModes();
    if (!filters_applied) ConvertFilters();
    if (!blend_applied) {
        ApplyBlend();
        blend_applied = true;
    }
    ApplyRenderStates();
    in_sync = true;
    applied_targets = requested_targets;
    applied_shader = program_shader;
}

dr_shader_t* HighLevelRenderer::ProgramShader() const {
    if (!shader || shader != default_shader || !untextured_shader) return shader;
    const GL::Texture* texture = unit_textures[0];
    const bool white = !texture || (white_texture && texture == white_texture->texture);
    return white ? untextured_shader : shader;
}

void HighLevelRenderer::ScreenSize(int* width, int* height) const {
    // Without a backend: the size the screen was last set up with.
    *width = gl_ ? gl_->display_width() : DRI_Engine.current_parameters.width;
    *height = gl_ ? gl_->display_height() : DRI_Engine.current_parameters.height;
}

void HighLevelRenderer::TargetSize(const dr_bitmap_t* target, int* width, int* height) const {
    if (target && target->texture) {
        *width = target->texture_width;
        *height = target->texture_height;
    } else {
        ScreenSize(width, height);
    }
}

void HighLevelRenderer::ApplyRenderTargets() {
    const dr_render_target_set_t& set = requested_targets;
    int width = 0, height = 0;
    if (!set.color[0]) {
        ContextImplementation* context = gl_->context();
        gl_->BindFramebuffer(context ? context->GetDefaultFramebuffer() : 0);
    } else {
        gl_->BindRenderTargetFramebuffer();
        GLenum buffers[4];
        for (int i = 0; i < 4; i++) {
            GL::Texture* texture = set.color[i] ? set.color[i]->texture : nullptr;
            gl_->AttachColor(i, texture, set.faces[i]);
            if (texture && texture->has_mipmaps) texture->mipmaps_up_to_date = false;
            buffers[i] = texture ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        }
        gl_->gl.glDrawBuffers(4, buffers);
        gl_->AttachDepth(set.depth ? set.depth->texture : nullptr);
    }
    if (set.color[0] && set.color[0]->texture) {
        width = set.color[0]->texture_width;
        height = set.color[0]->texture_height;
    } else if (set.color[0] && set.depth && set.depth->texture) {
        width = set.depth->texture_width;
        height = set.depth->texture_height;
    } else {
        ScreenSize(&width, &height);
    }
    gl_->SetViewport(0, 0, width, height);
    gl_->SetDepthRange(0.0f, 1.0f);
    targets_applied = true;
    targets_applied_since_request = true;
}

void HighLevelRenderer::ApplyScissor() {
    scissor_applied = true;
    if (scissor[0] == -1) {
        gl_->SetScissorTest(false);
        return;
    }
    int x = scissor[0], y = scissor[1];
    int w = scissor[2] - scissor[0], h = scissor[3] - scissor[1];
    // The vertical flip uses the height of the framebuffer drawn into: the bound target's
    // texture inside a render target, the display on the screen.
    dr_bitmap_t* target = requested_targets.color[0];
    const bool in_target = target && target->texture;
    int limit_w, limit_h, flip_height;
    if (in_target) {
        limit_w = target->width;
        limit_h = target->height;
        flip_height = target->texture_height;
    } else {
        ScreenSize(&limit_w, &limit_h);
        if (ScreenSidesSwapped()) {
            const int side = limit_w;
            limit_w = limit_h;
            limit_h = side;
        }
        flip_height = gl_->display_height();
    }
    if (w == 0 || h == 0) {
        gl_->SetScissorBox(0, flip_height, 0, 0);
        gl_->SetScissorTest(true);
        return;
    }
    if (!in_target) {
        const dr_engine_state_t& engine = DRI_Engine;
        if (engine.autoscale) {
            x = (int)(engine.autoscale_offset_x + engine.autoscale_scale_x * (float)x);
            y = (int)(engine.autoscale_offset_y + engine.autoscale_scale_y * (float)y);
            w = (int)((float)w * engine.autoscale_scale_x);
            h = (int)((float)h * engine.autoscale_scale_y);
        }
        const float zoom = engine.overlay_zoom;
        const bool whole_screen = x == 0 && y == 0 && w == limit_w && h == limit_h;
        if (fabsf(zoom - 1.0f) >= 1e-6f && zoom != 0.0f && !whole_screen) {
            x = (int)(zoom * (float)x + (float)engine.overlay_zoom_offset_x);
            y = (int)(zoom * (float)y + (float)engine.overlay_zoom_offset_y);
            w = (int)((float)w * zoom);
            h = (int)((float)h * zoom);
        }
    }
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    if (w > limit_w) w = limit_w;
    if (h > limit_h) h = limit_h;
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    gl_->SetScissorBox(x, flip_height - y - h, w, h);
    gl_->SetScissorTest(true);
}

void HighLevelRenderer::MergeShaderTextureInputs() {
    if (!shader) return;
    for (int i = 0; i < shader->texture_count && i < DRI_SHADER_TEXTURE_INPUTS; i++) {
        const dr_shader_texture_input_t& input = shader->textures[i];
        if (input.bitmap && input.bitmap != unit_bitmaps[i]) {
            unit_bitmaps[i] = input.bitmap;
            unit_textures[i] = input.bitmap->texture;
            textures_applied = false;
        }
        bool address_changed = false, filter_changed = false;
        for (int k = 0; k < 3; k++) {
            if (input.address[k] != 0 && input.address[k] != address_modes[i][k]) address_changed = true;
            int32_t filter = (k == 2 && input.filter[k] == 3) ? 2 : input.filter[k];
            if (filter != 0 && filter != filters[i][k]) filter_changed = true;
        }
        if (address_changed) {
            for (int k = 0; k < 3; k++)
                if (input.address[k] != 0) address_modes[i][k] = input.address[k];
            address_modes_applied = false;
        }
        if (filter_changed) {
            for (int k = 0; k < 3; k++) {
                int32_t filter = (k == 2 && input.filter[k] == 3) ? 2 : input.filter[k];
                if (filter != 0) filters[i][k] = filter;
            }
            filters_applied = false;
        }
    }
}

void HighLevelRenderer::BindTextures() {
    for (int unit = 0; unit < DRI_RENDERER_UNITS; unit++) {
        GL::Texture* texture = unit_textures[unit];
        if (!texture && unit == 0 && shader && shader == default_shader && white_texture) texture = white_texture->texture;
        if (!texture) continue;
        gl_->BindTexture(unit, texture);
        if (!texture->mipmaps_up_to_date) {
            gl_->SetActiveTextureUnit(unit);
            gl_->gl.glGenerateMipmap(texture->type == GL::kTextureCubeMap ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
            texture->mipmaps_up_to_date = true;
        }
    }
    textures_applied = true;
}

void HighLevelRenderer::ConvertAddressModes() {
    for (int unit = 0; unit < DRI_RENDERER_UNITS; unit++) {
        dr_gl_sampler_state_t& sampler = gl_->cache.samplers[unit];
        sampler.wrap_s = WrapMode(address_modes[unit][0]);
        sampler.wrap_t = WrapMode(address_modes[unit][1]);
        sampler.wrap_r = WrapMode(address_modes[unit][2]);
    }
    address_modes_applied = true;
}

void HighLevelRenderer::ConvertFilters() {
    const bool anisotropic = gl_->HasFeature(DRI_GL_FEATURE_ANISOTROPIC_FILTERING);
    for (int unit = 0; unit < DRI_RENDERER_UNITS; unit++) {
        dr_gl_sampler_state_t& sampler = gl_->cache.samplers[unit];
        const int32_t* f = filters[unit];
        sampler.mag_filter = Filter(f[0]);
        sampler.min_filter = Filter(f[1]);
        sampler.min_filter_mipmaps = MipFilter(f[2]);
        if (anisotropic) sampler.max_anisotropy = (f[0] == 3 || f[1] == 3 || f[2] == 3) ? gl_->GetMaxAnisotropy() : 1.0f;
        else sampler.max_anisotropy = 0.0f;
    }
    filters_applied = true;
}

void HighLevelRenderer::ApplyBlend() {
    if (blend == DR_BLEND_REPLACE) {
        if (gl_->cache.blending) {
            gl_->SetBlending(false);
            return;
        }
    } else {
        gl_->SetBlending(true);
    }
    const dr_blend_factors_t f = DRI_GetBlendFactors(blend);
    gl_->SetBlendFunction(f.color_source, f.color_destination, f.alpha_source, f.alpha_destination);
    // Mode 0 has no equation; 0 is not one GL takes.
    if (f.color_equation != 0) gl_->SetBlendEquation(f.color_equation, f.alpha_equation);
}

void HighLevelRenderer::ApplyRenderStates() {
    for (int i = 0; i < DRI_RENDER_STATE_COUNT; i++) {
        if (render_state_applied[i]) continue;
        const int32_t value = render_states[i];
        switch (i) {
            case 0: gl_->SetColorWrites(value != 0); break;
            case 1:
                gl_->SetFaceCulling(value == 1 || value == 2);
                if (value == 1) gl_->SetCullFace(GL_FRONT);
                else if (value == 2) gl_->SetCullFace(GL_BACK);
                break;
            case 2: gl_->SetDepthTest(value != 0); break;
            case 3:
                if (value >= 0 && value <= 7) gl_->SetDepthFunction(GL_NEVER + value);
                break;
            case 4: gl_->SetDepthWrites(value != 0); break;
            default: break;
        }
        render_state_applied[i] = true;
    }
}

// ---- Render targets

bool HighLevelRenderer::SetRenderTargets(const dr_render_target_set_t& targets, const dr_render_target_set_t& replaced) {
    bool color_changed = false, not_loaded = false;
    for (int i = 0; i < 4; i++) {
        if (targets.color[i] == requested_targets.color[i] && targets.faces[i] == requested_targets.faces[i]) continue;
        color_changed = true;
        dr_bitmap_t* bitmap = targets.color[i];
        if (!bitmap) continue;
        if (!bitmap->texture) {
            not_loaded = true;
            continue;
        }
        // A texture cannot be sampled while it is drawn into.
        for (int unit = 0; unit < DRI_RENDERER_UNITS; unit++) {
            if (unit_textures[unit] != bitmap->texture) continue;
            unit_textures[unit] = nullptr;
            unit_bitmaps[unit] = nullptr;
            textures_applied = false;
            in_sync = false;
        }
    }
    if (!color_changed) {
        if (targets.depth == requested_targets.depth) return false;
        if (targets.depth && !targets.depth->texture) not_loaded = true;
    }
    if (!targets_applied_since_request && DRI_SameRenderTargets(targets, previous_targets)) {
        targets_applied = true;
    } else {
        targets_applied = false;
        in_sync = false;
        previous_targets = requested_targets;
    }
    targets_applied_since_request = false;
    requested_targets = not_loaded ? kScreen : targets;

    // Render targets are drawn without the screen's autoscale.
    dr_engine_state_t& engine = DRI_Engine;
    if (requested_targets.color[0] && !replaced.color[0]) {
        saved_scale_x_ = engine.autoscale_scale_x;
        saved_scale_y_ = engine.autoscale_scale_y;
        saved_offset_x_ = engine.autoscale_offset_x;
        saved_offset_y_ = engine.autoscale_offset_y;
        engine.autoscale_scale_x = engine.autoscale_scale_y = 1.0f;
        engine.autoscale_offset_x = engine.autoscale_offset_y = 0.0f;
    } else if (!requested_targets.color[0] && replaced.color[0]) {
        // Back on the screen the autoscale in force before the target returns whole.
        const bool on = engine.autoscale;
        engine.autoscale_scale_x = on ? saved_scale_x_ : 1.0f;
        engine.autoscale_scale_y = on ? saved_scale_y_ : 1.0f;
        engine.autoscale_offset_x = on ? saved_offset_x_ : 0.0f;
        engine.autoscale_offset_y = on ? saved_offset_y_ : 0.0f;
    }
    default_projection_valid = false;
    return true;
}

bool HighLevelRenderer::PushRenderTargets(const dr_render_target_set_t& targets) {
    if (target_top >= DRI_RENDERER_STACK_SIZE - 1) return false;
    const dr_render_target_set_t replaced = target_top >= 0 ? target_stack[target_top] : kScreen;
    target_stack[++target_top] = targets;
    default_projection_valid = false;
    SetRenderTargets(targets, replaced);
    return true;
}

bool HighLevelRenderer::PopRenderTargets() {
    if (target_top <= 0) return false;
    const dr_render_target_set_t replaced = target_stack[target_top--];
    default_projection_valid = false;
    SetRenderTargets(target_stack[target_top], replaced);
    return true;
}

bool HighLevelRenderer::PushProjection(const dr_matrix4_t& matrix) {
    if (projection_top >= DRI_RENDERER_STACK_SIZE - 1) return false;
    projection_stack[++projection_top] = matrix;
    return true;
}

bool HighLevelRenderer::PopProjection() {
    if (projection_top < 0) return false;
    projection_top--;
    return true;
}

// ---- Projection and transforms

dr_matrix4_t HighLevelRenderer::GetDefaultProjection() {
    if (default_projection_valid) return default_projection;
    int width, height;
    TargetSize(target_top >= 0 ? target_stack[target_top].color[0] : nullptr, &width, &height);
    default_projection = DRI_DefaultProjection((float)width, (float)height, depth_near, depth_d, depth_far);
    default_projection_valid = true;
    return default_projection;
}

dr_matrix4_t HighLevelRenderer::GetProjection() {
    if (projection_top >= 0) return projection_stack[projection_top];
    int width, height;
    TargetSize(applied_targets.color[0], &width, &height);
    // Every draw asks; the matrix is made again only when one of its inputs changed.
    const float inputs[5] = {(float)width, (float)height, depth_near, depth_d, depth_far};
    if (!applied_projection_valid || memcmp(inputs, applied_projection_inputs, sizeof(inputs)) != 0) {
        applied_projection = DRI_DefaultProjection(inputs[0], inputs[1], inputs[2], inputs[3], inputs[4]);
        memcpy(applied_projection_inputs, inputs, sizeof(inputs));
        applied_projection_valid = true;
    }
    return applied_projection;
}

void HighLevelRenderer::UpdateTransformConstants(ShaderTool::ShaderConstantTable* constants, bool* clean) {
    if (!constants) return;
    const dr_matrix4_t world = world_top >= 0 ? world_stack[world_top] : Identity();
    const dr_matrix4_t view = view_top >= 0 ? view_stack[view_top] : Identity();
    for (int i = 0; i < constants->count; i++) {
        ShaderTool::ShaderConstantEntry& entry = constants->entries[i];
        dr_matrix4_t matrix;
        switch (entry.semantic) {
            case ShaderTool::kConstantSemanticWorldTransform: matrix = world; break;
            case ShaderTool::kConstantSemanticViewTransform: matrix = view; break;
            case ShaderTool::kConstantSemanticWorldViewTransform:
                if (!view_world_valid) {
                    view_world = Multiply(view, world);
                    view_world_valid = true;
                }
                matrix = view_world;
                break;
            case ShaderTool::kConstantSemanticWorldViewProjectionTransform:
                if (!view_world_valid) {
                    view_world = Multiply(view, world);
                    view_world_valid = true;
                }
                matrix = Multiply(GetProjection(), view_world);
                break;
            case ShaderTool::kConstantSemanticViewProjectionTransform: matrix = Multiply(GetProjection(), view); break;
            default: continue;
        }
        if (!entry.data || entry.size < (int)sizeof(matrix.m)) continue;
        if (memcmp(entry.data, matrix.m, sizeof(matrix.m)) == 0) continue;
        memcpy(entry.data, matrix.m, sizeof(matrix.m));
        entry.dirty = 1;
        *clean = false;
    }
}

// ---- Start

// No textures, address modes, filters, scissor rectangle, colour or render states requested.
void HighLevelRenderer::ClearRequestedInputs() {
    for (int u = 0; u < DRI_RENDERER_UNITS; u++) {
        unit_textures[u] = nullptr;
        unit_bitmaps[u] = nullptr;
        for (int k = 0; k < 3; k++) address_modes[u][k] = filters[u][k] = 0;
    }
    scissor[0] = -1;
    scissor[1] = scissor[2] = scissor[3] = 0;
    for (int k = 0; k < 4; k++) color[k] = 0.0f;
    memset(packed_color, 0, sizeof(packed_color));
    for (int i = 0; i < DRI_RENDER_STATE_COUNT; i++) {
        render_states[i] = 0;
        render_state_applied[i] = false;
    }
}

void HighLevelRenderer::ResetRequestedState() {
    requested_targets = kScreen;
    shader = secondary_shader = nullptr;
    ClearRequestedInputs();
    blend = 0;
    blend_applied = targets_applied = targets_applied_since_request = false;
    shader_applied = address_modes_applied = filters_applied = textures_applied = false;
    scissor_applied = true;
    in_sync = false;
    view_top = world_top = target_top = -1;
    refused_target_pushes = 0;
    view_stack[++view_top] = Identity();
    world_stack[++world_top] = Identity();
    target_stack[++target_top] = kScreen;
    view_world_valid = default_projection_valid = view_position_valid = false;
    for (int i = 0; i < 4; i++) {
        quad[i].z = depth_default;
        quad[i].color = 0xFFFFFFFFu;
    }
}

bool HighLevelRenderer::InitBuiltIns() {
    ResetRequestedState();
    ApplyRenderTargets();
    gl_->SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl_->gl.glClear(GL_COLOR_BUFFER_BIT);
    if (gl_->context()) gl_->context()->SwapBuffers();
    return white_texture != nullptr;
}

void HighLevelRenderer::SetColorWhite() {
    for (int k = 0; k < 4; k++) color[k] = 1.0f;
    memset(packed_color, 255, sizeof(packed_color));
    for (int i = 0; i < 4; i++) quad[i].color = 0xFFFFFFFFu;
}

void HighLevelRenderer::ClearTextureUnits() {
    for (int unit = 0; unit < DRI_RENDERER_UNITS; unit++) {
        if (!unit_textures[unit] && !unit_bitmaps[unit]) continue;
        unit_textures[unit] = nullptr;
        unit_bitmaps[unit] = nullptr;
        textures_applied = false;
        in_sync = false;
    }
}

void HighLevelRenderer::ApplyFrameDefaults() {
    SetColorWhite();
    SetBlend(DR_BLEND_NORMAL);
    SetShader(default_shader);
    secondary_shader = default_shader;
    for (int unit = 0; unit < DRI_RENDERER_UNITS; unit++) {
        SetTextureAddressMode(unit, 1, 1, 1);
        SetTextureFilter(unit, 2, 2, 2);
    }
    const int32_t states[5] = {1, 0, 0, 3, 0};
    for (int i = 0; i < 5; i++) SetRenderState(i, states[i]);
    depth_default = depth_d;
    for (int i = 0; i < 4; i++) quad[i].z = depth_default;
}

// ---- Setters

void HighLevelRenderer::SetBlend(int32_t mode) {
    if (mode == blend) return;
    blend = mode;
    blend_applied = false;
    in_sync = false;
}

void HighLevelRenderer::SetRenderState(int32_t index, int32_t value) {
    if (index < 0 || index >= DRI_RENDER_STATE_COUNT) return;
    render_states[index] = value;
    render_state_applied[index] = false;
    in_sync = false;
}

void HighLevelRenderer::SetScissorRectangle(int32_t x, int32_t y, int32_t width, int32_t height) {
    const int32_t left = x > 0 ? x : 0;
    const int32_t top = y > 0 ? y : 0;
    scissor[0] = left;
    scissor[1] = top;
    scissor[2] = width + (x < 0 ? x : 0) < 0 ? left : x + width;
    scissor[3] = height + (y < 0 ? y : 0) < 0 ? top : y + height;
    scissor_applied = false;
    in_sync = false;
}

void HighLevelRenderer::ClearScissor() {
    scissor[0] = -1;
    scissor[1] = scissor[2] = scissor[3] = 0;
    scissor_applied = false;
    in_sync = false;
}

void HighLevelRenderer::SetShader(dr_shader_t* new_shader) {
    if (new_shader == shader) return;
    shader = new_shader;
    shader_applied = false;
    in_sync = false;
}

void HighLevelRenderer::SetTexture(int32_t unit, dr_bitmap_t* bitmap) {
    if (unit < 0 || unit >= DRI_RENDERER_UNITS) return;
    if (!bitmap || !bitmap->texture) bitmap = (white_texture && white_texture->texture) ? white_texture : nullptr;
    GL::Texture* texture = bitmap ? bitmap->texture : nullptr;
    if (texture == unit_textures[unit]) return;
    unit_bitmaps[unit] = bitmap;
    unit_textures[unit] = texture;
    textures_applied = false;
    in_sync = false;
}

void HighLevelRenderer::SetTextureAddressMode(int32_t unit, int32_t s, int32_t t, int32_t r) {
    if (unit < 0 || unit >= DRI_RENDERER_UNITS) return;
    int32_t* modes = address_modes[unit];
    if (modes[0] == s && modes[1] == t && modes[2] == r) return;
    modes[0] = s;
    modes[1] = t;
    modes[2] = r;
    address_modes_applied = false;
    in_sync = false;
}

void HighLevelRenderer::SetTextureFilter(int32_t unit, int32_t minification, int32_t magnification, int32_t mip) {
    if (unit < 0 || unit >= DRI_RENDERER_UNITS) return;
    if (mip == 3) mip = 2;
    int32_t* f = filters[unit];
    if (f[0] == magnification && f[1] == minification && f[2] == mip) return;
    f[0] = magnification;
    f[1] = minification;
    f[2] = mip;
    filters_applied = false;
    in_sync = false;
}

void HighLevelRenderer::SetDepthRange(float near_value, float d, float far_value) {
    // Pending vertices are drawn with the projection they were written for.
    DRI_FlushPendingBatch();
    if (!isfinite(near_value) || !isfinite(far_value) || !(near_value < far_value)) return;
    depth_far = far_value;
    depth_near = near_value;
    depth_d = d;
    default_projection_valid = false;
    if (projection_top >= 0) projection_stack[projection_top] = GetDefaultProjection();
}

// ---- Clears

void HighLevelRenderer::Sync() {
    DRI_FlushPendingBatch();
    if (!in_sync) ApplyState();
}

void HighLevelRenderer::UnbindTexture(GL::Texture* texture) {
    // The pending batch may still sample it.
    DRI_FlushPendingBatch();
    if (!texture) return;
    for (int unit = 0; unit < DRI_RENDERER_UNITS; unit++) {
        if (unit_textures[unit] != texture) continue;
        unit_textures[unit] = nullptr;
        unit_bitmaps[unit] = nullptr;
        textures_applied = false;
        in_sync = false;
    }
}

const float* HighLevelRenderer::GetViewPosition() {
    if (view_position_valid) return view_position;
    dr_matrix4_t inverse = view_top >= 0 ? view_stack[view_top] : Identity();
    InvertMatrix4(inverse.m);
    view_position[0] = inverse.m[3];
    view_position[1] = inverse.m[7];
    view_position[2] = inverse.m[11];
    view_position_valid = true;
    return view_position;
}

void HighLevelRenderer::GetRenderTargetSize(int* width, int* height) const {
    int w, h;
    TargetSize(target_top > 0 ? target_stack[target_top].color[0] : nullptr, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

void HighLevelRenderer::DrawIndexed(VertexBufferStorage* vertices, IndexBufferStorage* indices, GLenum mode,
                                    int32_t index_count, int32_t instances, bool apply_state) {
    if (apply_state && !in_sync) ApplyState();
    // The program GL runs: the requested shader (or the default's untextured twin) once the
    // state is applied.
    dr_shader_t* shader = applied_shader;
    if (shader) {
        bool clean = (shader->flags & DRI_SHADER_CONSTANTS_CLEAN) != 0;
        UpdateTransformConstants(&shader->vertex_constants, &clean);
        UpdateTransformConstants(&shader->pixel_constants, &clean);
        if (shader->program.viewport_dimensions >= 0) {
            const GLfloat dimensions[4] = {(GLfloat)gl_->cache.viewport[2], (GLfloat)gl_->cache.viewport[3], 0, 0};
            gl_->gl.glUniform4fv(shader->program.viewport_dimensions, 1, dimensions);
        }
        gl_->UploadConstants(&shader->vertex_constants, &shader->pixel_constants, &clean);
        shader->flags |= DRI_SHADER_CONSTANTS_CLEAN;
    }
    gl_->BindVertexLayout(vertices, indices);
    gl_->ApplySamplerStates();
    if (instances > 1) gl_->gl.glDrawElementsInstanced(mode, index_count, GL_UNSIGNED_SHORT, nullptr, instances);
    else gl_->gl.glDrawElements(mode, index_count, GL_UNSIGNED_SHORT, nullptr);
    gl_->CountDraw();
}

bool HighLevelRenderer::OpaqueVerticesNeedNoBlending() const {
    const GLStateCache& cache = gl_->cache;
    const dr_blend_factors_t normal = DRI_GetBlendFactors(DR_BLEND_NORMAL);
    if (!cache.blending || cache.blend_color_source != normal.color_source ||
        cache.blend_color_destination != normal.color_destination || cache.blend_alpha_source != normal.alpha_source ||
        cache.blend_alpha_destination != normal.alpha_destination ||
        cache.blend_color_equation != normal.color_equation || cache.blend_alpha_equation != normal.alpha_equation)
        return false;
    const bool untextured = applied_shader && applied_shader == untextured_shader;
    const bool on_white = applied_shader && applied_shader == default_shader && white_texture &&
                          cache.textures[0] == white_texture->texture;
    if (!untextured && !on_white) return false;
    for (const dr_bitmap_t* target : applied_targets.color) {
        if (target && target->format != 7 && target->format != 8) return false;  // RGBA8, RGB8
    }
    return true;
}

void HighLevelRenderer::ClearRGBA(float red, float green, float blue, float alpha) {
    Sync();
    gl_->SetClearColor(red, green, blue, alpha);
    gl_->gl.glClear(GL_COLOR_BUFFER_BIT);
}

void HighLevelRenderer::Clear(float red, float green, float blue, float alpha, float depth) {
    Sync();
    gl_->SetClearColor(red, green, blue, alpha);
    gl_->SetClearDepth(depth);
    const bool writes = gl_->cache.depth_writes;
    gl_->SetDepthWrites(true);
    gl_->gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl_->SetDepthWrites(writes);
}

void HighLevelRenderer::ClearDepth(float depth) {
    Sync();
    if (applied_targets.color[0] && !applied_targets.depth) return;
    gl_->SetClearDepth(depth);
    const bool writes = gl_->cache.depth_writes;
    gl_->SetDepthWrites(true);
    gl_->gl.glClear(GL_DEPTH_BUFFER_BIT);
    gl_->SetDepthWrites(writes);
}
