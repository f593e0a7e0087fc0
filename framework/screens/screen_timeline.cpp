// The developer screen listing the timeline's events.
#include "framework/screens/screen_timeline.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/timeline.h"
#include "framework/ui/ui_comp_listbox.h"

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
    UICompListbox* list = GetComp<UICompListbox>("Events");
    const char* file = Timeline::GetActiveTimelineName();
    if (!file) return;
    DMDatabase* database = DataManager::GetProgramInstance().GetDatabase(file);
    const DMArray* events = database ? database->FindArray("timeline") : nullptr;
    if (!events || !list) return;
    list->RemoveAllLines();
    dr_bitmap_t* no_icon = dr && dr->graphics && dr->graphics->DR_Graphics_GetBitmap
                               ? dr->graphics->DR_Graphics_GetBitmap("!NONE")
                               : nullptr;
    for (int i = 0; i < events->GetNodeCount(); i++) {
        const DMNode* node = events->GetNodeAt(i);
        const char* id = node->GetValue("id");
        const char* type = node->GetValue("type");
        const int line = list->AddLine(no_icon, "%s", id ? id : "");
        if (type && strcmp(type, "GAME") == 0) {
            const char* game = node->GetValue("game");
            list->SetLineRightText(line, "GAME=%s", game ? game : "");
        } else if (type) {
            list->SetLineRightText(line, "%s", type);
        }
    }
}

const char* ScreenTimeline::GetSelectedEventId() {
    UICompListbox* list = GetComp<UICompListbox>("Events");
    return list ? list->GetSelectedLineId() : nullptr;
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
