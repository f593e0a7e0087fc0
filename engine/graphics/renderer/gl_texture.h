// A GL texture object as the renderer keeps it: its name, the sampler values last set on it,
// and its type and mipmap marks.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>

namespace GL {

// Texture types.
enum : int32_t { kTexture2D = 1, kTexture3D = 2, kTextureCubeMap = 3 };

class Texture {
public:
    virtual ~Texture() {}

    GLuint name = 0;
    // Sampler values last set on this texture.
    GLfloat max_anisotropy = 1.0f;
    GLint mag_filter = GL_LINEAR;
    GLint min_filter = GL_LINEAR;
    GLint spare_filter = GL_LINEAR;
    GLint wrap_s = GL_CLAMP_TO_EDGE;
    GLint wrap_t = GL_CLAMP_TO_EDGE;
    GLint wrap_r = GL_CLAMP_TO_EDGE;
    int32_t type = kTexture2D;
    bool mipmaps_up_to_date = false;
    bool has_mipmaps = false;
    bool not_power_of_two = false;  // either side is not a power of two
    bool has_storage = false;       // immutable storage made; it cannot be made again
};

}  // namespace GL
