// Virtual touch controls: loading, layout, pointer handling, editing and drawing.
#include "framework/screens/virtual_controls.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/features.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "framework/screens/profile_services.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"

namespace {

constexpr const char* kFileName = "virtual-controls.xml";
constexpr const char* kArrayId = "VIRTUAL_CONTROLS";
constexpr const char* kCustomArray = "CUSTOM_CONTROLS";
constexpr int kBitmapCacheMode = 4;
constexpr float kArmedReach = 100.0f;   // pixels around the touch point of an armed control
constexpr float kFadeSpeed = 3.0f;      // per second
constexpr int kGamepad0Connected = 800;
constexpr int kKeyControl = 17;

bool Developer() { return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }
bool FeatureExists(const char* name) { return DRI_ProductFeatureExists(name); }
uint32_t Now() { return dr && dr->DR_GetTime ? dr->DR_GetTime() : 0; }
int KeyStatei(int key) { return dr && dr->DR_GetKeyStatei ? dr->DR_GetKeyStatei(key) : 0; }

// Whether the word stands in the list between separators (the text's ends count as one).
bool HasWord(const char* list, const char* word, const char* separators) {
    if (!list || !word || !*word) return false;
    const size_t length = strlen(word);
    for (const char* at = strstr(list, word); at; at = strstr(at + 1, word)) {
        const bool start = at == list || strchr(separators, at[-1]);
        const char after = at[length];
        const bool end = after == '\0' || strchr(separators, after);
        if (start && end) return true;
    }
    return false;
}
bool HasCommaTag(const String& tags, const char* tag) { return HasWord(tags.c_str(), tag, ","); }
bool HasTag(const String& tags, const char* tag) { return HasWord(tags.c_str(), tag, ", ;"); }

float Attribute(const DMNode* node, const char* key, float fallback) {
    const char* text = node->GetValue(key);
    return text ? static_cast<float>(atof(text)) : fallback;
}

bool TrueAttribute(const DMNode* node, const char* key) {
    const char* text = node->GetValue(key);
    return text && (strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0);
}

dr_bitmap_t* LoadBitmap(const char* name) {
    if (!name || !dr || !dr->graphics || !dr->graphics->DR_Graphics_LoadBitmap) return nullptr;
    return dr->graphics->DR_Graphics_LoadBitmap(name, kBitmapCacheMode);
}

void ReleaseBitmap(dr_bitmap_t* bitmap) {
    if (bitmap && dr && dr->graphics && dr->graphics->DR_Graphics_ReleaseBitmap) dr->graphics->DR_Graphics_ReleaseBitmap(bitmap);
}

// Each control owns one reference to every bitmap it holds.
void AddBitmapReference(dr_bitmap_t* bitmap) {
    if (bitmap && dr && dr->graphics && dr->graphics->DR_Graphics_IncreaseBitmapReferenceCount) {
        const int one = 1;
        dr->graphics->DR_Graphics_IncreaseBitmapReferenceCount(bitmap, &one);
    }
}

void DrawCircle(float cx, float cy, float radius) {
    const dr_graphics_api_t* g = dr->graphics;
    if (!g->DR_Graphics_DrawLine) return;
    const int segments = static_cast<int>(fminf(512.0f, radius * 0.5f + 10.0f));
    for (int i = 0; i < segments; i++) {
        const float a0 = 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 6.2831853f * static_cast<float>(i + 1) / static_cast<float>(segments);
        const float x0 = cx + radius * cosf(a0), y0 = cy + radius * sinf(a0);
        const float x1 = cx + radius * cosf(a1), y1 = cy + radius * sinf(a1);
        g->DR_Graphics_DrawLine(&x0, &y0, &x1, &y1);
    }
}

}  // namespace

VirtualControls::TouchSlot VirtualControls::touch_slots[VirtualControls::TOUCH_SLOTS];
Array<VirtualControl*> VirtualControls::controls;
bool VirtualControls::enabled = false;
bool VirtualControls::edit_mode = false;
VirtualControl* VirtualControls::dragged = nullptr;
bool VirtualControls::move_twinsticks = true;
bool VirtualControls::visible = false;
float VirtualControls::fade = 0.0f;
// 1 until the game's settings hook (its delegate's OnEngineSettingsApplied) sets it from
// "virtualcontrols_scale" and the window's shape; that hook passes on "move_twinsticks" too.
float VirtualControls::scaleable_factor = 1.0f;

// ---- VirtualControl ----

VirtualControl::~VirtualControl() {
    ReleaseBitmap(panel);
    ReleaseBitmap(dot);
    ReleaseBitmap(tooltip);
}

void VirtualControl::GetCentre(float* px, float* py) const {
    const ScreenManager& sm = ScreenManager::Instance();
    *px = sm.offset_x + sm.x_scale * x;
    *py = sm.offset_y + sm.y_scale * y;
}

bool VirtualControl::HitTest(const VirtualControl* c, bool with_margin, float px, float py) {
    if (!c) return false;
    if (c->armed) {
        const float dx = px - c->touch_x, dy = py - c->touch_y;
        if (dx * dx + dy * dy <= kArmedReach * kArmedReach) return true;
    }
    float cx, cy;
    c->GetCentre(&cx, &cy);
    const float m = with_margin ? c->dead_zone_margin * ScreenManager::Instance().ui_scale : 0.0f;
    if (c->kind == RECTANGLE) {
        return fabsf(px - cx) < m + c->rectangle_scale_x * c->half_width &&
               fabsf(py - cy) < m + c->rectangle_scale_y * c->half_height;
    }
    const float dx = px - cx, dy = py - cy;
    return sqrtf(dx * dx + dy * dy) < m + c->draw_scale * c->outer_radius;
}

void VirtualControl::UpdateLayout(VirtualControl* c) {
    if (!c) return;
    const ScreenManager& sm = ScreenManager::Instance();
    const float f = c->scaleable ? VirtualControls::GetScaleableFactor() : 1.0f;
    // The bound screen and component are found again each time: screens made from UI files and
    // their UI sets may have been freed and rebuilt since the control was attached, which would
    // leave kept pointers dangling.
    if (!c->comp_name.IsEmpty()) {
        c->screen = Screen::GetScreen(c->screen_name.c_str());
        c->comp = c->screen ? c->screen->GetComp(c->comp_name.c_str()) : nullptr;
    }
    if (!c->comp) {
        c->draw_scale = f * sm.minimum_scale * c->control_scale;
        c->rectangle_scale_x = f * sm.x_scale;
        c->rectangle_scale_y = f * sm.y_scale;
        return;
    }
    float cx, cy;
    c->comp->GetScreenPosition(&cx, &cy);
    c->x = c->default_x = (cx - sm.offset_x) / sm.x_scale;
    c->y = c->default_y = (cy - sm.offset_y) / sm.y_scale;
    c->control_scale = c->comp->GetInheritedScale();
    c->draw_scale = c->rectangle_scale_x = c->rectangle_scale_y = f * c->comp->final_scale;
    if (c->kind == RECTANGLE && c->draw_scale != 0.0f) {
        c->half_width = c->comp->width * 0.5f / c->draw_scale;
        c->half_height = c->comp->height * 0.5f / c->draw_scale;
    }
}

void VirtualControl::Draw(const VirtualControl* c, float fade) {
    const dr_graphics_api_t* g = dr && dr->graphics ? dr->graphics : nullptr;
    if (!c || !g) return;
    float cx, cy;
    c->GetCentre(&cx, &cy);
    const float one = 1.0f, zero = 0.0f;
    const int align = 0;
    if (g->DR_Graphics_SetTextTransform) g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    if (g->DR_Graphics_SetTextAlign) g->DR_Graphics_SetTextAlign(&align);
    if (g->DR_Graphics_SetAlpha) g->DR_Graphics_SetAlpha(&one);
    if (g->DR_Graphics_SetColor) g->DR_Graphics_SetColor(&one, &one, &one);
    if (g->DR_Graphics_SetBlend) g->DR_Graphics_SetBlend(1);

    const bool active = c->touched || c->key_pressed || c->armed;
    const float a = fade * (active ? 0.8f : 0.5f);
    dr_vector2_t v{0.0f, 0.0f};
    if (c->touched || c->armed) v = VirtualControls::GetStickVector(c->name.c_str());
    if (c->panel && g->DR_Graphics_DrawBitmapRS) {
        if (g->DR_Graphics_SetBlend) g->DR_Graphics_SetBlend(2);
        if (g->DR_Graphics_SetAlpha) g->DR_Graphics_SetAlpha(&a);
        g->DR_Graphics_DrawBitmapRS(c->panel, &cx, &cy, &zero, &c->draw_scale);
    }
    if (c->dot && g->DR_Graphics_DrawBitmapRS) {
        const float sy = ScreenManager::Instance().y_scale;
        const float dx = cx + 1.5f * c->inner_radius * sy * v.x;
        const float dy = cy + 1.5f * c->inner_radius * sy * v.y;
        if (g->DR_Graphics_SetBlend) g->DR_Graphics_SetBlend(2);
        if (g->DR_Graphics_SetAlpha) g->DR_Graphics_SetAlpha(&a);
        g->DR_Graphics_DrawBitmapRS(c->dot, &dx, &dy, &zero, &c->draw_scale);
    }
    if (!Developer() || KeyStatei(kKeyControl) == 0) return;
    // Outlines of the hit areas while CONTROL is held in developer mode.
    const float green = 0.8f;
    const float outline_alpha = fade * (active ? 0.8f : 0.4f);
    if (g->DR_Graphics_SetColor) {
        if (active) g->DR_Graphics_SetColor(&zero, &green, &zero);
        else g->DR_Graphics_SetColor(&one, &one, &one);
    }
    if (g->DR_Graphics_SetAlpha) g->DR_Graphics_SetAlpha(&outline_alpha);
    if (c->kind == VirtualControl::CIRCLE) {
        DrawCircle(cx, cy, c->draw_scale * c->outer_radius);
        DrawCircle(cx, cy, c->draw_scale * c->inner_radius);
        const float ex = cx + c->inner_radius * v.x, ey = cy + c->inner_radius * v.y;
        if (g->DR_Graphics_DrawLine) g->DR_Graphics_DrawLine(&cx, &cy, &ex, &ey);
    } else if (g->DR_Graphics_DrawRect) {
        const float w = 2.0f * c->rectangle_scale_x * c->half_width, h = 2.0f * c->rectangle_scale_y * c->half_height;
        const float x0 = cx - w * 0.5f, y0 = cy - h * 0.5f;
        g->DR_Graphics_DrawRect(&x0, &y0, &w, &h);
    }
    if (g->DR_Graphics_DrawRect) {
        const float tx = c->touch_x - 3.0f, ty = c->touch_y - 3.0f, side = 7.0f;
        g->DR_Graphics_DrawRect(&tx, &ty, &side, &side);
    }
}

// ---- Loading ----

void VirtualControls::Initialize() {
    ResetTouches();
    visible = false;
    enabled = false;
    if (!FeatureExists("VIRTUAL_CONTROLS")) return;
    enabled = true;
    LoadFile();
    LoadCustomPositions();
}

void VirtualControls::Reload() {
    if (!FeatureExists("VIRTUAL_CONTROLS")) return;
    dragged = nullptr;
    LoadFile();
    LoadCustomPositions();
}

void VirtualControls::Clear() {
    dragged = nullptr;
    for (VirtualControl* c : controls) delete c;
    controls.Clear();
}

void VirtualControls::LoadFile() {
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_FileExists || !dr->fs->DR_FileSystem_FileExists(kFileName)) return;
    Clear();
    DataManager& data = DataManager::GetProgramInstance();
    // Developer mode reads edits made on disk since the last load.
    if (Developer()) data.UnloadDatabaseByName(kFileName);
    DMDatabase* database = data.GetDatabase(kFileName);
    const DMArray* array = database ? database->FindArray(kArrayId) : nullptr;
    if (array) {
        for (int i = 0; i < array->GetNodeCount(); i++) AddControl(array->GetNodeAt(i));
    }
    if (database) data.UnloadDatabase(database);
}

void VirtualControls::AddControl(const DMNode* node) {
    if (!node) return;
    VirtualControl* c = new VirtualControl();
    const ScreenManager& sm = ScreenManager::Instance();
    c->name = node->GetId() ? node->GetId() : "";
    const char* type = node->GetValue("type");
    c->kind = type && strcmp(type, "RECTANGLE") == 0 ? VirtualControl::RECTANGLE : VirtualControl::CIRCLE;
    const float rx = Attribute(node, "position_relative_to_screen_size_x", 0.0f);
    const float ry = Attribute(node, "position_relative_to_screen_size_y", 0.0f);
    const float ox = Attribute(node, "offset_x", 0.0f);
    const float oy = Attribute(node, "offset_y", 0.0f);
    c->dead_zone_margin = Attribute(node, "dead_zone_margin", 0.0f);
    c->stick_move_in_margin = TrueAttribute(node, "allow_moving_stick_within_dead_zone_margin") ? 1 : 0;
    if (const char* id = node->GetValue("double_click_id")) {
        c->has_double_tap = 1;
        c->double_tap_id = id;
    }
    c->inner_radius = Attribute(node, "circle_radius_inner", 10.0f);
    c->outer_radius = Attribute(node, "circle_radius_outer", 10.0f);
    c->positioning_radius = Attribute(node, "circle_positioning_radius", c->inner_radius);

    const char* screen_name = node->GetValue("screen");
    const char* comp_name = node->GetValue("uicomp");
    if (screen_name) {
        c->screen = Screen::GetScreen(screen_name);
        if (c->screen && comp_name) {
            c->screen_name = screen_name;
            c->comp_name = comp_name;
            Screen::Preload(c->screen);
            c->comp = c->screen->GetComp(comp_name);
        }
    } else if (comp_name && dr && dr->DR_Popup) {
        dr->DR_Popup(1, "'uicomp' defined for virtual control %s, but no 'screen'", c->name.c_str());
    }
    if (!c->comp) {
        c->half_width = Attribute(node, "rectangle_width", 10.0f) * 0.5f;
        c->half_height = Attribute(node, "rectangle_height", 10.0f) * 0.5f;
    }
    const float W = static_cast<float>(sm.reference_width), H = static_cast<float>(sm.reference_height);
    const float aspect = sm.y_scale != 0.0f ? sm.x_scale / sm.y_scale : 1.0f;
    if (c->kind == VirtualControl::CIRCLE) {
        const float o = c->positioning_radius;
        c->x = ox + o + rx * (W - 2.0f * o);
        c->y = oy * aspect + o + ry * (H - 2.0f * o);
    } else {
        c->x = ox + c->half_width + rx * (W - 2.0f * c->half_width);
        c->y = oy * aspect + c->half_height + ry * (H - 2.0f * c->half_height);
    }
    c->default_x = c->x;
    c->default_y = c->y;

    c->panel = LoadBitmap(node->GetValue("bm_panel"));
    c->dot = LoadBitmap(node->GetValue("bm_dot"));
    if (const char* tooltip = node->GetValue("bm_tooltip")) {
        c->tooltip = LoadBitmap(tooltip);
    } else {
        c->tooltip = c->panel;
        AddBitmapReference(c->tooltip);
    }
    c->tags = node->GetValue("tags") ? node->GetValue("tags") : "";
    c->scaleable = HasCommaTag(c->tags, "SCALEABLE") ? 1 : 0;
    c->stick = HasCommaTag(c->tags, "VIRTUAL_STICK") ? 1 : 0;
    c->immovable = HasTag(c->tags, "IMMOVABLE") ? 1 : 0;
    c->allow_touch_to_leave = HasTag(c->tags, "ALLOW_TOUCH_TO_LEAVE_CONTROL") ? 1 : 0;
    c->allow_touch_start_outside = HasTag(c->tags, "ALLOW_TOUCH_START_OUTSIDE_AREA") ? 1 : 0;
    VirtualControl::UpdateLayout(c);
    controls.Add(c);
}

void VirtualControls::LoadCustomPositions() {
    const Profile* profile = Profile::GetCurrent();
    if (!profile) return;
    for (VirtualControl* c : controls) {
        const char* px = profile->GetValue(kCustomArray, c->name.c_str(), "pos_x");
        const char* py = profile->GetValue(kCustomArray, c->name.c_str(), "pos_y");
        if (!px || !py) continue;
        c->x = c->default_x = static_cast<float>(atof(px));
        c->y = c->default_y = static_cast<float>(atof(py));
        c->comp = nullptr;
        c->screen_name = "";
        c->comp_name = "";
        VirtualControl::UpdateLayout(c);
    }
}

void VirtualControls::SaveCustomPosition(const VirtualControl* c) {
    Profile* profile = Profile::GetCurrent();
    if (!profile || !c) return;
    if (c->comp) {
        profile->SetValue(kCustomArray, c->name.c_str(), "pos_x", nullptr);
        profile->SetValue(kCustomArray, c->name.c_str(), "pos_y", nullptr);
        return;
    }
    char text[64];
    snprintf(text, sizeof text, "%.2f", c->x);
    profile->SetValue(kCustomArray, c->name.c_str(), "pos_x", text);
    snprintf(text, sizeof text, "%.2f", c->y);
    profile->SetValue(kCustomArray, c->name.c_str(), "pos_y", text);
}

void VirtualControls::SaveCustomPositions() {
    for (const VirtualControl* c : controls) SaveCustomPosition(c);
    ProfileServicesSaveProfiles();
}

// ---- Events ----

bool VirtualControls::IsLive(const VirtualControl* c) {
    return c->visible && c->enabled && (!c->screen || c->screen == ScreenManager::Instance().GetScreenFromTop(0));
}

bool VirtualControls::InOtherControl(const VirtualControl* control, float px, float py) {
    for (const VirtualControl* c : controls) {
        if (c != control && c->enabled && c->visible && VirtualControl::HitTest(c, true, px, py)) return true;
    }
    return false;
}

void VirtualControls::HandleEditEvent(const dr_event_t* event, float px, float py, float dx, float dy) {
    const int type = event->type;
    if (type == DR_EVENT_POINTER_DOWN) {
        VirtualControl* nearest = nullptr;
        float best = 0.0f;
        for (VirtualControl* c : controls) {
            if (c->touched || !c->visible || !VirtualControl::HitTest(c, false, px, py)) continue;
            float cx, cy;
            c->GetCentre(&cx, &cy);
            const float d = (cx - px) * (cx - px) + (cy - py) * (cy - py);
            if (!nearest || d < best) {
                nearest = c;
                best = d;
            }
        }
        if (nearest && !nearest->immovable) dragged = nearest;
    } else if (type == DR_EVENT_POINTER_MOVE && dragged) {
        if (InOtherControl(dragged, px, py) || !dragged->panel) return;
        dragged->comp = nullptr;
        dragged->comp_name = "";
        dragged->x = dragged->default_x = dx;
        dragged->y = dragged->default_y = dy;
    } else if (type == DR_EVENT_POINTER_UP && dragged) {
        if (!InOtherControl(dragged, px, py)) dragged = nullptr;
    }
}

int VirtualControls::HandleEvent(const dr_event_t* event) {
    if (!enabled || !event) return 0;
    const int type = event->type;
    const bool pointer_event =
        type == DR_EVENT_POINTER_DOWN || type == DR_EVENT_POINTER_UP || type == DR_EVENT_POINTER_MOVE;
    // Only the first eight pointers have slots.
    if (pointer_event && (event->pointer.pointer_index < 0 || event->pointer.pointer_index >= TOUCH_SLOTS)) return 0;
    const ScreenManager& sm = ScreenManager::Instance();
    const float px = pointer_event ? static_cast<float>(event->pointer.x) : 0.0f;
    const float py = pointer_event ? static_cast<float>(event->pointer.y) : 0.0f;
    const float dx = sm.x_scale != 0.0f ? px / sm.x_scale : px;
    const float dy = sm.y_scale != 0.0f ? py / sm.y_scale : py;
    const float W = static_cast<float>(sm.reference_width), H = static_cast<float>(sm.reference_height);
    const bool near_edge =
        dx < 10.0f * sm.x_scale || dx > W - 10.0f * sm.x_scale || dy < 10.0f * sm.y_scale || dy > H - 10.0f * sm.y_scale;

    if (edit_mode) {
        if (pointer_event) HandleEditEvent(event, px, py, dx, dy);
        return 1;
    }
    dragged = nullptr;
    const int index = pointer_event ? event->pointer.pointer_index : -1;

    if (type == DR_EVENT_POINTER_DOWN && move_twinsticks) {
        bool held = false;
        for (const VirtualControl* c : controls) held = held || (c->touched && c->touch_pointer == index);
        VirtualControl* stick = held ? nullptr : FindNearestControlWithTag(dx, dy, "VIRTUAL_STICK");
        if (stick && !stick->armed && stick->enabled &&
            (!stick->screen || stick->screen == sm.GetScreenFromTop(0)) &&
            VirtualControl::HitTest(stick, stick->stick_move_in_margin != 0, px, py)) {
            const float o = stick->positioning_radius;
            stick->x = fminf(fmaxf(dx, o), W - o);
            stick->y = fminf(fmaxf(dy, o), H - o);
        }
    }
    if (type == DR_EVENT_KEY_DOWN || type == DR_EVENT_KEY_UP) {
        for (VirtualControl* c : controls) {
            if (c->key_code != 0 && c->key_code == event->key.key) c->key_pressed = type == DR_EVENT_KEY_DOWN ? 1 : 0;
        }
    }
    if (!pointer_event) return 0;

    TouchSlot& slot = touch_slots[index];
    slot.x = px;
    slot.y = py;
    if (type == DR_EVENT_POINTER_DOWN) {
        slot.down = 1;
        slot.over_control = slot.over_non_stick_control = 0;
    } else if (type == DR_EVENT_POINTER_UP) {
        slot.released_near_edge = near_edge ? slot.over_control : 0;
        slot.down = 0;
        slot.over_control = slot.over_non_stick_control = 0;
    }

    for (VirtualControl* c : controls) {
        if (!IsLive(c)) continue;
        const bool capture = type == DR_EVENT_POINTER_DOWN ||
                             (type == DR_EVENT_POINTER_MOVE && !c->touched && c->allow_touch_start_outside &&
                              (slot.released_near_edge || slot.over_non_stick_control));
        if (capture) {
            if (VirtualControl::HitTest(c, true, px, py)) {
                slot.over_control = 1;
                if (!c->stick) slot.over_non_stick_control = 1;
            }
            if (VirtualControl::HitTest(c, false, px, py)) {
                if (c->armed) {
                    c->double_tapped = 1;
                    c->armed = 0;
                }
                c->touch_pointer = index;
                c->touch_x = px;
                c->touch_y = py;
                c->touched = type == DR_EVENT_POINTER_DOWN ? 1 : slot.down;
                if (c->exclusive) break;
            }
            continue;
        }
        if (c->touch_pointer != index) continue;
        if (type == DR_EVENT_POINTER_UP) {
            if (!near_edge && c->has_double_tap) {
                c->armed = 1;
                c->armed_time = static_cast<int32_t>(Now());
            } else if (move_twinsticks && c->stick) {
                c->x = c->default_x;
                c->y = c->default_y;
            }
            c->touched = 0;
            c->touch_pointer = -1;
        } else if (type == DR_EVENT_POINTER_MOVE) {
            if (c->allow_touch_to_leave || VirtualControl::HitTest(c, false, px, py)) {
                c->touch_x = px;
                c->touch_y = py;
            } else {
                // A finger that slides out of the control lets it go.
                c->touched = 0;
                c->touch_pointer = -1;
                if (move_twinsticks && c->stick) {
                    c->x = c->default_x;
                    c->y = c->default_y;
                }
            }
        }
    }
    return 1;
}

// ---- Frame ----

void VirtualControls::Update(float dt) {
    bool shown = visible;
    if (KeyStatei(kGamepad0Connected) != 0 && !Developer()) shown = visible && !FeatureExists("TOUCH_GAMEPAD");
    fade += (shown ? kFadeSpeed : -kFadeSpeed) * dt;
    fade = fminf(fmaxf(fade, 0.0f), 1.0f);
    const uint32_t now = Now();
    for (VirtualControl* c : controls) {
        // Elapsed time in unsigned milliseconds, so the clock's wrap-around does not matter.
        if (c->armed && now - static_cast<uint32_t>(c->armed_time) > static_cast<uint32_t>(DOUBLE_TAP_MS)) {
            c->armed = 0;
            if (move_twinsticks && c->stick) {
                c->x = c->default_x;
                c->y = c->default_y;
            }
        }
        if (!c->touched && !c->key_pressed && !c->armed) VirtualControl::UpdateLayout(c);
    }
}

void VirtualControls::DrawAll() {
    if (!visible) return;
    for (const VirtualControl* c : controls) {
        if (IsLive(c) || (edit_mode && c->visible)) VirtualControl::Draw(c, fade);
    }
}

void VirtualControls::AttachScreenControls(Screen* screen) {
    if (!screen) return;
    for (VirtualControl* c : controls) {
        if (c->screen != screen || c->comp_name.IsEmpty()) continue;
        c->comp = screen->GetComp(c->comp_name.c_str());
        VirtualControl::UpdateLayout(c);
    }
}

// ---- State and queries ----

void VirtualControls::ResetTouches() {
    dragged = nullptr;
    for (VirtualControl* c : controls) {
        c->touched = 0;
        c->key_pressed = 0;
        // The finger that held it no longer does: its later release must not count as a tap.
        c->touch_pointer = -1;
    }
    for (TouchSlot& slot : touch_slots) slot = TouchSlot();
}

void VirtualControls::SetEditMode(bool on) {
    edit_mode = on;
    dragged = nullptr;
}

void VirtualControls::SetVisible(bool v, bool snap) {
    visible = v;
    if (snap) fade = v ? 1.0f : 0.0f;
}

void VirtualControls::SetControlEnabled(const char* name, bool on) {
    if (!name) return;
    for (VirtualControl* c : controls) {
        if (strcmp(c->name.c_str(), name) == 0) {
            c->enabled = on ? 1 : 0;
            return;
        }
    }
}

void VirtualControls::SetMoveTwinsticks(bool on) {
    if (move_twinsticks && !on) {
        for (VirtualControl* c : controls) {
            c->x = c->default_x;
            c->y = c->default_y;
            c->touched = 0;
            c->touch_pointer = -1;
        }
    }
    move_twinsticks = on;
}

void VirtualControls::SetControlBitmaps(const char* name, dr_bitmap_t* panel, dr_bitmap_t* dot, dr_bitmap_t* tooltip) {
    if (!name) return;
    for (VirtualControl* c : controls) {
        if (strcmp(c->name.c_str(), name) != 0) continue;
        // Take the new references before letting the old ones go (they may be the same bitmaps).
        AddBitmapReference(panel);
        AddBitmapReference(dot);
        AddBitmapReference(tooltip);
        ReleaseBitmap(c->panel);
        ReleaseBitmap(c->dot);
        ReleaseBitmap(c->tooltip);
        c->panel = panel;
        c->dot = dot;
        c->tooltip = tooltip;
    }
}

bool VirtualControls::IsButtonDown(const char* name) {
    if (!enabled || edit_mode || controls.Count() == 0 || !name) return false;
    for (VirtualControl* c : controls) {
        if (strcmp(c->name.c_str(), name) == 0) return c->touched || c->key_pressed || c->armed;
        if (c->double_tapped && strcmp(c->double_tap_id.c_str(), name) == 0) {
            c->double_tapped = 0;
            return true;
        }
    }
    return false;
}

dr_vector2_t VirtualControls::GetStickVector(const char* name) {
    dr_vector2_t v{0.0f, 0.0f};
    if (!name) return v;
    for (const VirtualControl* c : controls) {
        if (strcmp(c->name.c_str(), name) != 0) continue;
        const float unit = c->inner_radius * ScreenManager::Instance().x_scale;
        if (!c->touched || unit == 0.0f) return v;
        float cx, cy;
        c->GetCentre(&cx, &cy);
        v.x = (c->touch_x - cx) / unit;
        v.y = (c->touch_y - cy) / unit;
        const float length = sqrtf(v.x * v.x + v.y * v.y);
        if (length > 1.0f) {
            v.x /= length;
            v.y /= length;
        }
        return v;
    }
    return v;
}

dr_bitmap_t* VirtualControls::GetControlTooltipBitmap(const char* name) {
    if (!name) return nullptr;
    for (const VirtualControl* c : controls) {
        if (strcmp(c->name.c_str(), name) == 0) return c->tooltip;
    }
    return nullptr;
}

dr_vector2_t VirtualControls::GetControlPosition(int index) {
    const VirtualControl* c = GetControl(index);
    return c ? dr_vector2_t{c->x, c->y} : dr_vector2_t{0.0f, 0.0f};
}

VirtualControl* VirtualControls::FindNearestControlWithTag(float x, float y, const char* tag) {
    VirtualControl* nearest = nullptr;
    float best = 0.0f;
    for (VirtualControl* c : controls) {
        if (c->touched || !HasTag(c->tags, tag)) continue;
        const float d = (c->default_x - x) * (c->default_x - x) + (c->default_y - y) * (c->default_y - y);
        if (!nearest || d < best) {
            nearest = c;
            best = d;
        }
    }
    return nearest;
}

void VirtualControls::InstallControllerButtonHooks() {
    ControllerButtons& buttons = ControllerButtons::Global();
    controller_buttons_hooks_t hooks = buttons.GetHooks();
    hooks.InitializeVirtualControls = Initialize;
    hooks.IsVirtualButtonDown = IsButtonDown;
    hooks.GetVirtualStickVector = GetStickVector;
    hooks.GetControlTooltipBitmap = GetControlTooltipBitmap;
    buttons.SetHooks(hooks);
}

float VirtualControls::ComputeScaleableFactor(float screen_width, float screen_height, float option) {
    const float narrow = screen_height > 0.0f && screen_width / screen_height < 1.55f ? 0.75f : 1.0f;
    return narrow * (option * 0.35f + 0.825f);
}
