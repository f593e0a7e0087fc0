// Font generation from source: reads the source database's settings, picks and loads the
// glyph strip for the wanted scale, cuts the glyphs, and works out kerning and metrics.
#include "engine/graphics/fonts/font_generator.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/root_services.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/services/bitmap_loader.h"
#include "engine/graphics/services/bitmap_pixels.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "engine/graphics/services/bitmap_resize.h"

namespace {

enum { kMaxSafezone = 1 << 16 };

const char kNoDatabase[] = "Font database not found or doesn't contain any arrays.";
const char kBadSettings[] = "Array 'settings' is missing or has bad parameters.";
const char kBadVersion[] = "Font database is of invalid version.";
const char kBadGlyphs[] = "Array 'glyphs' is missing or has bad parameters.";

bool Refuse(const char* source, const char* reason) {
    SERVICE_POPUP(1, "Failed to generate font from source '%s': %s", source, reason);
    return false;
}

// The settings of a source, with their defaults.
struct SourceSettings {
    int version = 1;
    bool kern_pairing = true;
    int spacing = 0;
    float kern_threshold = 0.75f;
    int y_safezone = 2;
    double line_padding = 0.0;
    float height_multiplier = 1.0f;
    int y_offset = 0;
    double output_scale = 1.0;  // P: the generation scale times the "OUTPUT" scale
};

const char* Setting(const DMArray* settings, const char* id, const char* key) {
    return settings->GetNodeValue(id, key);
}

int SettingInt(const DMArray* settings, const char* id, const char* key, int fallback) {
    const char* value = Setting(settings, id, key);
    return value ? atoi(value) : fallback;
}

double SettingNumber(const DMArray* settings, const char* id, const char* key, double fallback) {
    const char* value = Setting(settings, id, key);
    return value ? atof(value) : fallback;
}

// A scale written as a number or a fraction, any 'x' or 'X' ignored; 0 for a zero denominator.
double ParseScaleText(const char* text) {
    std::string cleaned;
    for (const char* c = text; *c; c++)
        if (*c != 'x' && *c != 'X') cleaned += *c;
    const size_t slash = cleaned.find('/');
    if (slash == std::string::npos) return strtod(cleaned.c_str(), nullptr);
    const double numerator = strtod(cleaned.substr(0, slash).c_str(), nullptr);
    const double denominator = strtod(cleaned.c_str() + slash + 1, nullptr);
    return denominator != 0.0 ? numerator / denominator : 0.0;
}

std::string DirectoryOf(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? std::string(path, (size_t)(slash - path)) : std::string();
}

void ReadSettings(const DMArray* settings, const dr_font_t* font, double scale, SourceSettings* out) {
    out->version = SettingInt(settings, "VERSION", "value", 1);
    const char* tags = Setting(settings, "TAGS", "value");
    out->kern_pairing = !(tags && DRI_HasFontTag(tags, "DISABLE_KERN_PAIRING"));
    out->spacing = SettingInt(settings, "SPACING", "value", 0);
    out->kern_threshold = (float)SettingNumber(settings, "AUTO_KERN_THRESHOLD", "value", 0.75);
    out->line_padding = SettingNumber(settings, "LINE_PADDING_OFFSET", "value", 0.0);
    out->height_multiplier = (float)SettingNumber(settings, "FONT_HEIGHT_MULTIPLIER", "value", 1.0);

    out->output_scale = scale;
    if (const char* output = Setting(settings, "OUTPUT", "scale")) {
        double p = ParseScaleText(output) * scale;
        if (!(p >= 0.001 && p <= 10.0)) {
            SERVICE_POPUP(1, "DRI_GenerateFontFromSource: scale factor %g for font %s is invalid. Use values > 0 and < 10.",
                       p, font->name);
            p = 1.0;
        }
        out->output_scale = p;
        const int written = out->spacing;
        out->spacing = DRI_TruncateToInt(p * written + 0.4);
        if (out->spacing == 0 && written >= 1) out->spacing = 1;
    }
    out->y_safezone = DRI_TruncateToInt(SettingInt(settings, "Y_SAFEZONE", "value", 2) * scale);
    if (out->y_safezone < 1) out->y_safezone = 1;
    // A window taller than any glyph compares the same; the cap keeps row arithmetic in range.
    if (out->y_safezone > kMaxSafezone) out->y_safezone = kMaxSafezone;
    out->y_offset = DRI_TruncateToInt(SettingInt(settings, "Y_OFFSET", "value", 0) * scale);
}

// The TrueType path: recognised, its settings checked, and refused (no rasteriser in the
// engine; fonts are rasterised offline by tools/fontgen into glyph strips).
bool RefuseTrueType(dr_font_t* font, const DMArray* settings, const DMNode* input, const char* source,
                    const SourceSettings& values) {
    const std::string directory = DirectoryOf(source);
    const char* ttf = input->GetValue("ttf");
    SERVICE_DEBUG("Using TTF source font '%s'.", ttf);
    DRI_FindFontSourceFile(ttf, directory.c_str());
    if (const char* strings = input->GetValue("strings")) {
        SERVICE_DEBUG("Using input strings from '%s'.", strings);
        if (strncmp(strings, "../", 3) == 0) {
            const std::string path = directory.empty() ? std::string(strings) : directory + "/" + strings;
            if (!DR_FileSystem_FileExists(path.c_str())) SERVICE_POPUP(1, "Unable to locate file '%s' in file system.", path.c_str());
        } else {
            std::string path = strings;
            if (!DR_FileSystem_FileExists(path.c_str()) && !directory.empty()) path = directory + "/" + strings;
            if (!DR_FileSystem_FileExists(path.c_str()))
                SERVICE_POPUP(2, "Unable to find font language strings xml source file %s", strings);
        }
        SERVICE_POPUP(1, "DRI_CreateFontGlyphsArrayFromStrings not available.");
    }
    if (const DMNode* field = settings->FindNode("DISTANCE_FIELD")) {
        if (values.version < 2) return Refuse(source, "Distance field support requires font database version 2 or later.");
        const char* size_px = field->GetValue("size_px");
        if (!size_px || atoi(size_px) < 1) return Refuse(source, "Distance field size_px must be greater than 0.");
        const char* spread = field->GetValue("spread");
        if (!spread || atoi(spread) == 0) return Refuse(source, "Distance field spread is invalid.");
        const char* smoothing = field->GetValue("smoothing");
        const double smoothing_value = smoothing ? atof(smoothing) : 0.25;
        if (smoothing_value < 0) return Refuse(source, "Distance field smoothing is invalid.");
        font->distance_field_spread = (float)atoi(spread);
        font->distance_field_smoothing = (float)smoothing_value;
        if (font->distance_field_spread > 0) font->flags |= DRI_FONT_DISTANCE_FIELD;
    }
    SERVICE_POPUP(1, "DRI_CreateFontGlyphBitmapsFromTTF not available.");
    return false;
}

// A copy of an image given by the caller, so the extraction's bleeding leaves it untouched.
bool CopyStrip(const dr_bitmap_t* from, dr_bitmap_t* to) {
    if (!from->pixels || from->pixel_width < 1 || from->pixel_height < 1) return false;
    const size_t bytes = (size_t)from->pixel_width * from->pixel_height * 4;
    to->pixels = static_cast<uint32_t*>(malloc(bytes));
    if (!to->pixels) return false;
    memcpy(to->pixels, from->pixels, bytes);
    to->width = to->pixel_width = from->pixel_width;
    to->height = to->pixel_height = from->pixel_height;
    to->flags = DRI_BITMAP_ALPHA;
    return true;
}

// Reads the chosen input's image into a temporary record (named, so DRI_FreeBitmap frees it).
bool LoadStrip(const char* input_id, const char* path, dr_bitmap_t* strip) {
    strip->name = strdup(path);
    strip->state = DRI_BITMAP_NOT_LOADED;
    strip->type = 1;
    strip->format = 7;
    strip->depth = 1;
    strip->levels = 1;
    strip->pack_mode = DRI_NO_PADDING;
    BitmapLoader loader(strip);
    if (!strip->name || !loader.Load(DRI_LOAD_KEEP_PIXELS) || !strip->pixels) {
        SERVICE_POPUP(1, "Unable to open image file '%s'. Make sure the file '%s' exist.", input_id, path);
        return false;
    }
    return true;
}

void ReleaseStrip(dr_bitmap_t* strip) {
    if (strip->name) {
        DRI_FreeBitmap(strip);
    } else {
        free(strip->pixels);
        strip->pixels = nullptr;
    }
}

// Vertical placement, size, baseline and line height, after the glyphs are cut.
void SetMetrics(dr_font_t* font, const SourceSettings& values, double smallest_offset) {
    const bool distance_field = (font->flags & DRI_FONT_DISTANCE_FIELD) != 0;
    const double font_scale = font->scale > 0 ? font->scale : 1.0;
    const double y = values.y_offset;
    const double shift = distance_field ? smallest_offset : (smallest_offset < 2 ? 0.0 : smallest_offset - 2);
    int size = 0, tallest = 0;
    for (auto& entry : font->glyphs->map) {
        dr_font_glyph_t* glyph = entry.second;
        glyph->y_offset = (float)(glyph->y_offset + y / font_scale);
        if (glyph->bitmap.height < 1) continue;
        glyph->y_offset = (float)(glyph->y_offset - shift);
        const int bottom = DRI_TruncateToInt((double)glyph->bitmap.height + std::ceil(glyph->y_offset));
        if (bottom > size) size = bottom;
        if (glyph->bitmap.height > tallest) tallest = glyph->bitmap.height;
    }
    if (values.version == 1) {
        size = tallest;
    } else {
        size = DRI_TruncateToInt((double)size - DRI_TruncateToInt(y / font_scale));
        if (!distance_field) size -= 2;
    }
    size = DRI_TruncateToInt((double)values.height_multiplier * size);
    if (distance_field && size < INT_MAX) size++;
    font->size = size;
}

void SetBaselineAndLineHeight(dr_font_t* font, const SourceSettings& values, double smallest_offset) {
    const bool distance_field = (font->flags & DRI_FONT_DISTANCE_FIELD) != 0;
    const double shift = distance_field ? smallest_offset : (smallest_offset < 2 ? 0.0 : smallest_offset - 2);
    const double f = font->scale > 0 ? font->scale : 1.0;
    double b;
    if (font->baseline != 0) b = font->baseline - std::round(shift) + (distance_field ? 2 : 3);
    else b = std::round(0.9 * font->size);
    const int size = font->size;
    font->baseline = DRI_TruncateToInt(f * b);
    font->line_height = DRI_TruncateToInt(f * (size + values.line_padding));
    font->size = DRI_TruncateToInt(f * size);
}

}  // namespace

bool DRI_HasFontTag(const char* words, const char* word) {
    if (!words || !word || !*word) return false;
    const size_t length = strlen(word);
    for (const char* at = strstr(words, word); at; at = strstr(at + 1, word)) {
        const bool starts = at == words || strchr(" ,;", at[-1]);
        const char after = at[length];
        const bool ends = after == '\0' || after == ' ' || after == ',' || after == ';';
        if (starts && ends) return true;
    }
    return false;
}

double DRI_ParseInputScale(const char* input_id) {
    if (!input_id || strncmp(input_id, "INPUT@", 6) != 0) return 1.0;
    return ParseScaleText(input_id + 6);
}

const char* DRI_SelectBitmapInput(const DMArray* settings, double wanted_scale) {
    if (!settings) return nullptr;
    const char* candidate = nullptr;
    double candidate_scale = 0.0;
    for (int i = 0; i < settings->GetNodeCount(); i++) {
        const char* id = settings->GetNodeAt(i)->GetId();
        if (!id || strncmp(id, "INPUT", 5) != 0) continue;
        const double scale = DRI_ParseInputScale(id);
        if (std::fabs(scale - wanted_scale) < 0.01) return id;
        if (!candidate || (candidate_scale < wanted_scale && scale > candidate_scale)) {
            candidate = id;
            candidate_scale = scale;
        }
    }
    if (candidate) SERVICE_DEBUG("Selecting bitmap input '%s' for scale %.2fx (closest match).", candidate, wanted_scale);
    return candidate;
}

std::string DRI_FindFontSourceFile(const char* path, const char* directory) {
    if (!path) return std::string();
    if (DR_FileSystem_FileExists(path)) return path;
    if (directory && *directory) {
        std::string joined = directory;
        if (joined.back() != '/') joined += '/';
        joined += path;
        if (DR_FileSystem_FileExists(joined.c_str())) return joined;
    }
    const std::string built = std::string("../build/") + path;
    if (DR_FileSystem_FileExists(built.c_str())) return built;
    SERVICE_POPUP(1, "Unable to find font source file %s.", path);
    return path;
}

bool DRI_GenerateFontFromDatabase(dr_font_t* font, DMDatabase* database, const char* source, double scale,
                                  const dr_bitmap_t* given_strip) {
    if (!font || !font->name || !source) return false;
    if (!database || database->GetArrayCount() == 0) return Refuse(source, kNoDatabase);
    const DMArray* settings = database->FindArray("settings");
    if (!settings) return Refuse(source, kBadSettings);
    SourceSettings values;
    values.version = SettingInt(settings, "VERSION", "value", 1);
    if (values.version <= 0) return Refuse(source, kBadVersion);
    ReadSettings(settings, font, scale, &values);

    const DMNode* input = settings->FindNode("INPUT");
    if (input && input->GetValue("ttf")) return RefuseTrueType(font, settings, input, source, values);
    if (!input || !input->GetValue("bitmap")) return Refuse(source, kBadSettings);

    const char* input_id = DRI_SelectBitmapInput(settings, values.output_scale);
    const double input_scale = DRI_ParseInputScale(input_id);
    if (!(input_scale > 0)) return Refuse(source, kBadSettings);
    double adjusted = values.output_scale / input_scale;
    if (std::fabs(adjusted - 1.0) < 0.01) adjusted = 1.0;
    SERVICE_DEBUG("Adjusted scale with %s is %g.", input_id, adjusted);

    dr_bitmap_t strip = {};
    if (given_strip) {
        if (!CopyStrip(given_strip, &strip)) return Refuse(source, kBadSettings);
    } else {
        const char* bitmap_path = settings->GetNodeValue(input_id, "bitmap");
        if (!bitmap_path) return Refuse(source, kBadSettings);
        const std::string path = DRI_FindFontSourceFile(bitmap_path, DirectoryOf(source).c_str());
        if (!LoadStrip(input_id, path.c_str(), &strip)) {
            ReleaseStrip(&strip);
            return Refuse(source, kBadSettings);
        }
    }
    if (std::fabs(adjusted - 1.0) >= 1e-6) {
        const int width = DRI_TruncateToInt(adjusted * strip.pixel_width);
        const int height = DRI_TruncateToInt(adjusted * strip.pixel_height);
        if (!DR_Bitmaps_Resize(&strip, &strip, width, height)) {
            ReleaseStrip(&strip);
            return Refuse(source, kBadGlyphs);
        }
    }

    // The glyphs go into a new table; the font keeps its old one until they are all cut.
    dr_font_glyph_table_t* table = DRI_CreateFontGlyphTable();
    bool ok = table != nullptr;
    for (uint32_t code_point = 0; ok && code_point < 256; code_point++)
        ok = DRI_GetOrCreateFontGlyph(table, code_point) != nullptr;
    dr_font_glyph_table_t* previous = font->glyphs;
    font->glyphs = table;
    ok = ok && DRI_ExtractGlyphsFromStrip(font, &strip, database->FindArray("glyphs"), values.spacing, scale);
    ReleaseStrip(&strip);
    if (!ok) {
        font->glyphs = previous;
        DRI_FreeFontGlyphTable(table);
        return Refuse(source, kBadGlyphs);
    }
    DRI_FreeFontGlyphTable(previous);

    const DMArray* glyphs = database->FindArray("glyphs");
    const double smallest_offset =
        DRI_BuildFontKerning(font, glyphs, values.kern_pairing, values.y_safezone, values.kern_threshold);
    SetMetrics(font, values, smallest_offset);
    if (const DMArray* effects = database->FindArray("effects"))
        for (int i = 0; i < effects->GetNodeCount(); i++) DRI_ApplyGlyphGradient(font, effects->GetNodeAt(i));
    SetBaselineAndLineHeight(font, values, smallest_offset);
    return true;
}

bool DRI_GenerateFontFromSource(dr_font_t* font, double scale) {
    if (!font || !font->name) return false;
    const std::string source = std::string(font->name) + ".xml";
    // A longer name cannot be a source file; it is refused rather than cut to another name.
    if (source.size() > DRI_FONT_SOURCE_NAME_MAX) return Refuse(source.c_str(), kNoDatabase);
    SERVICE_DEBUG("Attempting to generate font from source '%s'", source.c_str());
    DataManager& manager = DataManager::GetEngineInstance();
    DMDatabase* database = manager.GetDatabase(source.c_str());
    const bool ok = DRI_GenerateFontFromDatabase(font, database, source.c_str(), scale, nullptr);
    if (database) manager.UnloadDatabase(database);
    return ok;
}
