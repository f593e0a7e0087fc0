// The stage editor's "Scripting" tab: its input, the brush preview and scripts run for the selected objects.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "framework/editor/editor_script_brush.h"
#include "framework/editor/editor_script_brush_palette.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp_listbox.h"

namespace {

const int kKeyShift = 16;
const float kMinimumRadius = 10.0f;
const float kNoTerrain = 10000.0f;
const int kMaxCircleSegments = 512;
const float kTwoPi = 6.28318530717958647692f;

bool KeyHeld(int key) { return dr && dr->DR_GetKeyStatei && (dr->DR_GetKeyStatei(key) & 1) != 0; }

// Whole units toward zero, kept inside the integer range (a typed radius can be any text).
int WholeUnits(float value) {
    if (!(value > -1e9f)) return value > 0.0f ? 1000000000 : -1000000000;
    if (value > 1e9f) return 1000000000;
    return static_cast<int>(value);
}

EditorScriptBrushPalette* FindScriptBrushPalette(const Array<EditorPalette*>& palettes) {
    return FindPalette<EditorScriptBrushPalette>(palettes, "ScriptBrushPalette");
}

// The palette item of the selected list line, after reading that line into the editor; null
// when no line is selected or the line has no item.
EditorScriptBrushPaletteItem* SelectedBrushItem(ScreenStageEditor* editor) {
    UIComp* comp = editor->GetComp("ScriptBrushList");
    editor->selected_script_brush_line =
        comp && comp->type == UICOMP_LISTBOX ? static_cast<UICompListbox*>(comp)->GetSelectedIndex() : -1;
    EditorScriptBrushPalette* palette = FindScriptBrushPalette(editor->palettes);
    const int line = editor->selected_script_brush_line;
    if (!palette || line < 0 || line >= palette->GetEntryCount()) return nullptr;
    return &palette->GetEntry(line)->item;
}

// A brush for one event or frame on the palette item's VM, which it never owns.
void BorrowItem(EditorScriptBrush* brush, const EditorScriptBrushPaletteItem& item, float radius) {
    brush->borrowed = true;
    brush->vm = item.vm;
    brush->Load(item.script.c_str());
    brush->SetRadius(radius);
}

void CallWithIntegers(HSQUIRRELVM vm, const char* function, const SQInteger* values, int count) {
    SquirrelManager& scripts = SquirrelManager::Instance();
    const SQInteger top = scripts.BeginCall(vm, function);
    for (int i = 0; i < count; i++) sq_pushinteger(vm, values[i]);
    scripts.CallFunction(vm, count);
    sq_settop(vm, top);
}

// The circle of n segments around the point, from the point at angle 0 round to it again.
void DrawCircle(dr_graphics_api_t* g, float cx, float cy, float radius, int segments) {
    float x0 = cx + radius, y0 = cy;
    for (int i = 1; i <= segments; i++) {
        const float angle = static_cast<float>(i) * kTwoPi / static_cast<float>(segments);
        const float x1 = cx + radius * std::cos(angle), y1 = cy + radius * std::sin(angle);
        g->DR_Graphics_DrawLine(&x0, &y0, &x1, &y1);
        x0 = x1;
        y0 = y1;
    }
}

}  // namespace

float ScreenStageEditor::ReadScriptBrushRadius() const {
    const String text = ScreenManager::Instance().GetCompText(GetComp("ScriptBrush_radius"), "");
    return text.IsEmpty() ? kMinimumRadius : static_cast<float>(atof(text.c_str()));
}

bool ScreenStageEditor::HandleScriptingTabInput(const dr_event_t* event) {
    if (!event) return true;
    if (event->type == DR_EVENT_MOUSE_WHEEL) {
        if (KeyHeld(kKeyShift)) {
            int radius = WholeUnits(ReadScriptBrushRadius()) + event->pointer.wheel_delta / 12;
            if (radius <= static_cast<int>(kMinimumRadius)) radius = static_cast<int>(kMinimumRadius);
            if (UIComp* field = GetComp("ScriptBrush_radius"))
                ScreenManager::Instance().SetCompText(field, "%d", radius);
        }
        return true;
    }
    const bool key_down = event->type == DR_EVENT_KEY_DOWN;
    const bool pointer = event->type == DR_EVENT_POINTER_DOWN || event->type == DR_EVENT_POINTER_UP ||
                         (event->type == DR_EVENT_POINTER_MOVE && KeyHeld(EditorScriptBrush::kButtonLeft));
    if (!key_down && !(pointer && !IsPointerOverEditorUI())) return true;
    // A press records the state before the stroke, so that the stroke can be undone.
    if (event->type == DR_EVENT_POINTER_DOWN) PushUndo();
    if (EditorScriptBrushPaletteItem* item = SelectedBrushItem(this)) {
        EditorScriptBrush brush;
        BorrowItem(&brush, *item, ReadScriptBrushRadius());
        brush.HandleInputEvent(event);
    }
    return true;
}

void ScreenStageEditor::RunScriptForSelectedObjects(struct SQVM* vm) {
    if (!vm) return;
    SquirrelManager& scripts = SquirrelManager::Instance();
    const SQInteger count = selection.Count();
    if (scripts.HasFunction(vm, "OnInitialize")) scripts.CallFunctionWithInteger(vm, "OnInitialize", count);
    for (int i = 0; i < selection.Count(); i++) {
        // A handle whose object is gone is passed over; the others keep their selection index.
        StageObject* object = selection.Get(i);
        if (!object) continue;
        const SQInteger handle = static_cast<SQInteger>(object->GetHandle());
        if (scripts.HasFunction(vm, "ApplyActionForStageObject")) {
            CallWithIntegers(vm, "ApplyActionForStageObject", &handle, 1);
        }
        if (scripts.HasFunction(vm, "ApplyActionForStageObjects")) {
            const SQInteger values[] = {handle, i, count};
            CallWithIntegers(vm, "ApplyActionForStageObjects", values, 3);
        }
    }
    if (scripts.HasFunction(vm, "OnFinished")) CallWithIntegers(vm, "OnFinished", nullptr, 0);
}

void ScreenStageEditor::DrawScriptBrushPreview() {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    const Stage* stage = Stage::GetActive();
    if (!g || !stage) return;
    const ScreenManager& screens = ScreenManager::Instance();
    const vec3_t ground =
        stage->ProjectScreenPointToGround(screens.pointers[0].position[0], screens.pointers[0].position[1], 0.0f);
    const float radius = ReadScriptBrushRadius();
    const float one = 1.0f, zero = 0.0f, half = 0.5f;
    const int top_left = 0;
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    g->DR_Graphics_SetTextAlign(&top_left);
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(DR_BLEND_NORMAL);
    const float terrain = stage->GetTerrainHeightAtPosition(ground, kNoTerrain);
    g->DR_Graphics_SetDepthDefault(&terrain);
    g->DR_Graphics_SetAlpha(&one);
    EditorScriptBrushPaletteItem* item = SelectedBrushItem(this);
    if (!item) return;
    EditorScriptBrush brush;
    BorrowItem(&brush, *item, radius);
    SquirrelManager& scripts = SquirrelManager::Instance();
    if (brush.vm && scripts.HasFunction(brush.vm, "OnDraw")) {
        const SQInteger point[] = {static_cast<SQInteger>(ground.x), static_cast<SQInteger>(ground.y)};
        CallWithIntegers(brush.vm, "OnDraw", point, 2);
        return;
    }
    int segments = WholeUnits(radius * 0.5f + 10.0f);
    if (segments > kMaxCircleSegments) segments = kMaxCircleSegments;
    DrawCircle(g, ground.x, ground.y, radius, segments);
    g->DR_Graphics_SetDepthDefault(&zero);
    g->DR_Graphics_SetAlpha(&half);
    DrawCircle(g, ground.x, ground.y, radius, segments);
    g->DR_Graphics_SetAlpha(&one);
}
