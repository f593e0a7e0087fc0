// Button pictures in text: the "controller-art/" picture of a key or button as image markup,
// scaled to the art target height, or the key's name when there is no picture.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/audio_input_services/input/key_names.h"
#include "engine/core/dr_api.h"
#include "engine/graphics/services/bitmap.h"

namespace {

constexpr float kScaleTolerance = 1e-6f;
constexpr int kFirstMouseButton = 510;
constexpr int kLastMouseButton = 517;

const char* const kMouseButtonNames[] = {"MOUSE_LEFT", "MOUSE_RIGHT", "MOUSE_MIDDLE", "MOUSE_3",
                                         "MOUSE_4",    "MOUSE_5",     "MOUSE_6",      "MOUSE_7"};

struct CodeArt {
    int code;
    const char* image;
};

// Pictures of codes beyond the keyboard art table (gamepad codes as pad 0's).
const CodeArt kFixedArt[] = {
    {510, "controller-art/wasdmouse/mouse-left.png"},
    {511, "controller-art/wasdmouse/mouse-right.png"},
    {512, "controller-art/wasdmouse/mouse-middle.png"},
    {801, "controller-art/gamepad/left-trigger.png"},
    {802, "controller-art/gamepad/right-trigger.png"},
    {804, "controller-art/gamepad/left-stick.png"},
    {806, "controller-art/gamepad/right-stick.png"},
    {810, "controller-art/gamepad/button-dpad-up.png"},
    {811, "controller-art/gamepad/button-dpad-down.png"},
    {812, "controller-art/gamepad/button-dpad-left.png"},
    {813, "controller-art/gamepad/button-dpad-right.png"},
    {820, "controller-art/gamepad/button-start.png"},
    {821, "controller-art/gamepad/button-back.png"},
    {822, "controller-art/gamepad/left-stick-press.png"},
    {823, "controller-art/gamepad/right-stick-press.png"},
    {824, "controller-art/gamepad/left-shoulder.png"},
    {825, "controller-art/gamepad/right-shoulder.png"},
    {826, "controller-art/gamepad/button-a.png"},
    {827, "controller-art/gamepad/button-b.png"},
    {828, "controller-art/gamepad/button-x.png"},
    {829, "controller-art/gamepad/button-y.png"},
    {848, "controller-art/gamepad/touchpad.png"},
};

// Keyboard pictures by key code.
const CodeArt kKeyboardArt[] = {
    {8, "controller-art/wasdmouse/button-backspace.png"},
    {9, "controller-art/wasdmouse/button-tab.png"},
    {13, "controller-art/wasdmouse/button-enter.png"},
    {16, "controller-art/wasdmouse/button-shift.png"},
    {160, "controller-art/wasdmouse/button-shift.png"},
    {161, "controller-art/wasdmouse/button-shift.png"},
    {17, "controller-art/wasdmouse/button-ctrl.png"},
    {162, "controller-art/wasdmouse/button-ctrl.png"},
    {163, "controller-art/wasdmouse/button-ctrl.png"},
    {18, "controller-art/wasdmouse/button-alt.png"},
    {164, "controller-art/wasdmouse/button-alt.png"},
    {165, "controller-art/wasdmouse/button-alt.png"},
    {27, "controller-art/wasdmouse/button-esc.png"},
    {32, "controller-art/wasdmouse/button-space.png"},
    {33, "controller-art/wasdmouse/button-page_up.png"},
    {34, "controller-art/wasdmouse/button-page_down.png"},
    {35, "controller-art/wasdmouse/button-end.png"},
    {36, "controller-art/wasdmouse/button-home.png"},
    {37, "controller-art/wasdmouse/button-arrow_left.png"},
    {38, "controller-art/wasdmouse/button-arrow_up.png"},
    {39, "controller-art/wasdmouse/button-arrow_right.png"},
    {40, "controller-art/wasdmouse/button-arrow_down.png"},
    {42, "controller-art/wasdmouse/button-print_screen.png"},
    {45, "controller-art/wasdmouse/button-insert.png"},
    {46, "controller-art/wasdmouse/button-del.png"},
    {144, "controller-art/wasdmouse/button-num_lock.png"},
};

// The pictures of the two stick-like buttons.
constexpr const char* kMoveGamepadArt = "controller-art/gamepad/left-stick.png";
constexpr const char* kMoveKeyboardArt = "controller-art/wasdmouse/button-wasd.png";
constexpr const char* kAimGamepadArt = "controller-art/gamepad/right-stick.png";
constexpr const char* kAimKeyboardArt = "controller-art/wasdmouse/mouse.png";

const char* FixedArt(int code) {
    for (const CodeArt& art : kFixedArt) {
        if (art.code == code) return art.image;
    }
    return nullptr;
}

// The two markup forms: plain at scale 1, else with the scale.
String ImageMarkup(const char* name, float scale) {
    if (std::fabs(scale - 1.0f) < kScaleTolerance) return String::Format("|img src='%s'|", name);
    return String::Format("|img scale=%g src='%s'|", static_cast<double>(scale), name);
}

}  // namespace

void ControllerButtons::FillKeyArt() {
    for (const CodeArt& art : kKeyboardArt) key_art_[art.code] = art.image;
    for (int c = '0'; c <= '9'; c++) key_art_[c].AssignFormat("controller-art/wasdmouse/button-%c.png", c);
    for (int c = 'A'; c <= 'Z'; c++) key_art_[c].AssignFormat("controller-art/wasdmouse/button-%c.png", c - 'A' + 'a');
}

const String& ControllerButtons::GetKeyArt(int code) const {
    static const String kNone;
    return code >= 0 && code < KEY_ART_COUNT ? key_art_[code] : kNone;
}

dr_bitmap_t* ControllerButtons::GetArtBitmap(const char* name) const {
    // Through the services table, which answers once the graphics area is installed.
    if (!name || !dr || !dr->graphics || !dr->graphics->DR_Graphics_GetBitmap) return nullptr;
    dr_bitmap_t* bitmap = dr->graphics->DR_Graphics_GetBitmap(name);
    return bitmap && bitmap->name ? bitmap : nullptr;
}

String ControllerButtons::GetBitmapMarkup(dr_bitmap_t* bitmap, float scale) const {
    if (!bitmap || !bitmap->name) return String("?");
    // A picture without height cannot be fitted to the target height; it keeps its size.
    const bool fit = art_target_height_ > 0.0f && bitmap->height > 0;
    const float effective = fit ? scale * (art_target_height_ / static_cast<float>(bitmap->height)) : scale;
    return ImageMarkup(bitmap->name, effective);
}

String ControllerButtons::GetKeyMarkup(int key, float scale) {
    const int code = IsGamepadKey(key) ? NormalizeGamepadKey(key) : key;
    const char* image = FixedArt(code);
    if (!image && code >= 0 && code < KEY_ART_COUNT && !key_art_[code].IsEmpty()) image = key_art_[code].c_str();
    if (dr_bitmap_t* bitmap = GetArtBitmap(image)) return GetBitmapMarkup(bitmap, scale);

    if (code >= kFirstMouseButton && code <= kLastMouseButton) return String(kMouseButtonNames[code - kFirstMouseButton]);
    const String name(GetKeyNameByCode(code));
    return strcmp(name.c_str(), "UNKNOWN") == 0 ? String() : name;
}

String ControllerButtons::StickButtonMarkup(int button, int type) const {
    dr_bitmap_t* bitmap = nullptr;
    if (type == TOUCH) {
        if (hooks_.GetControlTooltipBitmap) bitmap = hooks_.GetControlTooltipBitmap(buttons_[button].name.c_str());
        if (bitmap && !bitmap->name) bitmap = nullptr;
    } else if (button == move_button_ || button == aim_button_) {
        const bool move = button == move_button_;
        if (type == GAMEPAD) bitmap = GetArtBitmap(move ? kMoveGamepadArt : kAimGamepadArt);
        if (type == WASDMOUSE) bitmap = GetArtBitmap(move ? kMoveKeyboardArt : kAimKeyboardArt);
    }
    if (!bitmap) return String();
    return GetBitmapMarkup(bitmap, 1.0f);
}

String ControllerButtons::GetButtonMarkup(int player, int button) {
    const Player* p = GetPlayer(player);
    if (!p || !IsValidButtonIndex(button)) return GetKeyMarkup(-1, 1.0f);
    const int type = p->last_control_type;
    String picture = StickButtonMarkup(button, type);
    if (!picture.IsEmpty()) return picture;

    for (const Device& device : p->devices) {
        if (device.type != type) continue;
        const Array<int32_t>* keys = GetBinding(button, device.type, device.slot);
        if (keys && keys->Count() > 0) return GetKeyMarkup((*keys)[0], 1.0f);
    }
    return GetKeyMarkup(-1, 1.0f);
}

String ControllerButtons::GetActorButtonMarkup(const StageObjectHandle& actor, const char* button_name) {
    const int button = GetButtonIndex(button_name);
    if (!IsValidButtonIndex(button)) return String();
    dr_stage_object_t* object = actor.Get();
    for (int player = 0; player < players_.Count(); player++) {
        if (players_[player].actor.Get() == object) return GetButtonMarkup(player, button);
    }
    return String();
}
