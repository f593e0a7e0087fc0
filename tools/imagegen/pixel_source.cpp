// Pixel sources and their PNG form.
#include "tools/imagegen/pixel_source.h"

#include "tools/common/png_encode.h"


#include <cstring>
#include <sstream>

namespace ImageGen {

namespace {

bool Fail(std::string* error, int line, const std::string& reason) {
    if (error) *error = "line " + std::to_string(line) + ": " + reason;
    return false;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text without trailing spaces, tabs and carriage returns.
std::string TrimEnd(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

bool ParsePixelSource(const std::string& text, Image* image, std::string* error) {
    bool known[256] = {};
    uint8_t palette[256][4] = {};
    bool in_rows = false;
    Image result;
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw)) {
        number++;
        const std::string line = TrimEnd(raw);
        if (in_rows) {
            if (line.empty()) continue;
            if (result.width == 0) {
                if (line.size() > kMaximumSide) return Fail(error, number, "row longer than 4096 pixels");
                result.width = static_cast<int>(line.size());
            }
            if (static_cast<int>(line.size()) != result.width) return Fail(error, number, "row length differs from the first row");
            if (result.height >= kMaximumSide) return Fail(error, number, "more than 4096 rows");
            for (unsigned char key : line) {
                if (!known[key]) return Fail(error, number, std::string("key '") + static_cast<char>(key) + "' has no color");
                result.rgba.insert(result.rgba.end(), palette[key], palette[key] + 4);
            }
            result.height++;
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        if (line == "rows") {
            in_rows = true;
            continue;
        }
        // "color K RRGGBBAA", optionally followed by a comment.
        std::istringstream words(line);
        std::string word, key_text, color, rest;
        words >> word >> key_text >> color;
        if (word != "color" || color.empty()) return Fail(error, number, "expected 'color KEY RRGGBBAA' or 'rows'");
        if (words >> rest && rest[0] != '#') return Fail(error, number, "text after the color");
        const unsigned char key = static_cast<unsigned char>(key_text[0]);
        if (key_text.size() != 1 || key <= ' ' || key >= 127 || key == '#')
            return Fail(error, number, "a key is one printable character other than '#'");
        if (color.size() != 8) return Fail(error, number, "a color is eight hex digits");
        for (int i = 0; i < 4; i++) {
            const int high = HexDigit(color[2 * i]), low = HexDigit(color[2 * i + 1]);
            if (high < 0 || low < 0) return Fail(error, number, "a color is eight hex digits");
            palette[key][i] = static_cast<uint8_t>(high * 16 + low);
        }
        if (known[key]) return Fail(error, number, std::string("key '") + static_cast<char>(key) + "' has two colors");
        known[key] = true;
    }
    if (!in_rows) return Fail(error, number, "no 'rows' line");
    if (result.height == 0) return Fail(error, number, "no rows");
    *image = std::move(result);
    return true;
}

std::string EncodePng(const Image& image) {
    if (image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) return std::string();
    return tool_png::EncodeRgba(image.width, image.height, image.rgba.data(), tool_png::Deflate::kStored);
}

}  // namespace ImageGen
