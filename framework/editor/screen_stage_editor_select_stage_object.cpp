// The stage-object picker screen: loading, the per-frame filters and hover, the highlight of the
// listed object under the pointer, the list, the clicks and the result message.
#include "framework/editor/screen_stage_editor_select_stage_object.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/graphics/draw_values.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_comp_rectangle.h"

namespace {

const int kButtonLeft = 510;
const int kKeyF = 70;
// The side of the square drawn around the listed object under the pointer (pixels).
const float kHighlightSize = 50.0f;
const char* const kFilterScreen = "EditorStageObjectSelectionFilters";

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}
bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

bool IsToolMode(int32_t mode) { return mode >= 2 && mode <= 10; }

// Whether the pointer's slot lies on a shown component (a hidden one, or one fading out to
// nothing, is not there).
bool IsShownAt(const UIComp* comp, float x, float y) { return comp && comp->IsVisible() && comp->ContainsPoint(x, y); }

}  // namespace

ScreenStageEditorSelectStageObject::ScreenStageEditorSelectStageObject() { SetName(kName); }

bool ScreenStageEditorSelectStageObject::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    selector_navigation_off = true;
    chosen.Set(nullptr);
    return_message_key = kDefaultReturnKey;
    LoadUI("editor/ui");
    return true;
}

void ScreenStageEditorSelectStageObject::OnDraw() {
    DrawComponents();
    UICompListbox* list = GetComp<UICompListbox>("ObjectList");
    ScreenManager& screens = Screens();
    const float x = screens.pointers[0].position[0], y = screens.pointers[0].position[1];
    if (!list || !IsShownAt(list, x, y)) return;
    StageObject* object = GetLineObject(list->GetSelectedIndex());
    Stage* stage = Stage::GetActive();
    if (!object || !stage || !dr || !dr->graphics) return;
    draw_values::TextTransform(1.0f, 1.0f, 0.0f);
    draw_values::TextAlign(0);
    draw_values::Alpha(1.0f);
    draw_values::Color(1.0f, 1.0f, 1.0f);
    dr->graphics->DR_Graphics_SetBlend(1);
    screens.ResetLineWidth();
    const vec3_t at = stage->ProjectStagePointToScreen(GetStagePosition(object));
    const float h = kHighlightSize * 0.5f;
    const float x0 = at.x - h, y0 = at.y - h, x1 = at.x + h, y1 = at.y + h;
    draw_values::Line(x0, y0, x1, y0);
    draw_values::Line(x1, y0, x1, y1);
    draw_values::Line(x1, y1, x0, y1);
    draw_values::Line(x0, y1, x0, y0);
}

void ScreenStageEditorSelectStageObject::OnUpdate(float dt) {
    ScreenManager& screens = Screens();
    UICompRectangle* fader = GetComp<UICompRectangle>("fader");
    const float width = static_cast<float>(screens.virtual_width);
    if (fader && fader->rectangle_width != width) fader->SetSize(width, 0.0f);
    camera_controller.Update(true, dt);
    CopyEditorFilters();
    filters.PickUnderPointer(screens.pointers[0].position[0], screens.pointers[0].position[1]);
}

void ScreenStageEditorSelectStageObject::CopyEditorFilters() {
    ScreenStageEditor* editor = ScreenStageEditor::Get();
    if (!editor) return;
    const StageEditorSelection& from = editor->GetSelection();
    filters.include_filter = from.include_filter;
    filters.exclude_filter = from.exclude_filter;
    for (int type = 0; type < 8; type++) filters.type_filters[type] = from.type_filters[type];
}

void ScreenStageEditorSelectStageObject::OnEnter() {
    camera_controller.TargetStageCamera();
    Screens().SetCompVisible(GetComp("ObjectListPanel"), false);
    result_sent = false;
}

void ScreenStageEditorSelectStageObject::Leave() { Screens().PopScreen(this); }

void ScreenStageEditorSelectStageObject::OnBackAction() { Leave(); }

void ScreenStageEditorSelectStageObject::Choose(StageObject* object) {
    chosen.Set(object);
    SendResult();
    Leave();
}

void ScreenStageEditorSelectStageObject::SendResult() {
    if (result_sent) return;
    ScreenManager& screens = Screens();
    // Below the bottom the stack answers its bottom screen: a picker alone on the stack has no
    // caller to answer.
    Screen* caller = screens.GetScreenFromTop(1);
    if (!caller || caller == this) return;
    result_sent = true;
    const StageObject* object = GetStageObject(chosen);
    screens.SendScreenMessageFormat(caller, return_message_key.c_str(), "%d", object ? object->handle_index : 0);
}

bool ScreenStageEditorSelectStageObject::PassesFilters(const StageObject* object) const {
    return object && object->IsSelectable() && filters.PassesFilters(object);
}

void ScreenStageEditorSelectStageObject::FillObjectList() {
    UICompListbox* list = GetComp<UICompListbox>("ObjectList");
    line_objects.Clear();
    if (!list) return;
    list->RemoveAllLines();
    list->ClearSelection();
    Stage* stage = Stage::GetActive();
    if (!stage) return;
    for (int32_t type = 1; type < 8; type++) {
        if (!filters.type_filters[type]) continue;
        for (int i = 0; i < stage->GetNumStageObjectsOfType(type); i++) {
            StageObject* object = stage->GetStageObjectOfType(type, i);
            if (!PassesFilters(object)) continue;
            // Type, PUID, id, chunk and position: enough to tell like objects apart.
            const String description = object->GetDebugDescription();
            list->AddLine(nullptr, "%s", description.c_str());
            // The line keeps a handle rather than the object: an object deleted while the list
            // is shown is then no longer offered.
            StageObjectHandle handle;
            handle.Set(object);
            line_objects.Add(handle);
        }
    }
}

StageObject* ScreenStageEditorSelectStageObject::GetLineObject(int line) const {
    if (line < 0 || line >= line_objects.Count()) return nullptr;
    return GetStageObject(line_objects[line]);
}

bool ScreenStageEditorSelectStageObject::OnClick(UIComp* comp) {
    if (!comp) return false;
    ScreenManager& screens = Screens();
    if (Named(comp, "Cancel")) {
        Leave();
    } else if (Named(comp, "SelectNone")) {
        if (leaving) return true;
        Choose(nullptr);
    } else if (Named(comp, "ToggleList")) {
        UIComp* panel = GetComp("ObjectListPanel");
        if (panel) {
            // A panel fading out counts as hidden: a second click brings it back.
            const bool shown = panel->visible && panel->visibility_animation_state != 2;
            screens.FadeCompVisible(panel, !shown);
        }
        FillObjectList();
    } else if (Named(comp, "ObjectList")) {
        UICompListbox* list = static_cast<UICompListbox*>(comp);
        StageObject* object = comp->type == UICOMP_LISTBOX ? GetLineObject(list->GetSelectedIndex()) : nullptr;
        filters.hovered.Set(IsToolMode(filters.mode) ? nullptr : object);
        filters.Clear();
        screens.SendScreenMessageByName(ScreenStageEditor::kName, "ShowInspectorForSelectedStageObject", nullptr);
        if (object) filters.Add(object);
        if (ScreenStageEditor* editor = ScreenStageEditor::Get()) {
            StageEditorSelection& selection = editor->GetSelection();
            selection.hovered.Set(IsToolMode(selection.mode) ? nullptr : object);
        }
    } else {
        return false;
    }
    return true;
}

bool ScreenStageEditorSelectStageObject::OnDoubleClick(UIComp* comp) {
    if (!Named(comp, "ObjectList") || comp->type != UICOMP_LISTBOX) return false;
    StageObject* object = GetLineObject(static_cast<UICompListbox*>(comp)->GetSelectedIndex());
    if (!object) return false;
    if (!leaving) Choose(object);
    return true;
}

bool ScreenStageEditorSelectStageObject::OnEvent(const dr_event_t* event) {
    if (!event) return false;
    if (camera_controller.HandleEvent(event, false)) return true;
    if (event->type == DR_EVENT_KEY_DOWN) {
        if (event->key.key == kKeyF) {
            if (Screen* screen = Screen::FindScreen(kFilterScreen)) Screens().PushScreen(screen);
        }
        return false;
    }
    if (event->type != DR_EVENT_POINTER_DOWN || event->pointer.button_key != kButtonLeft) return false;
    ScreenManager& screens = Screens();
    const float x = screens.pointers[0].position[0], y = screens.pointers[0].position[1];
    if (screens.GetFirstPointerComp()) return true;
    if (IsShownAt(GetComp("ObjectList"), x, y)) return true;
    StageObject* hovered = GetStageObject(filters.hovered);
    if (!PassesFilters(hovered)) return false;
    if (!leaving) Choose(hovered);
    return true;
}

void ScreenStageEditorSelectStageObject::OnScreenMessage(const char* key, const char* value) {
    if (Is(key, "ReturnMessageKey")) {
        return_message_key = value ? value : "";
    } else if (Is(key, "Message")) {
        Screens().SetCompText(GetComp("Message"), "%s", value ? value : "");
    }
}
