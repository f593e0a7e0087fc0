// Strip layout and source description of a rasterised font.
#include "tools/fontgen/font_source.h"

#include <algorithm>
#include <cstdio>

namespace FontGen {

namespace {

bool ColumnInked(const RasterGlyph& glyph, int x) {
    for (int y = 0; y < glyph.height; y++)
        if (glyph.coverage[(size_t)y * glyph.width + x]) return true;
    return false;
}

// The first and last inked column and the number of runs of inked columns.
void MeasureInk(const RasterGlyph& glyph, int* first, int* last, int* runs) {
    *first = -1;
    *last = -1;
    *runs = 0;
    bool in_run = false;
    for (int x = 0; x < glyph.width; x++) {
        const bool inked = ColumnInked(glyph, x);
        if (inked) {
            if (*first < 0) *first = x;
            *last = x;
            if (!in_run) ++*runs;
        }
        in_run = inked;
    }
}

std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"') out += "&quot;";
        else if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else out += c;
    }
    return out;
}

}  // namespace

FontSource BuildFontSource(const RasterFont& font, const SourceOptions& options) {
    FontSource source;
    // One baseline for every glyph: the highest top above it, the lowest bottom below it.
    int above = 0, below = 0;
    for (const RasterGlyph& glyph : font.glyphs) {
        if (glyph.width < 1 || glyph.height < 1) continue;
        above = std::max(above, glyph.top);
        below = std::max(below, glyph.height - glyph.top);
    }
    source.height = std::max(1, above + below);
    // The engine takes the strip's inked height less 2 as the size; the padding brings the
    // line height to the face's own.
    source.line_padding = font.line_height > 0 ? font.line_height - (source.height - 2) : 0;

    struct Placed {
        const RasterGlyph* glyph;
        int first;
        int x;
    };
    std::vector<Placed> placed;
    int x = kGlyphGap;
    for (const RasterGlyph& glyph : font.glyphs) {
        SourceGlyph entry;
        entry.code_point = glyph.code_point;
        int first, last;
        MeasureInk(glyph, &first, &last, &entry.span);
        entry.ink_width = entry.span > 0 ? last - first + 1 : 0;
        entry.spacing = glyph.advance - entry.ink_width;
        source.spacing = std::min(source.spacing, entry.spacing);
        if (entry.span > 0) {
            placed.push_back({&glyph, first, x});
            x += entry.ink_width + kGlyphGap;
        }
        source.glyphs.push_back(entry);
    }
    // The engine rounds a glyph's own spacing, but adds SPACING as it stands: a glyph whose
    // ink is wider than its advance (fixed-pitch 'W') is pulled back through SPACING.
    for (SourceGlyph& entry : source.glyphs) entry.spacing -= source.spacing;
    source.width = std::max(1, x);
    source.rgba.assign((size_t)source.width * source.height * 4, 0);
    for (const Placed& p : placed) {
        const RasterGlyph& glyph = *p.glyph;
        const int row0 = above - glyph.top;
        for (int y = 0; y < glyph.height; y++) {
            for (int gx = p.first; gx < glyph.width; gx++) {
                const uint8_t coverage = glyph.coverage[(size_t)y * glyph.width + gx];
                if (!coverage) continue;
                const int sx = p.x + gx - p.first, sy = row0 + y;
                if (sx < 0 || sx >= source.width || sy < 0 || sy >= source.height) continue;
                uint8_t* pixel = &source.rgba[((size_t)sy * source.width + sx) * 4];
                pixel[0] = pixel[1] = pixel[2] = 255;
                pixel[3] = coverage;
            }
        }
    }

    std::string& xml = source.xml;
    xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n";
    if (!options.comment.empty()) xml += "\t<!-- " + options.comment + " -->\n";
    xml += "\t<array id=\"settings\">\n";
    xml += "\t\t<node id=\"VERSION\" value=\"2\" />\n";
    xml += "\t\t<node id=\"INPUT\" bitmap=\"" + Escape(options.strip_name) + "\" />\n";
    xml += "\t\t<node id=\"SPACING\" value=\"" + std::to_string(source.spacing) + "\" />\n";
    xml += "\t\t<node id=\"TAGS\" value=\"DISABLE_KERN_PAIRING\" />\n";
    if (source.line_padding != 0)
        xml += "\t\t<node id=\"LINE_PADDING_OFFSET\" value=\"" + std::to_string(source.line_padding) + "\" />\n";
    xml += "\t</array>\n\t<array id=\"glyphs\">\n";
    for (const SourceGlyph& glyph : source.glyphs) {
        char line[128];
        snprintf(line, sizeof line, "\t\t<node id=\"%03u\" spacing=\"%d\" span=\"%d\" />\n", glyph.code_point,
                 glyph.spacing, glyph.span);
        xml += line;
    }
    xml += "\t</array>\n</root>\n";
    return source;
}

std::string BuildEmbeddedSource(const FontSource& source, const std::string& png, const std::string& comment) {
    std::string out = "// " + comment + "\n// Written by tools/fontgen (target res_builtin_font); do not edit.\n";
    out += "static const unsigned char kBuiltinFontStrip[] = {";
    for (size_t i = 0; i < png.size(); i++) {
        char byte[16];
        snprintf(byte, sizeof byte, "%s%u,", i % 20 == 0 ? "\n    " : "", (unsigned)(uint8_t)png[i]);
        out += byte;
    }
    out += "\n};\n\nstatic const char kBuiltinFontSource[] =";
    size_t start = 0;
    while (start < source.xml.size()) {
        size_t end = source.xml.find('\n', start);
        if (end == std::string::npos) end = source.xml.size() - 1;
        out += "\n    \"";
        for (size_t i = start; i <= end; i++) {
            const char c = source.xml[i];
            if (c == '"' || c == '\\') out += '\\', out += c;
            else if (c == '\n') out += "\\n";
            else if (c == '\t') out += "\\t";
            else out += c;
        }
        out += "\"";
        start = end + 1;
    }
    out += ";\n";
    return out;
}

}  // namespace FontGen
