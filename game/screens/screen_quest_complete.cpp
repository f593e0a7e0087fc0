// The quest's victory screen "QuestComplete": the quest's name and what the run brought home
// (coins, bloodstones, enemies slain, loot found and the time it took), and a way back to the
// hub: its button, or any key, click or controller button once the screen is shown.
#include "game/screens/screen_quest_complete.h"

#include <string.h>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_event.h"
#include "engine/core/service_messages.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/levelgen/quest.h"
#include "game/levelgen/story.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/stats_module.h"
#include "game/saves/game_stats.h"
#include "game/saves/world_state.h"
#include "game/screens/screen_story_begin.h"

namespace {

// The victory track plays while the screen is up; the hub's own music follows in the hub.
const char kVictoryMusic[] = "music/victory-theme";

void SetNumber(Screen* screen, const char* name, int32_t value) {
    if (UICompTextbox* text = screen->GetComp<UICompTextbox>(name)) text->SetText("%d", static_cast<int>(value));
}

}  // namespace

void QuestGains::AddPlayers(const Array<GameStats*>& players) {
    for (int i = 0; i < players.Count(); i++) {
        const GameStats* stats = players[i];
        if (!stats) continue;
        coins += stats->coins;
        bloodstones += stats->bloodstones;
        kills += stats->enemies_killed;
        loot += stats->loot_found;
        if (stats->time_spent > seconds) seconds = stats->time_spent;
    }
}

ScreenQuestComplete::ScreenQuestComplete() { SetName(kName); }

bool ScreenQuestComplete::OnLoad() {
    LoadUI("ui");
    return true;
}

void ScreenQuestComplete::OnDraw() {
    opaque = !leaving && transition_phase >= 1.0f;
    DrawComponents();
}

String ScreenQuestComplete::QuestName(Quest* quest) {
    if (!quest) return String("");
    Story* story = quest->GetStory();
    const StoryElement* element = story ? story->GetElement("title") : nullptr;
    String text;
    if (element) StoryElement::ComposeText(element, &text);
    if (text.IsEmpty()) text = quest->id;
    return text;
}

void ScreenQuestComplete::OnScreenMessage(const char* key, const char* value) {
    (void)value;
    if (!key || strcmp(key, "get_stats") != 0) return;
    GloomkinGame& game = GloomkinGame::Instance();
    gains = QuestGains();
    gains.quest_name = QuestName(game.level_flow.current_quest);
    if (game.stats) gains.AddPlayers(game.stats->GetPlayersGameStats());
}

void ScreenQuestComplete::OnEnter() {
    pointer_down = false;
    continued = false;
    AudioManager& audio = AudioManager::Get();
    if (dr_sound_t* sound = GloomkinGame::Instance().resources.sound_quest_complete) audio.PlaySound(sound, 1.0f, 0.0f, 1.0f);
    audio.PlayMusicByName(kVictoryMusic);
    // The reward is paid while the quest completes, before the screen comes up.
    const GloomkinModuleWorldState* world = GetWorldState();
    gains.reward = world ? static_cast<int32_t>(world->last_quest_reward) : 0;
    ShowGains();
}

void ScreenQuestComplete::ShowGains() {
    if (UICompTextbox* name = GetComp<UICompTextbox>("quest_name")) name->SetText("%s", gains.quest_name.c_str());
    SetNumber(this, "coins", gains.coins);
    SetNumber(this, "bloodstones", gains.bloodstones + gains.reward);
    SetNumber(this, "kills", gains.kills);
    SetNumber(this, "loot", gains.loot);
    if (UICompTextbox* time = GetComp<UICompTextbox>("time")) {
        const double ms = gains.seconds * 1000.0;
        const int64_t whole = ms > 0.0 && ms < 9.2e18 ? static_cast<int64_t>(ms) : 0;
        time->SetText("%s", LocalizationManager::Instance().FormatTime(whole));
    }
}

void ScreenQuestComplete::Continue() {
    if (continued) return;
    continued = true;
    SERVICE_DEBUG("QuestComplete: back to the hub.");
    GloomkinGame::Instance().ReturnToHub(false);
}

bool ScreenQuestComplete::OnEvent(const dr_event_t* event) {
    if (!event || continued) return false;
    // The press that ended the level does not also close the screen: it must be fully shown.
    const bool ready = !leaving && transition_phase >= 1.0f;
    switch (event->type) {
        case DR_EVENT_KEY_DOWN:
            // A key held since the level (its repeats are no changes) does not count.
            if (!ready || !event->key.changed || !ScreenStoryBegin::IsPageKey(event->key.key)) return false;
            Continue();
            return true;
        case DR_EVENT_POINTER_DOWN:
            pointer_down = ready;
            return false;
        case DR_EVENT_POINTER_UP:
            if (!pointer_down || !ready) return false;
            pointer_down = false;
            Continue();
            return true;
        default:
            return false;
    }
}

void ScreenQuestComplete::OnBackAction() { Continue(); }

bool ScreenQuestComplete::OnClick(UIComp* comp) {
    if (comp && strcmp(comp->name.c_str(), "continue") == 0) Continue();
    return true;
}
