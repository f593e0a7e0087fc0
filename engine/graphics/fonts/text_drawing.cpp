// Text drawing: a text laid out with the calling thread's text state and drawn into the batch
// glyph by glyph from the font's atlas, carrying out its colour, image and shader tags.
#include "engine/graphics/fonts/text_drawing.h"

#include <math.h>
#include <string.h>

#include "engine/core/geometry.h"
#include "engine/core/root_services.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/renderer/shader.h"
#include "engine/graphics/services/bitmap.h"

namespace {

// Tags narrowed out of UTF-32 text while drawing keep at most 511 characters.
const size_t kDrawnTagLimit = 511;

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

HighLevelRenderer* Renderer() { return DRI_GetRendererObjects().renderer; }

inline uint32_t CodeAt(const char* text, int32_t i) { return (uint8_t)text[i]; }
inline uint32_t CodeAt(const uint32_t* text, int32_t i) { return text[i]; }

inline bool StartsWith(const char* tag, size_t length, const char* word) {
    const size_t n = strlen(word);
    return length >= n && memcmp(tag, word, n) == 0;
}

// Makes a shader current; null means "internal_default".
void MakeCurrent(dr_shader_t* shader) {
    dr_graphics_api_t* g = Graphics();
    if (g && g->DR_Graphics_SetShader) g->DR_Graphics_SetShader(shader);
}

// The shader text is drawn with: the secondary shader, with "internal_distance_field" in
// place of "internal_default" for a distance-field font.
dr_shader_t* TextShader(const dr_font_t* font) {
    HighLevelRenderer* r = Renderer();
    if (!r) return nullptr;
    dr_shader_t* shader = r->secondary_shader ? r->secondary_shader : r->default_shader;
    if ((font->flags & DRI_FONT_DISTANCE_FIELD) && shader == r->default_shader && r->distance_field_shader)
        shader = r->distance_field_shader;
    return shader;
}

// Everything one call draws with.
template <typename C>
struct TextPainter {
    dr_font_t* font;
    const C* text;
    bool utf;
    bool markup;
    bool distance;
    bool transformed;
    dr_text_units_t u;
    const dr_thread_state_t* state;
    float matrix[4];
    float origin_x, origin_y;
    float space_advance;             // UTF-32 spaces: the space glyph's advance, 4 without one
    dr_shader_t* before = nullptr;   // current before the call
    dr_shader_t* current = nullptr;  // the text's shader now (shader tags change it)

    // Screen position of a point in layout coordinates.
    void Map(float x, float y, float* out_x, float* out_y) const {
        if (!transformed) {
            *out_x = x;
            *out_y = y;
            return;
        }
        const float dx = x - origin_x, dy = y - origin_y;
        *out_x = origin_x + matrix[0] * dx + matrix[1] * dy;
        *out_y = origin_y + matrix[2] * dx + matrix[3] * dy;
    }

    void EmitUpright(const dr_font_glyph_t* glyph, float x, float y) {
        const float xs[4] = {x, x + (float)glyph->bitmap.width, x, x + (float)glyph->bitmap.width};
        const float ys[4] = {y, y, y + (float)glyph->bitmap.height, y + (float)glyph->bitmap.height};
        EmitGlyphQuad(font, glyph, xs, ys);
    }

    static void EmitGlyphQuad(dr_font_t* font, const dr_font_glyph_t* glyph, const float xs[4], const float ys[4]) {
        HighLevelRenderer* r = Renderer();
        dr_graphics_api_t* g = Graphics();
        if (!r || !g || !g->DR_Graphics_DrawBitmapQuad || !(r->color[3] > 0.0f)) return;
        // Glyphs draw from the atlas at their own rectangle; a glyph with a texture of its own
        // (no atlas) draws all of it.
        dr_bitmap_t* bitmap = &font->atlas;
        float u0 = glyph->bitmap.source[0], v0 = glyph->bitmap.source[1];
        float u1 = glyph->bitmap.source[2], v1 = glyph->bitmap.source[3];
        if (!font->atlas.texture) {
            bitmap = const_cast<dr_bitmap_t*>(&glyph->bitmap);
            u0 = v0 = 0.0f;
            u1 = v1 = 1.0f;
        }
        dr_batch_vertex_t quad[4];
        memcpy(quad, r->quad, sizeof(quad));
        const float us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
        for (int k = 0; k < 4; k++) {
            quad[k].x = xs[k];
            quad[k].y = ys[k];
            quad[k].u = us[k];
            quad[k].v = vs[k];
        }
        g->DR_Graphics_DrawBitmapQuad(bitmap, quad);
    }

    // A glyph at the pen: kerning, its bitmap when it is at least a pixel wide, the advance.
    void DrawGlyph(uint32_t code_point, float line_y, float* pen, const dr_font_glyph_t** previous) {
        const dr_font_glyph_t* glyph = DRI_FindFontGlyph(font->glyphs, code_point);
        if (!glyph) {
            *previous = nullptr;
            return;
        }
        *pen += (float)DRI_GetFontKerning(font->glyphs, *previous, glyph);
        if (glyph->bitmap.width >= 1) {
            const float x = *pen + (float)glyph->x_offset, y = line_y + glyph->y_offset;
            if (transformed) DRI_EmitTransformedGlyph(font, glyph, matrix, origin_x, origin_y, x, y);
            else EmitUpright(glyph, x, y);
        }
        *pen += u.cs + (float)glyph->advance;
        *previous = glyph;
    }

    // An image tag: the bitmap centred on the 'a' glyph (half the line height in a font
    // without one), in the tag's colour and shader, which are restored afterwards.
    void DrawImage(const char* tag, size_t length, float line_y, float* pen) {
        dr_graphics_api_t* g = Graphics();
        int offset = 0;
        float angle = 0.0f, scale = 1.0f;
        dr_color_t color = g && g->DR_Graphics_GetColor ? g->DR_Graphics_GetColor() : dr_color_t{1, 1, 1, 1};
        const dr_color_t saved = color;
        dr_shader_t* shader = current;
        dr_bitmap_t* bitmap = DRI_ParseTextTag(tag, length, &offset, &angle, &scale, &color, &shader);
        if (!bitmap || !g) return;
        const float k = scale / u.f;
        const dr_font_glyph_t* a = DRI_FindFontGlyph(font->glyphs, 'a');
        float centre = a ? (a->y_offset + (float)a->bitmap.height) * 0.5f : u.h * 0.5f;
        if (!distance) centre += 3.0f / u.f;
        float x = *pen + k * (float)bitmap->width * 0.5f;
        float y = line_y + truncf(centre + (float)offset);
        float drawn_scale = k;
        if (transformed) {
            Map(x, y, &x, &y);
            angle += state->text_angle;
            drawn_scale = k * fminf(u.sx, u.sy);
        }
        MakeCurrent(shader ? shader : before);
        if (g->DR_Graphics_SetColorWithAlpha) g->DR_Graphics_SetColorWithAlpha(&color);
        if (g->DR_Graphics_DrawBitmapRS) g->DR_Graphics_DrawBitmapRS(bitmap, &x, &y, &angle, &drawn_scale);
        if (g->DR_Graphics_SetColorWithAlpha) g->DR_Graphics_SetColorWithAlpha(&saved);
        MakeCurrent(current);
        *pen += u.cs + k * (float)bitmap->width;
    }

    // A shader tag: the named shader from here on ("NULL" or none: the text's own shader).
    void SwitchShader(const char* tag, size_t length, float line_y, float pen) {
        dr_graphics_api_t* g = Graphics();
        char name[DRI_TEXT_TAG_BUFFER];
        size_t from = strlen("shader='"), to = from;
        while (to < length && tag[to] != '\'') to++;
        size_t count = to - from;
        if (count > sizeof(name) - 1) count = sizeof(name) - 1;
        memcpy(name, tag + from, count);
        name[count] = '\0';
        dr_shader_t* shader = nullptr;
        if (strcmp(name, "NULL") != 0 && g && g->DR_Graphics_GetShader) shader = g->DR_Graphics_GetShader(name);
        if (shader && g->DR_Graphics_ShaderHasDefinition && g->DR_Graphics_ShaderHasDefinition(shader, "DISTANCE_FIELD")) {
            float x, y;
            Map(pen, line_y, &x, &y);
            DRI_SetDistanceFieldConstant(font, shader, x, y);
        }
        current = shader ? shader : TextShader(font);
        MakeCurrent(current);
    }

    void SetTagColor(const char* tag, size_t length) {
        dr_graphics_api_t* g = Graphics();
        float rgb[3], alpha = 1.0f;
        const bool with_alpha = DRI_ParseColorTag(tag, length, rgb, &alpha);
        if (!g) return;
        if (g->DR_Graphics_SetColor) g->DR_Graphics_SetColor(&rgb[0], &rgb[1], &rgb[2]);
        if (with_alpha && g->DR_Graphics_SetAlpha) g->DR_Graphics_SetAlpha(&alpha);
    }

    // Spaces of a line outside tags, for justification.
    int32_t CountSpaces(int32_t start, int32_t end) const {
        int32_t spaces = 0;
        for (int32_t i = start; i < end; i++) {
            const uint32_t c = CodeAt(text, i);
            if (c == '|' && markup) {
                if (i + 1 < end && CodeAt(text, i + 1) == '|') {
                    i++;
                    continue;
                }
                const int32_t close = DRI_FindTextTagEnd(text, i, end);
                if (close < 0) break;
                i = close;
                continue;
            }
            spaces += c == ' ';
        }
        return spaces;
    }

    void DrawLine(int32_t start, int32_t end, float x0, float line_y, float extra) {
        float pen = x0;
        const dr_font_glyph_t* previous = nullptr;
        int32_t i = start;
        while (i < end) {
            const uint32_t c = CodeAt(text, i);
            if (c == '|' && markup) {
                if (i + 1 < end && CodeAt(text, i + 1) == '|') {
                    DrawGlyph('|', line_y, &pen, &previous);
                    i += 2;
                    continue;
                }
                const int32_t close = DRI_FindTextTagEnd(text, i, end);
                if (close < 0) break;
                DrawTag(i, close, line_y, &pen, &previous);
                i = close + 1;
                continue;
            }
            if (utf && c == ' ') {
                // UTF-32 spaces advance by the space advance without kerning, as measured.
                const dr_font_glyph_t* space = DRI_FindFontGlyph(font->glyphs, ' ');
                if (space && space->bitmap.width >= 1) {
                    const float x = pen + (float)space->x_offset, y = line_y + space->y_offset;
                    if (transformed) DRI_EmitTransformedGlyph(font, space, matrix, origin_x, origin_y, x, y);
                    else EmitUpright(space, x, y);
                }
                pen += space_advance + u.cs + extra;
                previous = nullptr;
                i++;
                continue;
            }
            DrawGlyph(c, line_y, &pen, &previous);
            if (c == ' ') pen += extra;
            i++;
        }
    }

    void DrawTag(int32_t open, int32_t close, float line_y, float* pen, const dr_font_glyph_t** previous);
};

template <>
void TextPainter<char>::DrawTag(int32_t open, int32_t close, float line_y, float* pen,
                                const dr_font_glyph_t** previous) {
    const char* tag = text + open + 1;
    const size_t length = (size_t)(close - open - 1);
    if (length > 0 && (tag[0] == 'i' || tag[0] == 'I')) {
        DrawImage(tag, length, line_y, pen);
        *previous = nullptr;
    } else if (StartsWith(tag, length, "shader='")) {
        SwitchShader(tag, length, line_y, *pen);
    } else if (!StartsWith(tag, length, "scale")) {
        SetTagColor(tag, length);
    }
}

template <>
void TextPainter<uint32_t>::DrawTag(int32_t open, int32_t close, float line_y, float* pen,
                                    const dr_font_glyph_t** previous) {
    char tag[kDrawnTagLimit + 1];
    const size_t length = DRI_NarrowTextTag(text, open + 1, close, tag, kDrawnTagLimit);
    if (length > 0 && tag[0] == 'i') {
        DrawImage(tag, length, line_y, pen);
        *previous = nullptr;
    } else if (StartsWith(tag, length, "shader='")) {
        SwitchShader(tag, length, line_y, *pen);
    } else if (StartsWith(tag, length, "scale")) {
        DRI_ReportDeprecatedScaleTag();
    } else {
        SetTagColor(tag, length);
    }
}

void BreakLines(const char* text, int32_t length, const TextPainter<char>& p, dr_text_lines_t* lines) {
    DRI_BreakLatin1Lines(p.font, text, length, p.u.wrap, p.u.cs, p.markup, lines);
}
void BreakLines(const uint32_t* text, int32_t length, const TextPainter<uint32_t>& p, dr_text_lines_t* lines) {
    DRI_BreakUtf32Lines(p.font, text, length, p.u.wrap, p.u.cs, p.markup, lines);
}

// Breaks the text, aligns or justifies its lines and draws them; the widest line in pixels.
template <typename C>
float DrawLines(TextPainter<C>& p, int32_t length, float x, float y) {
    const dr_thread_state_t* state = p.state;
    const dr_text_units_t& u = p.u;
    dr_text_lines_t lines_on_stack;
    dr_text_lines_t* lines = &lines_on_stack;
    BreakLines(p.text, length, p, lines);
    const int32_t n = lines->count;
    const float s = p.transformed ? state->line_spacing * state->text_scale_y / u.sy
                                  : state->line_spacing * state->text_scale_y;
    const bool justify = n > 1 && state->justified && state->text_wrap_width < (float)DRI_TEXT_NO_WRAP;
    const int flags = state->text_align_flags;
    if (!justify) {
        if (flags & DR_ALIGN_BOTTOM) y -= (float)n * u.h + (float)(n - 1) * s;
        else if (flags & DR_ALIGN_VCENTER) y -= 0.5f * (float)n * u.h + 0.5f * (float)(n - 1) * s;
    }
    float widest = 0.0f;
    float line_y = y;
    for (int32_t k = 0; k < n; k++) {
        const float width = lines->width[k];
        float x0 = x, extra = 0.0f;
        if (justify) {
            const int32_t spaces = k < n - 1 ? p.CountSpaces(lines->start[k], lines->end[k]) : 0;
            if (spaces > 0) extra = (state->text_wrap_width / u.sx - width) / (float)spaces;
        } else if (flags & DR_ALIGN_RIGHT) {
            x0 = x - width;
        } else if (flags & DR_ALIGN_HCENTER) {
            x0 = x - 0.5f * width;
        }
        p.DrawLine(lines->start[k], lines->end[k], x0, line_y, extra);
        if (width > widest) widest = width;
        line_y += u.h + s;
    }
    return u.sx * widest;
}

template <typename C>
float DrawWith(TextPainter<C>& p, int32_t length, float x, float y) {
    const dr_thread_state_t* state = p.state;
    const dr_text_units_t& u = p.u;
    if (!p.utf && !p.distance) y -= 2.0f * state->text_scale_y;
    const float a = state->text_angle;
    p.transformed = !(a == 0.0f && fabsf(u.sx - 1.0f) <= 1e-4f && fabsf(u.sy - 1.0f) <= 1e-4f);
    p.matrix[0] = u.sx * cosf(a);
    p.matrix[1] = -u.sy * sinf(a);
    p.matrix[2] = u.sx * sinf(a);
    p.matrix[3] = u.sy * cosf(a);
    p.origin_x = x;
    p.origin_y = y;
    return DrawLines(p, length, x, y);
}

float DrawText(dr_font_t* font, const float* x, const float* y, const char* format, ...) {
    if (!font || !format || !x || !y || font->size == 0) return 0.0f;
    DRI_FormattedText text;
    va_list args;
    va_start(args, format);
    text.Format(format, args);
    va_end(args);
    return DRI_DrawText(font, text.text(), text.length(), *x, *y);
}

}  // namespace

float DRI_DrawText(dr_font_t* font, const char* text, int32_t length, float x, float y) {
    if (!font || !text || font->size == 0) return 0.0f;
    HighLevelRenderer* r = Renderer();
    const dr_thread_state_t* state = DRI_GetTextState();
    const bool distance = (font->flags & DRI_FONT_DISTANCE_FIELD) != 0;
    dr_shader_t* before = r ? r->shader : nullptr;
    dr_shader_t* shader = TextShader(font);
    if (distance && shader) DRI_SetDistanceFieldConstant(font, shader, x, y);
    MakeCurrent(shader);
    const dr_text_units_t units = DRI_GetTextUnits(font, state);
    const bool markup = !state->markup_disabled;
    float widest = 0.0f;
    if (font->utf8) {
        int32_t count = 0;
        uint32_t* decoded = DRI_DecodeUtf8Text(text, length, &count);
        if (decoded) {
            const dr_font_glyph_t* space = DRI_FindFontGlyph(font->glyphs, ' ');
            TextPainter<uint32_t> p{font, decoded, true, markup, distance, false, units, state, {}, 0, 0,
                                    space ? (float)space->advance : 4.0f, before, shader};
            widest = DrawWith(p, count, x, y);
            DR_Free(decoded);
        }
    } else {
        TextPainter<char> p{font, text, false, markup, distance, false, units, state, {}, 0, 0, 0.0f, before, shader};
        widest = DrawWith(p, length, x, y);
    }
    MakeCurrent(before);
    return widest;
}

void DRI_EmitTransformedGlyph(dr_font_t* font, const dr_font_glyph_t* glyph, const float matrix[4], float origin_x,
                              float origin_y, float x, float y) {
    if (!font || !glyph) return;
    const float w = (float)glyph->bitmap.width, h = (float)glyph->bitmap.height;
    const float px[4] = {x, x + w, x, x + w}, py[4] = {y, y, y + h, y + h};
    float xs[4], ys[4];
    for (int k = 0; k < 4; k++) {
        const float dx = px[k] - origin_x, dy = py[k] - origin_y;
        xs[k] = origin_x + matrix[0] * dx + matrix[1] * dy;
        ys[k] = origin_y + matrix[2] * dx + matrix[3] * dy;
    }
    TextPainter<char>::EmitGlyphQuad(font, glyph, xs, ys);
}

void DRI_ProjectToRenderTarget(int width, int height, float x, float y, float z, float* out_x, float* out_y) {
    *out_x = x;
    *out_y = y;
    HighLevelRenderer* r = Renderer();
    if (!r) return;
    dr_matrix4_t identity = {};
    identity.m[0] = identity.m[5] = identity.m[10] = identity.m[15] = 1.0f;
    const dr_matrix4_t& world = r->world_top >= 0 ? r->world_stack[r->world_top] : identity;
    const dr_matrix4_t& view = r->view_top >= 0 ? r->view_stack[r->view_top] : identity;
    const dr_matrix4_t projection = r->GetProjection();
    // Projection x view, then x world: a few multiplications once per drawn text.
    float view_projection[16], full[16];
    MultiplyMatrices4x4(view_projection, projection.m, view.m);
    MultiplyMatrices4x4(full, view_projection, world.m);
    const float* m = full;
    const float px = m[0] * x + m[1] * y + m[2] * z + m[3];
    const float py = m[4] * x + m[5] * y + m[6] * z + m[7];
    const float pw = m[12] * x + m[13] * y + m[14] * z + m[15];
    if (pw == 0.0f) return;
    *out_x = (px / pw + 1.0f) * 0.5f * (float)width;
    *out_y = (1.0f - py / pw) * 0.5f * (float)height;
}

void DRI_SetDistanceFieldConstant(dr_font_t* font, dr_shader_t* shader, float x, float y) {
    dr_graphics_api_t* g = Graphics();
    if (!font || !shader || !g || !g->DR_Graphics_GetShaderPixelConstant || !g->DR_Graphics_SetShaderPixelConstant)
        return;
    int width = 0, height = 0;
    if (g->DR_Graphics_GetRenderTargetSize) g->DR_Graphics_GetRenderTargetSize(&width, &height);
    const float z = g->DR_Graphics_GetDepthDefault ? g->DR_Graphics_GetDepthDefault() : 0.5f;
    float x0, y0, x1, y1;
    DRI_ProjectToRenderTarget(width, height, x, y, z, &x0, &y0);
    DRI_ProjectToRenderTarget(width, height, x + 1.0f, y + 1.0f, z, &x1, &y1);
    const dr_thread_state_t* state = DRI_GetTextState();
    const float d = hypotf(x1 - x0, y1 - y0) * fmaxf(state->text_scale_x, state->text_scale_y);
    const float value = font->distance_field_smoothing / (font->distance_field_spread * font->scale * 0.714f * d);
    // A text of no size on screen has no smoothing to speak of; the constant stays as it is.
    if (!isfinite(value)) return;
    const float* current = g->DR_Graphics_GetShaderPixelConstant(shader, 0);
    if (!current || current[0] == value) return;
    // The other components of the constant stay as they are.
    float vector[16] = {};
    const ShaderTool::ShaderConstantTable& constants = shader->pixel_constants;
    if (constants.count < 1 || constants.entries[0].size > (int)sizeof(vector)) return;
    if (constants.entries[0].size > 0) memcpy(vector, current, (size_t)constants.entries[0].size);
    vector[0] = value;
    g->DR_Graphics_SetShaderPixelConstant(shader, 0, 1, vector);
}

void DRI_FillTextDrawingSlot(dr_graphics_api_t* t) { t->DR_Graphics_DrawText = DrawText; }
