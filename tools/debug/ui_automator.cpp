#include "tools/debug/ui_automator.h"

#include <cstring>

#include "engine/audio_input_services/input/key_names.h"
#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "framework/flow/program_info.h"
#include "framework/screens/screen.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp.h"

namespace {

UIAutomator g_ui_automator;

dr_event_t KeyEvent(int32_t type, int32_t key) {
    dr_event_t event;
    memset(&event, 0, sizeof(event));
    event.key.type = type;
    event.key.key = key;
    return event;
}

void PostEvent(const dr_event_t& event) {
    if (dr && dr->DR_PostEvent) dr->DR_PostEvent(&event);
}

bool ScriptFileExists(const char* path) {
    return dr && dr->fs && dr->fs->DR_FileSystem_FileExists && dr->fs->DR_FileSystem_FileExists(path);
}

}  // namespace

UIAutomator& UIAutomator::Instance() { return g_ui_automator; }

void UIAutomator::Init() {
    pending_events.Clear();
    event_timer = 0.0f;
    array_index = -1;
    node_index = 0;
    wait_timer = 0.0f;
    last_action = "";
    marker_x = marker_y = -1000.0f;
    script = nullptr;
    enabled = ProgramInfo::ProductFeatureExists("UI_AUTOMATOR");
    if (enabled && ScriptFileExists(kScriptPath)) {
        script = DataManager::GetProgramInstance().GetDatabase(kScriptPath);
        if (script && script->GetArrayCount() == 0) {
            SERVICE_LOG(1, "UIAutomator: '%s' holds no steps; the automator stays idle.", kScriptPath);
        }
    }
    ScreenManager::Instance().ui_automator = this;
}

void UIAutomator::Shutdown() {
    ScreenManager& manager = ScreenManager::Instance();
    if (manager.ui_automator == this) manager.ui_automator = nullptr;
    pending_events.Clear();
    script = nullptr;
}

DMArray* UIAutomator::CurrentArray() const {
    if (!script || array_index < 0 || array_index >= script->GetArrayCount()) return nullptr;
    return script->GetArrayAt(array_index);
}

DMNode* UIAutomator::CurrentNode() const {
    DMArray* array = CurrentArray();
    if (!array || node_index < 0 || node_index >= array->GetNodeCount()) return nullptr;
    return array->GetNodeAt(node_index);
}

void UIAutomator::MarkUICentre() {
    const ScreenManager& manager = ScreenManager::Instance();
    marker_x = manager.offset_x + static_cast<float>(manager.virtual_width) * 0.5f;
    marker_y = manager.offset_y + static_cast<float>(manager.virtual_height) * 0.5f;
}

void UIAutomator::Update(float dt) {
    if (!enabled) return;
    if (array_index < 0) array_index = 0;
    if (node_index < 0) node_index = 0;
    DMNode* node = CurrentNode();
    if (!node) return;  // no script, or past its last step: idle

    // Key events play out first, one every 0.2 s; no step runs meanwhile. The interval stays
    // armed after the last one, so the first event of a later key press waits it out too.
    if (pending_events.Count() > 0) {
        event_timer -= dt;
        if (event_timer <= 0.0f) {
            event_timer = kEventInterval;
            const dr_event_t event = pending_events[0];
            pending_events.RemoveAt(0);
            PostEvent(event);
        }
        return;
    }

    // The top screen must be there, staying and fully shown in.
    ScreenManager& manager = ScreenManager::Instance();
    Screen* top = manager.GetScreenFromTop(0);
    if (!top || top->leaving || top->transition_phase < 1.0f) return;

    const char* skip_unless = node->GetValue("skip_if_top_screen");
    if (skip_unless && strcmp(top->GetName(), skip_unless) != 0) {
        NextNode();
        return;
    }
    const char* wanted = node->GetValue("top_screen");
    if (wanted && strcmp(top->GetName(), wanted) != 0) return;

    wait_timer += dt;
    if (wait_timer < kStepWait) return;

    // The values are copied: a click or a script may change what the database holds.
    const char* value = node->GetValue("action_click_comp");
    if (value) {
        const String name = value;
        if (UIComp* comp = top->GetComp(name.c_str())) {
            last_action = String::Format("Click '%s'", name.c_str());
            comp->GetScreenPosition(&marker_x, &marker_y);
            if (manager.current_click_slot < 0 || manager.current_click_slot >= ScreenManager::kPointerCount)
                manager.current_click_slot = 0;
            manager.ClickComp(comp, top->ui_set);
        }
    }
    node = CurrentNode();
    value = node ? node->GetValue("action_key_press") : nullptr;
    if (value) {
        const String key_name = value;
        const int key = GetKeyCodeByName(key_name.c_str());
        if (key != 0) {
            pending_events.Add(KeyEvent(DR_EVENT_KEY_DOWN, key));
            pending_events.Add(KeyEvent(DR_EVENT_KEY_UP, key));
        } else {
            SERVICE_LOG(1, "UIAutomator: '%s' names no key.", key_name.c_str());
        }
        last_action = String::Format("Press '%s'", key_name.c_str());
        MarkUICentre();
    }
    // A held key: its down and, in a later step, its up, each through the event queue.
    const struct {
        const char* action;
        int32_t type;
        const char* verb;
    } kHeldKeyActions[] = {{"action_key_down", DR_EVENT_KEY_DOWN, "Hold"},
                           {"action_key_up", DR_EVENT_KEY_UP, "Release"}};
    for (const auto& held : kHeldKeyActions) {
        node = CurrentNode();
        value = node ? node->GetValue(held.action) : nullptr;
        if (!value) continue;
        const String key_name = value;
        const int key = GetKeyCodeByName(key_name.c_str());
        if (key != 0) {
            pending_events.Add(KeyEvent(held.type, key));
        } else {
            SERVICE_LOG(1, "UIAutomator: '%s' names no key.", key_name.c_str());
        }
        last_action = String::Format("%s '%s'", held.verb, key_name.c_str());
        MarkUICentre();
    }
    node = CurrentNode();
    value = node ? node->GetValue("action_run_script") : nullptr;
    if (value) {
        const String text = value;
        SquirrelManager& scripts = SquirrelManager::Instance();
        scripts.ExecString(scripts.GetMainVM(), text.c_str());
        last_action = String::Format("Script '%s'", text.c_str());
        MarkUICentre();
    }
    NextNode();
}

void UIAutomator::NextNode() {
    wait_timer = 0.0f;
    DMNode* node = CurrentNode();
    if (!node) return;
    if (const char* target = node->GetValue("action_goto_node_id")) {
        node_index = CurrentArray()->GetNodeIndex(target);  // -1 (the first node again) when missing
    } else {
        node_index++;
    }
}

void UIAutomator::Draw() {
    if (!enabled || !dr || !dr->graphics) return;
    dr_graphics_api_t* g = dr->graphics;
    const float one = 1.0f, zero = 0.0f;
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    const int align = 0;
    g->DR_Graphics_SetTextAlign(&align);
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(1);
    g->DR_Graphics_SetAlpha(&one);
    if (!last_action.IsEmpty()) {
        ScreenManager::Instance().DrawTooltipBox(last_action.c_str(), marker_x, marker_y, 1.0f);
        return;
    }
    // Before the first action: a red cross at the marker. Filled rectangles need no line width.
    g->DR_Graphics_SetColor(&one, &zero, &zero);
    const float long_side = 20.0f, short_side = 3.0f;
    const float x0 = marker_x - 1.0f, y0 = marker_y - 10.0f;
    g->DR_Graphics_DrawRect(&x0, &y0, &short_side, &long_side);
    const float x1 = marker_x - 10.0f, y1 = marker_y - 1.0f;
    g->DR_Graphics_DrawRect(&x1, &y1, &long_side, &short_side);
    g->DR_Graphics_SetColor(&one, &one, &one);
}
