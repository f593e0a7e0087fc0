// The OpenGL ES backend.
#include "engine/graphics/renderer/renderer_implementation.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/shader_compiler/shader_description.h"
#include "engine/shader_compiler/shader_targets.h"
#include "platform/platform.h"

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif
#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif
#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

namespace {

// The override versions: entry 0 is 3.0, entry 1 is 2.0.
const int kOverrideVersions[2][2] = {{3, 0}, {2, 0}};

const char* const kFeatureNames[12] = {
    "Anisotropic Texture Filtering", "Buffer Memory Mapping", "Debug Callback", "Immutable Buffers",
    "Immutable Textures", "Instanced Drawing", "Max Mipmap Level Setting",
    "Multiple Render Target Outputs", "Non-Power-of-Two Texture Addressing", "Uniform Buffers",
    "Vertex Array Objects", "BGRA Vertex Attribute Format",
};

struct TextureFormat {
    GLenum internal_format;
    GLenum upload_format;
    GLenum upload_type;
    int bytes;
};

// Bitmap formats 1 to 8.
const TextureFormat kTextureFormats[8] = {
    {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4},
    {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4},
    {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4},
    {GL_R16F, GL_RED, GL_FLOAT, 4},
    {GL_RGBA16F, GL_RGBA, GL_FLOAT, 16},
    {GL_R32F, GL_RED, GL_FLOAT, 4},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4},
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 3},
};

const TextureFormat& FormatOf(int32_t format) {
    return kTextureFormats[(format >= 1 && format <= 8) ? format - 1 : 7];
}

// The cube faces in attachment order +X, -X, -Y, +Y, +Z, -Z.
const GLenum kAttachmentFaces[6] = {
    GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
    GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
};

GLenum TargetOf(const GL::Texture* texture) {
    return texture->type == GL::kTextureCubeMap ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
}

// The functions the replacements wrap.
decltype(&::glTexParameteri) g_tex_parameteri = nullptr;
decltype(&::glTexImage2D) g_tex_image_2d = nullptr;

// Without "Max Mipmap Level Setting": GL_TEXTURE_MAX_LEVEL does not exist.
void GL_APIENTRY TexParameteriWithoutMaxLevel(GLenum target, GLenum name, GLint value) {
    if (name != GL_TEXTURE_MAX_LEVEL) g_tex_parameteri(target, name, value);
}

// OpenGL ES 2 takes unsized formats.
void GL_APIENTRY TexImage2DES2(GLenum target, GLint level, GLint internal_format, GLsizei width,
                               GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels) {
    switch (internal_format) {
        case GL_RGB8: internal_format = GL_RGB; break;
        case GL_RGBA8: internal_format = GL_RGBA; break;
        case GL_DEPTH_COMPONENT16:
        case GL_DEPTH_COMPONENT24:
            internal_format = GL_DEPTH_COMPONENT;
            type = GL_UNSIGNED_SHORT;
            break;
        case GL_DEPTH_COMPONENT32F:
            internal_format = GL_DEPTH_COMPONENT;
            type = GL_UNSIGNED_INT;
            break;
        default: break;
    }
    g_tex_image_2d(target, level, internal_format, width, height, border, format, type, pixels);
}

void GL_APIENTRY DrawBuffersNothing(GLsizei, const GLenum*) {}
void GL_APIENTRY DrawElementsInstancedNothing(GLenum, GLsizei, GLenum, const void*, GLsizei) {}
void GL_APIENTRY BindVertexArrayNothing(GLuint) {}
void GL_APIENTRY DeleteVertexArraysNothing(GLsizei, const GLuint*) {}
void GL_APIENTRY GenVertexArraysZero(GLsizei count, GLuint* names) {
    for (GLsizei i = 0; i < count; i++) names[i] = 0;
}

int NextPowerOfTwo(int value) {
    int result = 1;
    while (result < value && result < (1 << 30)) result <<= 1;
    return result;
}

bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// Attribute index of a vertex semantic bit; -1 for anything else.
// The attribute index of a vertex semantic, in the order the vertex layouts feed them: index 3
// is TEXTURE_COORDINATE_1 (bit 16) and index 4 NORMAL (bit 8).
int AttributeIndex(int32_t semantic) {
    const int32_t bits[9] = {1, 2, 4, 16, 8, 32, 64, 128, 256};
    for (int i = 0; i < 9; i++)
        if (semantic == bits[i]) return i;
    return -1;
}

}  // namespace

bool DRI_ParseGLVersion(const char* text, int* major, int* minor) {
    *major = *minor = 0;
    if (!text) return false;
    char cut[16];
    snprintf(cut, sizeof(cut), "%s", text);
    char* dot = strchr(cut, '.');
    if (!dot) return false;
    *dot = '\0';
    *major = atoi(cut);
    const char* digits = dot + 1;
    size_t length = strcspn(digits, " .");
    if (length <= 9) {
        char part[10];
        memcpy(part, digits, length);
        part[length] = '\0';
        *minor = atoi(part);
    }
    return true;
}

bool DRI_HasGLExtension(const char* list, const char* name) {
    if (!list || !name || !name[0]) return false;
    size_t length = strlen(name);
    for (const char* at = strstr(list, name); at; at = strstr(at + 1, name)) {
        bool starts = at == list || at[-1] == ' ';
        bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

bool DRI_IsSoftwareGLRenderer(const char* renderer) {
    if (!renderer) return false;
    return strncmp(renderer, "llvmpipe", 8) == 0 || strncmp(renderer, "softpipe", 8) == 0;
}

const char* DRI_GetGLFeatureName(uint32_t bit) {
    for (int i = 0; i < 12; i++)
        if (bit == (1u << i)) return kFeatureNames[i];
    return nullptr;
}

int DRI_BuildGLVertexLayout(int32_t format, bool bgra, Array<dr_gl_vertex_attribute_t>* layout) {
    struct Kind {
        GLenum type;
        GLint components;
        GLboolean normalised;
        int bytes;
    };
    const Kind kinds[9] = {
        {GL_FLOAT, 3, GL_FALSE, 12}, {GL_UNSIGNED_BYTE, 4, GL_TRUE, 4}, {GL_FLOAT, 2, GL_FALSE, 8},
        {GL_FLOAT, 2, GL_FALSE, 8},  {GL_FLOAT, 3, GL_FALSE, 12},       {GL_FLOAT, 3, GL_FALSE, 12},
        {GL_FLOAT, 3, GL_FALSE, 12}, {GL_UNSIGNED_BYTE, 4, GL_FALSE, 4}, {GL_FLOAT, 4, GL_FALSE, 16},
    };
    // Attribute order: index 3 (TEXTURE_COORDINATE_1, bit 16) comes before index 4 (NORMAL, bit 8).
    const int32_t bits[9] = {1, 2, 4, 16, 8, 32, 64, 128, 256};
    layout->Clear();
    int offset = 0;
    for (int index = 0; index < 9; index++) {
        if (!(format & bits[index])) continue;
        dr_gl_vertex_attribute_t attribute;
        attribute.index = (GLuint)index;
        attribute.offset = offset;
        attribute.type = kinds[index].type;
        attribute.components = (index == 1 && bgra) ? GL_BGRA_EXT : kinds[index].components;
        attribute.normalised = kinds[index].normalised;
        layout->Add(attribute);
        offset += kinds[index].bytes;
    }
    return offset;
}

RendererImplementation::RendererImplementation(ContextImplementation* context, int display_width,
                                               int display_height)
    : context_(context), display_width_(display_width), display_height_(display_height) {
    memset(&gl, 0, sizeof(gl));
    header_[0] = '\0';
}

RendererImplementation::~RendererImplementation() {}

void RendererImplementation::ParseVersionOverride(const char* opengl_version) {
    int major = 0, minor = 0;
    if (!opengl_version || !DRI_ParseGLVersion(opengl_version, &major, &minor)) return;
    for (int i = 0; i < 2; i++)
        if (major == kOverrideVersions[i][0] && minor == kOverrideVersions[i][1]) version_override_ = i;
}

bool RendererImplementation::InitGL() {
    DRI_LinkGLES2Functions(&gl);
    const char* version = (const char*)gl.glGetString(GL_VERSION);
    int major = 0, minor = 0;
    // "OpenGL ES " comes before the number; a shorter text has no version.
    if (version && strlen(version) > 10) DRI_ParseGLVersion(version + 10, &major, &minor);
    if (major < 2) {
        DR_Log(2, "OpenGL renderer version %i.%i is not supported.", major, minor);
        return false;
    }
    DR_Log(0, "Using %s renderer version %i.%i%s.", "OpenGL ES", major, minor, "");
    if (version_override_ >= 0) {
        const int* wanted = kOverrideVersions[version_override_];
        if (wanted[0] < major || (wanted[0] == major && wanted[1] < minor)) {
            major = wanted[0];
            minor = wanted[1];
            DR_Log(0, "Overriding renderer version to %i.%i.", major, minor);
        }
    }
    // The OpenGL ES 3 paths need every ES 3 function; without one the ES 2 paths run.
    if (major >= 3) {
        const char* missing = nullptr;
        if (!DRI_LookUpGLES3Functions(&gl, context_, &missing)) {
            DR_Log(1, "OpenGL renderer is missing the function '%s'; using OpenGL ES 2.0.", missing);
            major = 2;
            minor = 0;
        }
    }
    major_ = major;
    minor_ = minor;
    const bool es3 = major >= 3;
    const int language = es3 ? 300 : 100;
    DR_Log(0, "Using %s Shading Language version %i.%02i.", "OpenGL ES", language / 100, language % 100);
    snprintf(header_, sizeof(header_), "#version %i%s", language, language > 100 ? " es" : "");

    // The extension list.
    std::string extensions;
    if (es3) {
        GLint count = 0;
        gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; i++) {
            const char* name = (const char*)gl.glGetStringi(GL_EXTENSIONS, (GLuint)i);
            if (!name) continue;
            if (!extensions.empty()) extensions += ' ';
            extensions += name;
        }
    } else {
        const char* list = (const char*)gl.glGetString(GL_EXTENSIONS);
        extensions = list ? list : "";
    }
    const char* list = extensions.c_str();
    features_ = features2_ = 0;
    if (!es3 && !DRI_HasGLExtension(list, "GL_OES_depth_texture"))
        DR_Log(1, "OpenGL renderer doesn't support depth textures.");
    // The software rasterisers filter without anisotropy: their anisotropic sampler sizes its
    // loop from the texture coordinates' derivatives, which are huge on a sliver triangle (a
    // box's side seen edge-on, as the level map's top-down view sees a turned crate), and one
    // such pixel keeps the frame from ever finishing.
    const char* renderer_name = (const char*)gl.glGetString(GL_RENDERER);
    const bool software = DRI_IsSoftwareGLRenderer(renderer_name);
    if (DRI_HasGLExtension(list, "GL_EXT_texture_filter_anisotropic")) {
        if (software)
            DR_Log(0, "OpenGL renderer '%s' filters textures without anisotropy.", renderer_name);
        else
            features_ |= DRI_GL_FEATURE_ANISOTROPIC_FILTERING;
    }
    // A software rasteriser has the draws submitted in parts (see CountDraw).
    submits_in_parts_ = software;
    draws_since_submission_ = 0;
    if (es3) {
        features_ |= DRI_GL_FEATURE_BUFFER_MAPPING | DRI_GL_FEATURE_IMMUTABLE_TEXTURES |
                     DRI_GL_FEATURE_INSTANCED_DRAWING | DRI_GL_FEATURE_MAX_MIPMAP_LEVEL |
                     DRI_GL_FEATURE_MULTIPLE_RENDER_TARGETS | DRI_GL_FEATURE_NPOT_ADDRESSING |
                     DRI_GL_FEATURE_VERTEX_ARRAY_OBJECTS;
        if (DRI_HasGLExtension(list, "GL_EXT_color_buffer_float")) features2_ |= DRI_GL_FEATURE2_COLOR_BUFFER_FLOAT;
    } else {
        if (DRI_HasGLExtension(list, "GL_APPLE_texture_max_level")) features_ |= DRI_GL_FEATURE_MAX_MIPMAP_LEVEL;
        if (DRI_HasGLExtension(list, "GL_OES_texture_npot")) features_ |= DRI_GL_FEATURE_NPOT_ADDRESSING;
        if (DRI_HasGLExtension(list, "GL_OES_vertex_array_object")) {
            gl.glBindVertexArray = (decltype(gl.glBindVertexArray))context_->GetFunction("glBindVertexArrayOES");
            gl.glDeleteVertexArrays = (decltype(gl.glDeleteVertexArrays))context_->GetFunction("glDeleteVertexArraysOES");
            gl.glGenVertexArrays = (decltype(gl.glGenVertexArrays))context_->GetFunction("glGenVertexArraysOES");
            // Vertex array objects only when all three functions exist.
            if (gl.glBindVertexArray && gl.glDeleteVertexArrays && gl.glGenVertexArrays)
                features_ |= DRI_GL_FEATURE_VERTEX_ARRAY_OBJECTS;
        }
        if (DRI_HasGLExtension(list, "GL_EXT_discard_framebuffer"))
            gl.glInvalidateFramebuffer =
                (decltype(gl.glInvalidateFramebuffer))context_->GetFunction("glDiscardFramebufferEXT");
    }
    if (features_ == 0) {
        DR_Log(0, "OpenGL renderer doesn't support any features.");
    } else {
        DR_Log(0, "OpenGL renderer supports the following features:");
        for (int i = 0; i < 12; i++)
            if (features_ & (1u << i)) DR_Log(0, "%s", kFeatureNames[i]);
    }

    // Replacements.
    if (!HasFeature(DRI_GL_FEATURE_MAX_MIPMAP_LEVEL)) {
        g_tex_parameteri = gl.glTexParameteri;
        gl.glTexParameteri = TexParameteriWithoutMaxLevel;
    }
    if (!es3) {
        gl.glDrawBuffers = DrawBuffersNothing;
        gl.glDrawElementsInstanced = DrawElementsInstancedNothing;
        g_tex_image_2d = gl.glTexImage2D;
        gl.glTexImage2D = TexImage2DES2;
    }
    if (!HasFeature(DRI_GL_FEATURE_VERTEX_ARRAY_OBJECTS)) {
        gl.glBindVertexArray = BindVertexArrayNothing;
        gl.glDeleteVertexArrays = DeleteVertexArraysNothing;
        gl.glGenVertexArrays = GenVertexArraysZero;
    }

    target_ = es3 ? ShaderTool::kTargetESSL30 : ShaderTool::kTargetESSL20;
    for (int format = 1; format <= 8; format++) {
        bool sampleable = (format >= 4 && format <= 6) ? es3 : true;
        bool renderable = format == 6 ? (features2_ & DRI_GL_FEATURE2_COLOR_BUFFER_FLOAT) != 0 : true;
        formats_[format - 1][0] = renderable;
        formats_[format - 1][1] = sampleable;
    }
    max_anisotropy_ = 0.0f;
    if (HasFeature(DRI_GL_FEATURE_ANISOTROPIC_FILTERING)) {
        GLfloat largest = 1.0f;
        gl.glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
        max_anisotropy_ = largest > 4.0f ? 4.0f : largest;
    }
    GLint limit = 0;
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    max_texture_size_ = limit > 16384 ? 16384 : limit;
    limit = 0;
    gl.glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &limit);
    texture_units_ = limit;
    if (limit <= 7)
        DR_Log(1, "OpenGL renderer supports %i bitmap inputs instead of DR_MAX_SHADER_BITMAP_INPUTS (%i).", limit, 8);
    cache.Reset(display_width_, display_height_);
    SetFirstGLState();
    return true;
}

void RendererImplementation::SetFirstGLState() {
    // GL is brought to the values the fresh cache holds, so that the two agree.
    const GLStateCache& c = cache;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, c.bound_framebuffer);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glUseProgram(0);
    gl.glEnable(GL_BLEND);
    gl.glBlendFuncSeparate(c.blend_color_source, c.blend_color_destination, c.blend_alpha_source,
                           c.blend_alpha_destination);
    gl.glBlendEquationSeparate(c.blend_color_equation, c.blend_alpha_equation);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glBindVertexArray(0);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl.glClearDepthf(c.clear_depth);
    gl.glCullFace(c.cull_face);
    gl.glDepthFunc(c.depth_function);
    gl.glScissor(c.scissor[0], c.scissor[1], c.scissor[2], c.scissor[3]);
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
    gl.glDepthRangef(c.depth_near, c.depth_far);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glDepthMask(GL_TRUE);
    gl.glDisable(GL_CULL_FACE);
    gl.glDisable(GL_DEPTH_TEST);
}

bool RendererImplementation::IsFormatRenderable(int32_t format) const {
    return formats_[(format >= 1 && format <= 8) ? format - 1 : 7][0] != 0;
}

bool RendererImplementation::IsFormatSampleable(int32_t format) const {
    return formats_[(format >= 1 && format <= 8) ? format - 1 : 7][1] != 0;
}

// ---- Textures

GL::Texture* RendererImplementation::CreateTexture(int32_t type, int32_t format, int32_t pixel_width,
                                                   int32_t pixel_height, int32_t* levels,
                                                   dr_gl_texture_extent_t* extent) {
    if (!HasFeature(DRI_GL_FEATURE_MAX_MIPMAP_LEVEL)) *levels = 1;
    GL::Texture* texture = new GL::Texture();
    gl.glGenTextures(1, &texture->name);
    texture->type = type;
    texture->has_mipmaps = *levels != 1;
    texture->mipmaps_up_to_date = false;
    if (type != GL::kTexture2D && type != GL::kTextureCubeMap) {
        gl.glDeleteTextures(1, &texture->name);
        delete texture;
        return nullptr;
    }
    int width = pixel_width, height = pixel_height;
    if (type == GL::kTexture2D) {
        if (texture->has_mipmaps) {
            width = NextPowerOfTwo(width);
            height = NextPowerOfTwo(height);
        }
        texture->not_power_of_two = !IsPowerOfTwo(width) || !IsPowerOfTwo(height);
    }
    UploadTexture(texture, format, width, height, *levels, type, nullptr, true);
    extent->width = width;
    extent->height = height;
    extent->u_max = width > 0 ? (float)pixel_width / (float)width : 1.0f;
    extent->v_min = height > 0 ? 1.0f - (float)pixel_height / (float)height : 0.0f;
    if (!texture->has_mipmaps) texture->mipmaps_up_to_date = true;
    return texture;
}

void RendererImplementation::UploadTexture(GL::Texture* texture, int32_t format, int32_t width, int32_t height,
                                           int32_t levels, int32_t type, const void* pixels, bool skip_mipmaps) {
    const TextureFormat& f = FormatOf(format);
    const GLenum target = type == GL::kTextureCubeMap ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    GL::Texture* previous = cache.textures[0];
    if (previous != texture) {
        SetActiveTextureUnit(0);
        gl.glBindTexture(target, texture->name);
    }
    const bool immutable = HasFeature(DRI_GL_FEATURE_IMMUTABLE_TEXTURES);
    // Immutable storage is made once; a later upload only fills it.
    const bool make_storage = immutable && !texture->has_storage;
    if (make_storage) texture->has_storage = true;
    if (type == GL::kTextureCubeMap) {
        if (make_storage) gl.glTexStorage2D(GL_TEXTURE_CUBE_MAP, levels, f.internal_format, width, height);
        const size_t face_bytes = (size_t)width * (size_t)height * (size_t)f.bytes;
        for (int face = 0; face < 6; face++) {
            const GLenum face_target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
            const void* face_pixels = pixels ? (const uint8_t*)pixels + face * face_bytes : nullptr;
            if (!immutable) {
                gl.glTexImage2D(face_target, 0, f.internal_format, width, height, 0, f.upload_format,
                                f.upload_type, face_pixels);
            } else if (face_pixels) {
                gl.glTexSubImage2D(face_target, 0, 0, 0, width, height, f.upload_format, f.upload_type, face_pixels);
            }
        }
    } else if (immutable) {
        if (make_storage) gl.glTexStorage2D(GL_TEXTURE_2D, levels, f.internal_format, width, height);
        if (pixels) gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, f.upload_format, f.upload_type, pixels);
    } else {
        gl.glTexImage2D(GL_TEXTURE_2D, 0, f.internal_format, width, height, 0, f.upload_format, f.upload_type, pixels);
    }
    if (levels >= 2) {
        gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
        if (!skip_mipmaps) gl.glGenerateMipmap(target);
    }
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    texture->mag_filter = texture->min_filter = GL_LINEAR;
    texture->wrap_s = texture->wrap_t = GL_CLAMP_TO_EDGE;
    if (previous && previous != texture) gl.glBindTexture(TargetOf(previous), previous->name);
}

void RendererImplementation::DetachTexture(GL::Texture* texture) {
    if (!texture) return;
    const GLuint bound = cache.bound_framebuffer;
    bool rebind = false;
    for (int i = 0; i <= DRI_GL_COLOR_ATTACHMENTS; i++) {
        const bool depth = i == DRI_GL_COLOR_ATTACHMENTS;
        GL::Texture** slot = depth ? &cache.depth_attachment : &cache.color_attachments[i];
        if (*slot != texture) continue;
        gl.glBindFramebuffer(GL_FRAMEBUFFER, cache.render_target_framebuffer);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, depth ? GL_DEPTH_ATTACHMENT : GL_COLOR_ATTACHMENT0 + i,
                                  GL_TEXTURE_2D, 0, 0);
        *slot = nullptr;
        if (!depth) cache.color_attachment_faces[i] = 0;
        rebind = true;
    }
    if (rebind) gl.glBindFramebuffer(GL_FRAMEBUFFER, bound);
    for (int unit = 0; unit < DRI_GL_TEXTURE_UNITS; unit++)
        if (cache.textures[unit] == texture) cache.textures[unit] = nullptr;
}

void RendererImplementation::DeleteTexture(GL::Texture* texture) {
    if (!texture) return;
    DetachTexture(texture);
    gl.glDeleteTextures(1, &texture->name);
    delete texture;
}

// ---- Programs

namespace {

std::string ReadLog(const dr_gl_functions_t& gl, GLuint object, bool program) {
    GLint length = 0;
    if (program) gl.glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else gl.glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length < 1) return "no log available.";
    std::vector<char> buffer(length > 512 ? (size_t)length : 512, '\0');
    if (program) gl.glGetProgramInfoLog(object, (GLsizei)buffer.size(), nullptr, buffer.data());
    else gl.glGetShaderInfoLog(object, (GLsizei)buffer.size(), nullptr, buffer.data());
    buffer.back() = '\0';
    return buffer.data();
}

void LookUpConstants(const dr_gl_functions_t& gl, GLuint program, ShaderTool::ShaderConstantTable* table) {
    if (!table) return;
    for (int i = 0; i < table->count; i++) {
        ShaderTool::ShaderConstantEntry& entry = table->entries[i];
        std::string name = std::string("_const_") + (entry.name ? entry.name : "");
        GLint location = gl.glGetUniformLocation(program, name.c_str());
        entry.rendererData = (void*)(intptr_t)(location + 1);
    }
}

void UploadTable(const dr_gl_functions_t& gl, ShaderTool::ShaderConstantTable* table) {
    if (!table) return;
    for (int i = 0; i < table->count; i++) {
        ShaderTool::ShaderConstantEntry& entry = table->entries[i];
        const GLint location = (GLint)(intptr_t)entry.rendererData - 1;
        if (location < 0 || !entry.dirty) continue;
        switch (entry.kind) {
            case ShaderTool::kConstantKindFloat4:
                gl.glUniform4fv(location, entry.elementCount, (const GLfloat*)entry.data);
                break;
            case ShaderTool::kConstantKindFloat4x4:
                gl.glUniformMatrix4fv(location, entry.elementCount, GL_FALSE, (const GLfloat*)entry.data);
                break;
            case ShaderTool::kConstantKindInt4:
                gl.glUniform4iv(location, entry.elementCount, (const GLint*)entry.data);
                break;
            default: break;
        }
        entry.dirty = 0;
    }
}

}  // namespace

GLuint RendererImplementation::CompileShader(GLenum kind, const char* source) {
    const char* kind_name = kind == GL_VERTEX_SHADER ? "vertex" : "fragment";
    GLuint shader = gl.glCreateShader(kind);
    if (!shader) {
        DR_Log(2, "OpenGL renderer failed to create a %s shader.", kind_name);
        return 0;
    }
    std::string text = std::string(header_) + "\n\n";
    if (HasFeature(DRI_GL_FEATURE_UNIFORM_BUFFERS)) text += "#define _GLSL_UNIFORM_BUFFER\n\n";
    text += source ? source : "";
    const char* texts[1] = {text.c_str()};
    gl.glShaderSource(shader, 1, texts, nullptr);
    gl.glCompileShader(shader);
    GLint status = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_FALSE) {
        std::string log = ReadLog(gl, shader, false);
        DR_Log(2, "OpenGL renderer failed to compile the %s shader:\n%s", kind_name, log.c_str());
        gl.glDeleteShader(shader);
        return 0;
    }
    return shader;
}

std::string RendererImplementation::CompiledShaderKey(GLenum kind, const char* source) {
    std::string key(1, kind == GL_VERTEX_SHADER ? 'v' : 'f');
    key += source ? source : "";
    return key;
}

GLuint RendererImplementation::FindOrCompileShader(GLenum kind, const char* source, bool* fresh) {
    *fresh = false;
    const auto kept = compiled_shaders_.find(CompiledShaderKey(kind, source));
    if (kept != compiled_shaders_.end()) return kept->second;
    const GLuint shader = CompileShader(kind, source);
    *fresh = shader != 0;
    return shader;
}

void RendererImplementation::ReleaseCompiledShaders() {
    for (const auto& kept : compiled_shaders_) gl.glDeleteShader(kept.second);
    compiled_shaders_.clear();
}

bool RendererImplementation::CreateProgram(const ShaderTool::ShaderDescription& description,
                                           const char* vertex_source, const char* pixel_source,
                                           ShaderTool::ShaderConstantTable* vertex_constants,
                                           ShaderTool::ShaderConstantTable* pixel_constants, ProgramInfo* info) {
    // A shader compiled here is deleted again when the program fails, and kept for reuse when
    // it links; a kept one stays kept either way.
    bool vertex_fresh = false, fragment_fresh = false;
    GLuint vertex = FindOrCompileShader(GL_VERTEX_SHADER, vertex_source, &vertex_fresh);
    if (!vertex) return false;
    GLuint fragment = FindOrCompileShader(GL_FRAGMENT_SHADER, pixel_source, &fragment_fresh);
    if (!fragment) {
        if (vertex_fresh) gl.glDeleteShader(vertex);
        return false;
    }
    GLuint program = gl.glCreateProgram();
    if (!program) {
        DR_Log(2, "OpenGL renderer failed to create a program.");
        if (vertex_fresh) gl.glDeleteShader(vertex);
        if (fragment_fresh) gl.glDeleteShader(fragment);
        return false;
    }
    gl.glAttachShader(program, vertex);
    gl.glAttachShader(program, fragment);
    for (int i = 0; i < description.vertexInputs.Count(); i++) {
        const ShaderTool::VertexInputVariable& input = description.vertexInputs[i];
        int index = AttributeIndex(input.semantic);
        if (index < 0) continue;  // no attribute for that semantic
        std::string name = std::string("_in_") + input.name.c_str();
        gl.glBindAttribLocation(program, (GLuint)index, name.c_str());
    }
    // Pixel outputs have no binding call on OpenGL ES: "_out_" names keep their order.
    gl.glLinkProgram(program);
    GLint linked = GL_FALSE;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_FALSE) {
        std::string log = ReadLog(gl, program, true);
        DR_Log(2, "OpenGL renderer failed to link a program:\n%s", log.c_str());
    }
    for (;;) {
        GLsizei count = 0;
        GLuint attached[10];
        gl.glGetAttachedShaders(program, 10, &count, attached);
        if (count <= 0) break;
        for (GLsizei i = 0; i < count; i++) gl.glDetachShader(program, attached[i]);
    }
    if (linked == GL_FALSE) {
        if (vertex_fresh) gl.glDeleteShader(vertex);
        if (fragment_fresh) gl.glDeleteShader(fragment);
        gl.glDeleteProgram(program);
        return false;
    }
    if (vertex_fresh) compiled_shaders_[CompiledShaderKey(GL_VERTEX_SHADER, vertex_source)] = vertex;
    if (fragment_fresh) compiled_shaders_[CompiledShaderKey(GL_FRAGMENT_SHADER, pixel_source)] = fragment;
    info->program = program;
    info->viewport_dimensions = -1;
    if (pixel_source && strstr(pixel_source, "uniform vec4 _const_viewport_dimensions;"))
        info->viewport_dimensions = gl.glGetUniformLocation(program, "_const_viewport_dimensions");
    // The samplers are set while the program is current for a moment.
    gl.glUseProgram(program);
    LookUpConstants(gl, program, vertex_constants);
    LookUpConstants(gl, program, pixel_constants);
    for (int i = 0; i < description.pixelTextures.Count(); i++) {
        std::string name = std::string("_tex_") + description.pixelTextures[i].name.c_str();
        GLint location = gl.glGetUniformLocation(program, name.c_str());
        if (location >= 0) gl.glUniform1i(location, i);
    }
    gl.glUseProgram(cache.program);
    return true;
}

void RendererImplementation::DeleteProgram(ProgramInfo* info) {
    if (!info || !info->program) return;
    if (cache.program == info->program) {
        gl.glUseProgram(0);
        cache.program = 0;
    }
    gl.glDeleteProgram(info->program);
    info->program = 0;
    info->viewport_dimensions = -1;
}

void RendererImplementation::UploadConstants(ShaderTool::ShaderConstantTable* vertex_constants,
                                             ShaderTool::ShaderConstantTable* pixel_constants, bool* clean) {
    if (*clean) return;
    UploadTable(gl, vertex_constants);
    UploadTable(gl, pixel_constants);
    *clean = true;
}

// ---- Buffer objects

void RendererImplementation::BindVertexAttributes(const Array<dr_gl_vertex_attribute_t>& layout, int32_t stride) {
    for (int i = 0; i < layout.Count(); i++) {
        const dr_gl_vertex_attribute_t& a = layout[i];
        gl.glVertexAttribPointer(a.index, a.components, a.type, a.normalised, stride, (const void*)(intptr_t)a.offset);
        gl.glEnableVertexAttribArray(a.index);
    }
}

bool RendererImplementation::CreateVertexBufferObject(int32_t size, int32_t format, int32_t usage,
                                                      VertexBufferStorage* storage) {
    Array<dr_gl_vertex_attribute_t> layout;
    storage->stride = DRI_BuildGLVertexLayout(format, HasFeature(DRI_GL_FEATURE_BGRA_VERTEX_FORMAT), &layout);
    const bool vao = HasFeature(DRI_GL_FEATURE_VERTEX_ARRAY_OBJECTS);
    storage->vertex_array = 0;
    storage->layout.Clear();
    if (vao) gl.glGenVertexArrays(1, &storage->vertex_array);
    else storage->layout = layout;
    storage->size = size;
    gl.glGenBuffers(1, &storage->buffer);
    BindArrayBuffer(storage->buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, size, nullptr, (usage & DRI_GL_USAGE_STATIC) ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
    storage->data = nullptr;
    if (!HasFeature(DRI_GL_FEATURE_BUFFER_MAPPING)) storage->data = (uint8_t*)calloc(1, size > 0 ? (size_t)size : 1);
    storage->last_element_buffer = 0;
    if (vao && storage->vertex_array) {
        BindVertexArray(storage->vertex_array);
        BindVertexAttributes(layout, storage->stride);
    }
    return storage->buffer != 0;
}

bool RendererImplementation::CreateIndexBufferObject(int32_t count, int32_t usage, IndexBufferStorage* storage) {
    BindVertexArray(cache.default_vertex_array);
    storage->size = count * 2;
    gl.glGenBuffers(1, &storage->buffer);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, storage->buffer);
    cache.element_buffer = storage->buffer;
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, storage->size, nullptr,
                    (usage & DRI_GL_USAGE_STATIC) ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
    storage->data = nullptr;
    if (!HasFeature(DRI_GL_FEATURE_BUFFER_MAPPING))
        storage->data = (uint8_t*)calloc(1, storage->size > 0 ? (size_t)storage->size : 1);
    return storage->buffer != 0;
}

void RendererImplementation::DeleteVertexBufferObject(VertexBufferStorage* storage) {
    if (!storage) return;
    if (storage->vertex_array) {
        if (cache.bound_vertex_array == storage->vertex_array) BindVertexArray(cache.default_vertex_array);
        gl.glDeleteVertexArrays(1, &storage->vertex_array);
    }
    if (storage->buffer) {
        if (cache.array_buffer == storage->buffer) cache.array_buffer = 0;
        gl.glDeleteBuffers(1, &storage->buffer);
    }
    if (!HasFeature(DRI_GL_FEATURE_BUFFER_MAPPING)) free(storage->data);
    storage->data = nullptr;
    storage->buffer = storage->vertex_array = 0;
    storage->layout.Clear();
}

void RendererImplementation::DeleteIndexBufferObject(IndexBufferStorage* storage) {
    if (!storage) return;
    if (storage->buffer) {
        if (cache.element_buffer == storage->buffer) cache.element_buffer = 0;
        gl.glDeleteBuffers(1, &storage->buffer);
    }
    if (!HasFeature(DRI_GL_FEATURE_BUFFER_MAPPING)) free(storage->data);
    storage->data = nullptr;
    storage->buffer = 0;
}

void RendererImplementation::BindVertexLayout(VertexBufferStorage* vertices, IndexBufferStorage* indices) {
    if (vertices->vertex_array != cache.bound_vertex_array) BindVertexArray(vertices->vertex_array);
    if (HasFeature(DRI_GL_FEATURE_VERTEX_ARRAY_OBJECTS) && vertices->vertex_array) {
        if (vertices->last_element_buffer != indices->buffer) {
            gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->buffer);
            vertices->last_element_buffer = indices->buffer;
            cache.element_buffer = indices->buffer;
        }
        return;
    }
    BindArrayBuffer(vertices->buffer);
    BindVertexAttributes(vertices->layout, vertices->stride);
    BindElementBuffer(indices->buffer);
}

namespace {

// Swaps red and blue of every vertex colour in the first bytes of the data (the colour follows
// the position when there is one).
void SwapVertexColorBytes(uint8_t* data, int32_t bytes, int32_t format, int32_t stride) {
    if (!(format & 2) || stride <= 0) return;
    const int32_t offset = (format & 1) ? 12 : 0;
    for (int32_t at = offset; at + 3 < bytes; at += stride) {
        const uint8_t blue = data[at];
        data[at] = data[at + 2];
        data[at + 2] = blue;
    }
}

}  // namespace

void RendererImplementation::UploadVertexBuffer(VertexBufferStorage* storage, int32_t format, int32_t bytes,
                                                bool red_is_blue) {
    if (!storage || !storage->data) return;
    if (bytes > storage->size) bytes = storage->size;
    if (bytes < 0) bytes = 0;
    const bool swap = !red_is_blue && !HasFeature(DRI_GL_FEATURE_BGRA_VERTEX_FORMAT);
    if (swap) SwapVertexColorBytes(storage->data, bytes, format, storage->stride);
    BindArrayBuffer(storage->buffer);
    if (HasFeature(DRI_GL_FEATURE_BUFFER_MAPPING)) {
        if (!gl.glUnmapBuffer(GL_ARRAY_BUFFER)) DR_Log(1, "OpenGL renderer failed to unmap buffer memory.");
        storage->data = nullptr;
    } else {
        if (bytes > 0) gl.glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, storage->data);
        // The CPU copy goes back to the program's colours.
        if (swap) SwapVertexColorBytes(storage->data, bytes, format, storage->stride);
    }
}

uint8_t* RendererImplementation::MapVertexBuffer(VertexBufferStorage* storage) {
    if (!HasFeature(DRI_GL_FEATURE_BUFFER_MAPPING)) return storage->data;
    if (storage->data) return storage->data;  // still mapped
    BindArrayBuffer(storage->buffer);
    storage->data = (uint8_t*)gl.glMapBufferRange(GL_ARRAY_BUFFER, 0, storage->size,
                                                  GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    return storage->data;
}

void RendererImplementation::UploadIndexBuffer(IndexBufferStorage* storage) {
    if (!storage || !storage->data) return;
    // The element binding belongs to the bound vertex array object: use the default one.
    BindVertexArray(cache.default_vertex_array);
    BindElementBuffer(storage->buffer);
    if (HasFeature(DRI_GL_FEATURE_BUFFER_MAPPING)) {
        if (!gl.glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER)) DR_Log(1, "OpenGL renderer failed to unmap buffer memory.");
        storage->data = nullptr;
    } else {
        gl.glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, storage->size, storage->data);
    }
}

uint8_t* RendererImplementation::MapVertexBufferToEdit(VertexBufferStorage* storage, int32_t format) {
    if (!HasFeature(DRI_GL_FEATURE_BUFFER_MAPPING)) return storage->data;
    if (storage->data) return storage->data;
    // The writer may change only some vertices: the mapping keeps the others, and their
    // colours are put back into the program's order, as the upload swaps the whole buffer.
    BindArrayBuffer(storage->buffer);
    storage->data = (uint8_t*)gl.glMapBufferRange(GL_ARRAY_BUFFER, 0, storage->size, GL_MAP_READ_BIT | GL_MAP_WRITE_BIT);
    if (storage->data && !HasFeature(DRI_GL_FEATURE_BGRA_VERTEX_FORMAT))
        SwapVertexColorBytes(storage->data, storage->size, format, storage->stride);
    return storage->data;
}

uint8_t* RendererImplementation::MapIndexBuffer(IndexBufferStorage* storage) {
    if (!HasFeature(DRI_GL_FEATURE_BUFFER_MAPPING)) return storage->data;
    if (storage->data) return storage->data;
    BindVertexArray(cache.default_vertex_array);
    BindElementBuffer(storage->buffer);
    storage->data = (uint8_t*)gl.glMapBufferRange(GL_ELEMENT_ARRAY_BUFFER, 0, storage->size,
                                                  GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    return storage->data;
}

uint8_t* RendererImplementation::MapIndexBufferToEdit(IndexBufferStorage* storage) {
    if (!HasFeature(DRI_GL_FEATURE_BUFFER_MAPPING)) return storage->data;
    if (storage->data) return storage->data;
    // The writer may change only some indices: the mapping keeps the others.
    BindVertexArray(cache.default_vertex_array);
    BindElementBuffer(storage->buffer);
    storage->data = (uint8_t*)gl.glMapBufferRange(GL_ELEMENT_ARRAY_BUFFER, 0, storage->size,
                                                  GL_MAP_READ_BIT | GL_MAP_WRITE_BIT);
    return storage->data;
}

// ---- Samplers and framebuffer contents

void RendererImplementation::ApplySamplerStates() {
    for (int unit = 0; unit < DRI_GL_TEXTURE_UNITS; unit++) {
        GL::Texture* texture = cache.textures[unit];
        if (!texture) continue;
        const dr_gl_sampler_state_t& s = cache.samplers[unit];
        const GLenum target = TargetOf(texture);
        const GLint min_filter = texture->has_mipmaps ? s.min_filter_mipmaps : s.min_filter;
        GLint wrap_s = s.wrap_s, wrap_t = s.wrap_t;
        if (!HasFeature(DRI_GL_FEATURE_NPOT_ADDRESSING) && texture->not_power_of_two)
            wrap_s = wrap_t = GL_CLAMP_TO_EDGE;
        // A value of 0 stands for an unset mode and is not applied.
        auto set = [&](GLenum name, GLint value, GLint* last) {
            if (value == 0 || value == *last) return;
            SetActiveTextureUnit(unit);
            gl.glTexParameteri(target, name, value);
            *last = value;
        };
        set(GL_TEXTURE_MAG_FILTER, s.mag_filter, &texture->mag_filter);
        set(GL_TEXTURE_MIN_FILTER, min_filter, &texture->min_filter);
        if (s.max_anisotropy > 0.0f && s.max_anisotropy != texture->max_anisotropy) {
            SetActiveTextureUnit(unit);
            gl.glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, s.max_anisotropy);
            texture->max_anisotropy = s.max_anisotropy;
        }
        set(GL_TEXTURE_WRAP_S, wrap_s, &texture->wrap_s);
        set(GL_TEXTURE_WRAP_T, wrap_t, &texture->wrap_t);
    }
}

void RendererImplementation::DiscardFramebuffer(int32_t attachments) {
    if (!gl.glInvalidateFramebuffer) return;
    // The window's own framebuffer names its buffers apart from framebuffer objects.
    const bool window = cache.bound_framebuffer == 0;
    GLenum names[3];
    GLsizei count = 0;
    if (attachments & DRI_GL_DISCARD_COLOR) names[count++] = window ? GL_COLOR : GL_COLOR_ATTACHMENT0;
    if (attachments & DRI_GL_DISCARD_DEPTH) names[count++] = window ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
    if (attachments & DRI_GL_DISCARD_STENCIL) names[count++] = window ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
    if (count > 0) gl.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, names);
}

// ---- Cached state

void RendererImplementation::SetActiveTextureUnit(int32_t unit) {
    if (cache.active_texture_unit == unit) return;
    gl.glActiveTexture(GL_TEXTURE0 + unit);
    cache.active_texture_unit = unit;
}

void RendererImplementation::BindTexture(int32_t unit, GL::Texture* texture) {
    if (cache.textures[unit] == texture) return;
    SetActiveTextureUnit(unit);
    if (texture) gl.glBindTexture(TargetOf(texture), texture->name);
    else gl.glBindTexture(TargetOf(cache.textures[unit]), 0);
    cache.textures[unit] = texture;
}

void RendererImplementation::BindFramebuffer(GLuint framebuffer) {
    if (cache.bound_framebuffer == framebuffer) return;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    cache.bound_framebuffer = framebuffer;
}

void RendererImplementation::BindRenderTargetFramebuffer() {
    if (!cache.render_target_framebuffer) gl.glGenFramebuffers(1, &cache.render_target_framebuffer);
    BindFramebuffer(cache.render_target_framebuffer);
}

void RendererImplementation::AttachColor(int32_t index, GL::Texture* texture, int32_t face) {
    if (cache.color_attachments[index] == texture && cache.color_attachment_faces[index] == face) return;
    GLenum target = GL_TEXTURE_2D;
    if (texture && texture->type == GL::kTextureCubeMap) target = kAttachmentFaces[(face >= 0 && face < 6) ? face : 0];
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + index, target, texture ? texture->name : 0, 0);
    cache.color_attachments[index] = texture;
    cache.color_attachment_faces[index] = face;
}

void RendererImplementation::AttachDepth(GL::Texture* texture) {
    if (cache.depth_attachment == texture) return;
    GLenum target = (texture && texture->type == GL::kTextureCubeMap) ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : GL_TEXTURE_2D;
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, target, texture ? texture->name : 0, 0);
    cache.depth_attachment = texture;
}

void RendererImplementation::UseProgram(GLuint program) {
    if (cache.program == program) return;
    gl.glUseProgram(program);
    cache.program = program;
}

void RendererImplementation::BindArrayBuffer(GLuint buffer) {
    if (cache.array_buffer == buffer) return;
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    cache.array_buffer = buffer;
}

void RendererImplementation::BindElementBuffer(GLuint buffer) {
    if (cache.element_buffer == buffer) return;
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    cache.element_buffer = buffer;
}

void RendererImplementation::BindVertexArray(GLuint vertex_array) {
    if (cache.bound_vertex_array == vertex_array) return;
    gl.glBindVertexArray(vertex_array);
    cache.bound_vertex_array = vertex_array;
}

void RendererImplementation::SetBlending(bool on) {
    if (cache.blending == on) return;
    if (on) gl.glEnable(GL_BLEND);
    else gl.glDisable(GL_BLEND);
    cache.blending = on;
}

void RendererImplementation::SetBlendFunction(GLenum color_source, GLenum color_destination, GLenum alpha_source,
                                              GLenum alpha_destination) {
    if (cache.blend_color_source == color_source && cache.blend_color_destination == color_destination &&
        cache.blend_alpha_source == alpha_source && cache.blend_alpha_destination == alpha_destination)
        return;
    gl.glBlendFuncSeparate(color_source, color_destination, alpha_source, alpha_destination);
    cache.blend_color_source = color_source;
    cache.blend_color_destination = color_destination;
    cache.blend_alpha_source = alpha_source;
    cache.blend_alpha_destination = alpha_destination;
}

void RendererImplementation::SetBlendEquation(GLenum color_equation, GLenum alpha_equation) {
    if (cache.blend_color_equation == color_equation && cache.blend_alpha_equation == alpha_equation) return;
    gl.glBlendEquationSeparate(color_equation, alpha_equation);
    cache.blend_color_equation = color_equation;
    cache.blend_alpha_equation = alpha_equation;
}

void RendererImplementation::SetClearColor(float red, float green, float blue, float alpha) {
    if (cache.clear_color_known && cache.clear_color[0] == red && cache.clear_color[1] == green &&
        cache.clear_color[2] == blue && cache.clear_color[3] == alpha)
        return;
    gl.glClearColor(red, green, blue, alpha);
    cache.clear_color[0] = red;
    cache.clear_color[1] = green;
    cache.clear_color[2] = blue;
    cache.clear_color[3] = alpha;
    cache.clear_color_known = true;
}

void RendererImplementation::SetClearDepth(float depth) {
    if (cache.clear_depth == depth) return;
    gl.glClearDepthf(depth);
    cache.clear_depth = depth;
}

void RendererImplementation::SetViewport(GLint x, GLint y, GLint width, GLint height) {
    if (cache.viewport[0] == x && cache.viewport[1] == y && cache.viewport[2] == width && cache.viewport[3] == height)
        return;
    gl.glViewport(x, y, width, height);
    cache.viewport[0] = x;
    cache.viewport[1] = y;
    cache.viewport[2] = width;
    cache.viewport[3] = height;
}

void RendererImplementation::SetDepthRange(float near_value, float far_value) {
    if (cache.depth_near == near_value && cache.depth_far == far_value) return;
    gl.glDepthRangef(near_value, far_value);
    cache.depth_near = near_value;
    cache.depth_far = far_value;
}

void RendererImplementation::SetScissorBox(GLint x, GLint y, GLint width, GLint height) {
    if (cache.scissor[0] == x && cache.scissor[1] == y && cache.scissor[2] == width && cache.scissor[3] == height)
        return;
    gl.glScissor(x, y, width, height);
    cache.scissor[0] = x;
    cache.scissor[1] = y;
    cache.scissor[2] = width;
    cache.scissor[3] = height;
}

void RendererImplementation::SetScissorTest(bool on) {
    if (cache.scissor_test == on) return;
    if (on) gl.glEnable(GL_SCISSOR_TEST);
    else gl.glDisable(GL_SCISSOR_TEST);
    cache.scissor_test = on;
}

void RendererImplementation::SetColorWrites(bool on) {
    if (cache.color_writes == on) return;
    const GLboolean v = on ? GL_TRUE : GL_FALSE;
    gl.glColorMask(v, v, v, v);
    cache.color_writes = on;
}

void RendererImplementation::SetDepthWrites(bool on) {
    if (cache.depth_writes == on) return;
    gl.glDepthMask(on ? GL_TRUE : GL_FALSE);
    cache.depth_writes = on;
}

void RendererImplementation::SetFaceCulling(bool on) {
    if (cache.face_culling == on) return;
    if (on) gl.glEnable(GL_CULL_FACE);
    else gl.glDisable(GL_CULL_FACE);
    cache.face_culling = on;
}

void RendererImplementation::SetCullFace(GLenum face) {
    if (cache.cull_face == face) return;
    gl.glCullFace(face);
    cache.cull_face = face;
}

void RendererImplementation::SetDepthTest(bool on) {
    if (cache.depth_test == on) return;
    if (on) gl.glEnable(GL_DEPTH_TEST);
    else gl.glDisable(GL_DEPTH_TEST);
    cache.depth_test = on;
}

void RendererImplementation::SetDepthFunction(GLenum function) {
    if (cache.depth_function == function) return;
    gl.glDepthFunc(function);
    cache.depth_function = function;
}
