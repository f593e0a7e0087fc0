// Key and button pictures, drawn pixel by pixel without smoothing.
#include "tools/imagegen/key_caps.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ImageGen {

namespace {

struct Color {
    uint8_t r, g, b, a;
};

// Outline, lower lip, face and label of a cap.
struct CapColors {
    Color edge, lip, face, ink;
};

const Color kEdge = {0x20, 0x20, 0x24, 0xff};
const Color kAccent = {0xff, 0xa0, 0x30, 0xff};
const Color kPadBody = {0x4a, 0x4a, 0x52, 0xff};
const Color kPadKnob = {0x70, 0x70, 0x7a, 0xff};
const Color kLight = {0xf0, 0xf0, 0xf0, 0xff};
const CapColors kKeyColors = {kEdge, {0x90, 0x90, 0x98, 0xff}, {0xe8, 0xe8, 0xec, 0xff}, kEdge};
const CapColors kPadColors = {kEdge, {0x2c, 0x2c, 0x32, 0xff}, kPadBody, kLight};

// A 5 x 7 font: one byte a row, top first, bit 4 the leftmost pixel.
const char kGlyphKeys[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\x18\x19\x1a\x1b";
const uint8_t kGlyphs[][7] = {
    {0x0e, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11}, {0x1e, 0x11, 0x11, 0x1e, 0x11, 0x11, 0x1e},  // A B
    {0x0e, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0e}, {0x1e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1e},  // C D
    {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x1f}, {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x10},  // E F
    {0x0e, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0f}, {0x11, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11},  // G H
    {0x0e, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0e}, {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0c},  // I J
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1f},  // K L
    {0x11, 0x1b, 0x15, 0x15, 0x11, 0x11, 0x11}, {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},  // M N
    {0x0e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}, {0x1e, 0x11, 0x11, 0x1e, 0x10, 0x10, 0x10},  // O P
    {0x0e, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0d}, {0x1e, 0x11, 0x11, 0x1e, 0x14, 0x12, 0x11},  // Q R
    {0x0f, 0x10, 0x10, 0x0e, 0x01, 0x01, 0x1e}, {0x1f, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},  // S T
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}, {0x11, 0x11, 0x11, 0x11, 0x11, 0x0a, 0x04},  // U V
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0a}, {0x11, 0x11, 0x0a, 0x04, 0x0a, 0x11, 0x11},  // W X
    {0x11, 0x11, 0x11, 0x0a, 0x04, 0x04, 0x04}, {0x1f, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1f},  // Y Z
    {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}, {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e},  // 0 1
    {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}, {0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e},  // 2 3
    {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}, {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e},  // 4 5
    {0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e}, {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 6 7
    {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}, {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c},  // 8 9
    {0x04, 0x0e, 0x15, 0x04, 0x04, 0x04, 0x04}, {0x04, 0x04, 0x04, 0x04, 0x15, 0x0e, 0x04},  // up down
    {0x00, 0x04, 0x02, 0x1f, 0x02, 0x04, 0x00}, {0x00, 0x04, 0x08, 0x1f, 0x08, 0x04, 0x00},  // right left
};
enum { kGlyphWidth = 5, kGlyphHeight = 7 };

const uint8_t* Glyph(char c) {
    const char* at = c ? strchr(kGlyphKeys, c) : nullptr;
    return at ? kGlyphs[at - kGlyphKeys] : nullptr;
}

Image Blank(int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    return image;
}

void Put(Image* image, int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= image->width || y >= image->height) return;
    uint8_t* p = &image->rgba[(static_cast<size_t>(y) * image->width + x) * 4];
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
}

// True when the centre of pixel (px, py) lies in the rectangle with corners rounded by radius.
bool InRoundRect(int px, int py, int x, int y, int w, int h, int radius) {
    if (px < x || py < y || px >= x + w || py >= y + h) return false;
    const float cx = px + 0.5f, cy = py + 0.5f;
    const float dx = cx - std::min(std::max(cx, static_cast<float>(x + radius)), static_cast<float>(x + w - radius));
    const float dy = cy - std::min(std::max(cy, static_cast<float>(y + radius)), static_cast<float>(y + h - radius));
    return dx * dx + dy * dy <= static_cast<float>(radius * radius);
}

void FillRoundRect(Image* image, int x, int y, int w, int h, int radius, Color c) {
    for (int py = y; py < y + h; py++) {
        for (int px = x; px < x + w; px++) {
            if (InRoundRect(px, py, x, y, w, h, radius)) Put(image, px, py, c);
        }
    }
}

int TextWidth(const std::string& label, int scale) {
    return label.empty() ? 0 : (static_cast<int>(label.size()) * (kGlyphWidth + 1) - 1) * scale;
}

// The label centred in the box, each font pixel drawn as scale x scale pixels.
void DrawText(Image* image, const std::string& label, int x, int y, int w, int h, int scale, Color c) {
    int left = x + (w - TextWidth(label, scale)) / 2;
    const int top = y + (h - kGlyphHeight * scale) / 2;
    for (char ch : label) {
        const uint8_t* rows = Glyph(ch);
        for (int row = 0; rows && row < kGlyphHeight * scale; row++) {
            for (int col = 0; col < kGlyphWidth * scale; col++) {
                if (rows[row / scale] & (0x10 >> (col / scale))) Put(image, left + col, top + row, c);
            }
        }
        left += (kGlyphWidth + 1) * scale;
    }
}

// A cap in the box: outline, a lip along the bottom, the face and the label on the face.
void DrawCap(Image* image, int x, int y, int w, int h, int radius, const std::string& label, int scale, const CapColors& colors) {
    FillRoundRect(image, x, y, w, h, radius, colors.edge);
    FillRoundRect(image, x + 1, y + 1, w - 2, h - 2, radius - 1, colors.lip);
    FillRoundRect(image, x + 1, y + 1, w - 2, h - 5, radius - 1, colors.face);
    DrawText(image, label, x + 1, y + 1, w - 2, h - 5, scale, colors.ink);
}

int LabelScale(const std::string& label) { return label.size() == 1 ? 2 : 1; }

Image KeyCap(const std::string& label, int width) {
    Image image = Blank(width, kKeyHeight);
    DrawCap(&image, 0, 0, width, kKeyHeight, 4, label, LabelScale(label), kKeyColors);
    return image;
}

Image PadCap(const std::string& label, int width, int top, int radius) {
    Image image = Blank(width, kKeyHeight);
    DrawCap(&image, 0, top, width, kKeyHeight - 2 * top, radius, label, LabelScale(label), kPadColors);
    return image;
}

// W above A S D.
Image Wasd() {
    Image image = Blank(36, kKeyHeight);
    DrawCap(&image, 12, 0, 12, 12, 3, "W", 1, kKeyColors);
    for (int i = 0; i < 3; i++) DrawCap(&image, 12 * i, 12, 12, 12, 3, std::string(1, "ASD"[i]), 1, kKeyColors);
    return image;
}

// A mouse seen from above; pressed is 1 for the left button, 2 the right, 3 the wheel, 0 none.
Image Mouse(int pressed) {
    Image image = Blank(18, kKeyHeight);
    FillRoundRect(&image, 0, 0, 18, kKeyHeight, 8, kEdge);
    for (int y = 1; y < kKeyHeight - 1; y++) {
        for (int x = 1; x < 17; x++) {
            if (!InRoundRect(x, y, 1, 1, 16, kKeyHeight - 2, 7)) continue;
            const bool buttons = y < 10;
            Color c = kKeyColors.face;
            if (y == 10 || (buttons && (x == 8 || x == 9))) c = kEdge;
            else if (buttons && pressed == (x < 9 ? 1 : 2)) c = kAccent;
            Put(&image, x, y, c);
        }
    }
    FillRoundRect(&image, 7, 3, 4, 6, 2, pressed == 3 ? kAccent : kEdge);
    return image;
}

Image FaceButton(char letter, Color color) {
    Image image = Blank(kKeyHeight, kKeyHeight);
    FillRoundRect(&image, 0, 0, kKeyHeight, kKeyHeight, kKeyHeight / 2, kEdge);
    FillRoundRect(&image, 1, 1, kKeyHeight - 2, kKeyHeight - 2, kKeyHeight / 2 - 1, color);
    DrawText(&image, std::string(1, letter), 0, 0, kKeyHeight, kKeyHeight, 2, kLight);
    return image;
}

// A stick from above: the knob in its ring, the ring lit when the stick is pressed in.
Image Stick(const std::string& label, bool pressed) {
    Image image = Blank(kKeyHeight, kKeyHeight);
    FillRoundRect(&image, 0, 0, kKeyHeight, kKeyHeight, kKeyHeight / 2, kEdge);
    FillRoundRect(&image, 1, 1, kKeyHeight - 2, kKeyHeight - 2, kKeyHeight / 2 - 1, pressed ? kAccent : kPadBody);
    FillRoundRect(&image, 4, 4, kKeyHeight - 8, kKeyHeight - 8, kKeyHeight / 2 - 4, kPadKnob);
    DrawText(&image, label, 0, 0, kKeyHeight, kKeyHeight, 1, kLight);
    return image;
}

// The cross of the direction pad with one arm lit: 0 up, 1 down, 2 left, 3 right.
Image DirectionPad(int lit) {
    Image image = Blank(kKeyHeight, kKeyHeight);
    FillRoundRect(&image, 8, 0, 8, kKeyHeight, 2, kEdge);
    FillRoundRect(&image, 0, 8, kKeyHeight, 8, 2, kEdge);
    FillRoundRect(&image, 9, 1, 6, kKeyHeight - 2, 1, kPadBody);
    FillRoundRect(&image, 1, 9, kKeyHeight - 2, 6, 1, kPadBody);
    const int arms[4][4] = {{9, 1, 6, 8}, {9, 15, 6, 8}, {1, 9, 8, 6}, {15, 9, 8, 6}};
    FillRoundRect(&image, arms[lit][0], arms[lit][1], arms[lit][2], arms[lit][3], 1, kAccent);
    return image;
}

Image Touchpad() {
    Image image = PadCap("", 36, 0, 5);
    FillRoundRect(&image, 14, 6, 8, 8, 4, kAccent);
    return image;
}

// A key cap as wide as its label needs, at least square.
Image FittedKeyCap(const std::string& label) {
    return KeyCap(label, std::max<int>(kKeyHeight, TextWidth(label, LabelScale(label)) + 10));
}

void AddKeyboard(std::vector<ButtonPicture>* out) {
    const char* const kNamed[][2] = {
        {"backspace", "BKSP"}, {"tab", "TAB"},   {"enter", "ENTER"},     {"shift", "SHIFT"},   {"ctrl", "CTRL"},
        {"alt", "ALT"},        {"esc", "ESC"},   {"page_up", "PGUP"},    {"page_down", "PGDN"}, {"end", "END"},
        {"home", "HOME"},      {"insert", "INS"}, {"print_screen", "PRTSC"}, {"del", "DEL"},   {"num_lock", "NUM"},
    };
    for (const auto& key : kNamed) out->push_back({std::string("wasdmouse/button-") + key[0] + ".png", FittedKeyCap(key[1])});
    out->push_back({"wasdmouse/button-space.png", KeyCap("SPACE", 56)});
    const struct {
        const char* name;
        char glyph;
    } kArrows[] = {{"left", kArrowLeft}, {"up", kArrowUp}, {"right", kArrowRight}, {"down", kArrowDown}};
    for (const auto& arrow : kArrows)
        out->push_back({std::string("wasdmouse/button-arrow_") + arrow.name + ".png", FittedKeyCap(std::string(1, arrow.glyph))});
    // Letters are named in lower case and labelled in upper case.
    for (char c = '0'; c <= '9'; c++) out->push_back({std::string("wasdmouse/button-") + c + ".png", FittedKeyCap(std::string(1, c))});
    for (char c = 'A'; c <= 'Z'; c++)
        out->push_back({std::string("wasdmouse/button-") + static_cast<char>(c - 'A' + 'a') + ".png", FittedKeyCap(std::string(1, c))});
    out->push_back({"wasdmouse/button-wasd.png", Wasd()});
    out->push_back({"wasdmouse/mouse.png", Mouse(0)});
    out->push_back({"wasdmouse/mouse-left.png", Mouse(1)});
    out->push_back({"wasdmouse/mouse-right.png", Mouse(2)});
    out->push_back({"wasdmouse/mouse-middle.png", Mouse(3)});
}

void AddGamepad(std::vector<ButtonPicture>* out) {
    out->push_back({"gamepad/button-a.png", FaceButton('A', {0x3c, 0xb0, 0x43, 0xff})});
    out->push_back({"gamepad/button-b.png", FaceButton('B', {0xd9, 0x36, 0x36, 0xff})});
    out->push_back({"gamepad/button-x.png", FaceButton('X', {0x3a, 0x6f, 0xd9, 0xff})});
    out->push_back({"gamepad/button-y.png", FaceButton('Y', {0xd8, 0xa8, 0x20, 0xff})});
    const char* const kDirections[] = {"up", "down", "left", "right"};
    for (int i = 0; i < 4; i++) out->push_back({std::string("gamepad/button-dpad-") + kDirections[i] + ".png", DirectionPad(i)});
    out->push_back({"gamepad/button-start.png", PadCap("START", 40, 2, 10)});
    out->push_back({"gamepad/button-back.png", PadCap("BACK", 34, 2, 10)});
    out->push_back({"gamepad/left-shoulder.png", PadCap("LB", 36, 4, 4)});
    out->push_back({"gamepad/right-shoulder.png", PadCap("RB", 36, 4, 4)});
    out->push_back({"gamepad/left-trigger.png", PadCap("LT", 28, 0, 10)});
    out->push_back({"gamepad/right-trigger.png", PadCap("RT", 28, 0, 10)});
    out->push_back({"gamepad/left-stick.png", Stick("L", false)});
    out->push_back({"gamepad/right-stick.png", Stick("R", false)});
    out->push_back({"gamepad/left-stick-press.png", Stick("L3", true)});
    out->push_back({"gamepad/right-stick-press.png", Stick("R3", true)});
    out->push_back({"gamepad/touchpad.png", Touchpad()});
}

}  // namespace

Image DrawKeyCap(const std::string& label) { return FittedKeyCap(label); }

std::vector<ButtonPicture> DrawButtonPictures() {
    std::vector<ButtonPicture> pictures;
    AddKeyboard(&pictures);
    AddGamepad(&pictures);
    return pictures;
}

}  // namespace ImageGen
