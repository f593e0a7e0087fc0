// The developer screen listing the timeline's events.
#include "framework/screens/screen_timeline.h"

#include <cstring>

#include "engine/data/data_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/timeline.h"

namespace {

ScreenTimeline* g_screen = nullptr;

}  // namespace

ScreenTimeline* ScreenTimeline::Get() {
    if (!g_screen) g_screen = new ScreenTimeline;
    return g_screen;
}

void ScreenTimeline::Shutdown() {
    delete g_screen;
    g_screen = nullptr;
}

ScreenTimeline::ScreenTimeline() { SetName("Timeline"); }

bool ScreenTimeline::OnLoad() { return LoadUI("ui/"); }

void ScreenTimeline::OnEnter() {
    lines.Clear();
    selected_line = -1;
    const char* file = Timeline::GetActiveTimelineName();
    if (!file) return;
    DMDatabase* database = DataManager::GetProgramInstance().GetDatabase(file);
    const DMArray* events = database ? database->FindArray("timeline") : nullptr;
    if (!events) return;
    for (int i = 0; i < events->GetNodeCount(); i++) {
        const DMNode* node = events->GetNodeAt(i);
        const char* id = node->GetValue("id");
        const char* type = node->GetValue("type");
        EventLine line;
        line.id = id ? id : "";
        if (type && strcmp(type, "GAME") == 0) {
            const char* game = node->GetValue("game");
            line.right_text = String::Format("GAME=%s", game ? game : "");
        } else if (type) {
            line.right_text = type;
        }
        lines.Add(line);
    }
    if (lines.Count() > 0) selected_line = 0;
}

const char* ScreenTimeline::GetSelectedEventId() const {
    if (selected_line < 0 || selected_line >= lines.Count()) return nullptr;
    return lines[selected_line].id.c_str();
}

void ScreenTimeline::OnUpdate(float dt) {
    (void)dt;
    const char* id = GetSelectedEventId();
    TimelineEventInfo info;
    if (!id || !Timeline::GetEventInfo(id, &info)) return;
    ScreenManager& manager = ScreenManager::Instance();
    manager.SetCompText(GetComp("QuestName"), "%s", info.game.c_str());
    manager.SetCompText(GetComp("QuestDesc"), "%s", info.screens.c_str());
}

bool ScreenTimeline::OnClick(UIComp* comp) {
    if (!comp || !strstr(comp->name.c_str(), "Play")) return false;
    const char* id = GetSelectedEventId();
    if (!id) return true;
    const String selected(id);
    Timeline::FastForwardToEvent(selected.c_str());
    return true;
}
