// What the world map draws over its quest buttons and its selection marker: the breathing
// selection rings, the in-progress and new badges, the name plates, the reward, score and lock
// labels, and the developer overlay of the selected quest.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/core/dr_api.h"
#include "engine/data/profile.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/fonts/text_layout.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/quest.h"
#include "game/levelgen/story.h"
#include "game/modules/gloomkin_game.h"
#include "game/saves/world_state.h"
#include "game/screens/screen_quest_details.h"
#include "game/screens/screen_worldmap.h"

namespace {

const float kPi = 3.14159265358979f;
const char kInProgressBadge[] = "ui/gfx/quests-inprogress.png";
const char kNewBadge[] = "ui/gfx/quests-new.png";
const char kNamePlate[] = "ui/gfx/name-bg.png";
const char kBloodstoneProgress[] = "%d/%d|#ffffff||img src='ui/gfx/bloodstone.png' scale=0.45|";
const char kEndlessScore[] = "%d|#ffffff||img src='ui/gfx/skull.png' valign='center' scale=0.55|";
const char kEndlessLocked[] = "|#ff0000||img src='ui/gfx/locked.png' valign='center' scale=0.75|";
const char kReward[] = "%d|#ffffff||img src='ui/gfx/bloodstone.png' valign='center' scale=0.25|";
const float kTextScale = 0.86f;
const float kLabelScale = 1.26f;
// The renderer's blend modes (its header clashes with the program information here).
const int kBlendNormal = 1;
const int kBlendAdditive = 2;

// ---- Guarded drawing calls: a slot the services table leaves empty draws nothing. ----

dr_graphics_api_t* G() { return dr ? dr->graphics : nullptr; }

void Alpha(float alpha) {
    if (G() && G()->DR_Graphics_SetAlpha) G()->DR_Graphics_SetAlpha(&alpha);
}

void Color(float red, float green, float blue) {
    if (G() && G()->DR_Graphics_SetColor) G()->DR_Graphics_SetColor(&red, &green, &blue);
}

void Blend(int mode) {
    if (G() && G()->DR_Graphics_SetBlend) G()->DR_Graphics_SetBlend(mode);
}

void TextScale(float scale) {
    const float angle = 0.0f;
    if (G() && G()->DR_Graphics_SetTextTransform) G()->DR_Graphics_SetTextTransform(&scale, &scale, &angle);
}

void TextAlign(int flags) {
    if (G() && G()->DR_Graphics_SetTextAlign) G()->DR_Graphics_SetTextAlign(&flags);
}

void TextWrapAndSpacing(float width, float spacing) {
    if (G() && G()->DR_Graphics_SetTextWrapWidth) G()->DR_Graphics_SetTextWrapWidth(&width);
    if (G() && G()->DR_Graphics_SetTextLineSpacing) G()->DR_Graphics_SetTextLineSpacing(&spacing);
}

// A picture of the engine's cache, centred at (x, y).
void Picture(dr_bitmap_t* bitmap, float x, float y, float angle, float scale) {
    if (bitmap && G() && G()->DR_Graphics_DrawBitmapRS) G()->DR_Graphics_DrawBitmapRS(bitmap, &x, &y, &angle, &scale);
}

void NamedPicture(const char* name, float x, float y, float angle, float scale) {
    if (G() && G()->DR_Graphics_GetBitmap) Picture(G()->DR_Graphics_GetBitmap(name), x, y, angle, scale);
}

// One text in the small font; the texts come from data, so they are always arguments.
void Text(float x, float y, const char* text) {
    if (G() && G()->DR_Graphics_DrawText) {
        G()->DR_Graphics_DrawText(GloomkinGame::Instance().resources.font_small, &x, &y, "%s", text ? text : "");
    }
}

// A title on a name plate drawn plate_scale times its size: at the scale, or smaller when the
// title would run past the plate's ends.
void PlateText(float x, float y, const char* text, float scale, float plate_scale) {
    float fit = scale;
    dr_bitmap_t* plate = G() && G()->DR_Graphics_GetBitmap ? G()->DR_Graphics_GetBitmap(kNamePlate) : nullptr;
    if (plate && plate->width > 0 && G()->DR_Graphics_GetTextWidth) {
        TextScale(1.0f);
        const float width = G()->DR_Graphics_GetTextWidth(GloomkinGame::Instance().resources.font_small, "%s",
                                                          text ? text : "");
        const float room = 0.78f * static_cast<float>(plate->width) * plate_scale;
        if (width * scale > room && width > 0.0f) fit = room / width;
    }
    TextScale(fit);
    Text(x, y, text);
}

void Number(float x, float y, const char* format, int32_t value) {
    char text[256];
    snprintf(text, sizeof text, format, static_cast<int>(value));
    Text(x, y, text);
}

// ---- What the decoration reads. ----

// The composed text of the story element; empty without one.
String StoryText(Quest* quest, const char* element_id) {
    Story* story = quest ? quest->GetStory() : nullptr;
    const StoryElement* element = story ? story->GetElement(element_id) : nullptr;
    String text;
    if (element) StoryElement::ComposeText(element, &text);
    return text;
}

// The quest's short location title; "Uncharted" when its story has none.
String ShortTitle(Quest* quest) {
    Story* story = quest->GetStory();
    const StoryElement* element = story ? story->GetElement("location_title_short") : nullptr;
    if (!element) return LocalizationManager::Localize("Uncharted");
    String text;
    StoryElement::ComposeText(element, &text);
    return text;
}

bool RunInProgress() {
    const Profile* profile = Profile::GetCurrent();
    return profile && profile->GetNumberOfValuesInArrayNode("saved_quest", "current") > 0;
}

// The component's width and height in its own unscaled units.
void OwnSize(const UIComp* comp, float* w, float* h) {
    const bool scaled = comp->final_scale != 0.0f;
    *w = scaled ? comp->width / comp->final_scale : 0.0f;
    *h = scaled ? comp->height / comp->final_scale : 0.0f;
}

// The endless challenge is open once its biome has no other open quest or a new-game-plus
// level was reached.
bool EndlessOpen(const GloomkinModuleWorldState& world, const Quest* quest) {
    return world.CountOpenQuests(quest->biome, quest) == 0 || world.GetNewGameLevel() > 0 ||
           world.GetMaxNewGameLevel() > 0;
}

// ---- The marker. ----

void DrawDeveloperOverlay(const ScreenWorldmap& map, const GloomkinModuleWorldState& world, Quest* quest) {
    Alpha(map.transition_phase * 0.5f);
    Number(0.0f, -100.0f, "%d", quest->GetSeed());
    Text(0.0f, -60.0f, StoryText(quest, "title").c_str());
    const int32_t level = world.GetNewGameLevel();
    char line[256];
    snprintf(line, sizeof line, "Ref: %d Age: %d Diff: %d (%d  - %d)", static_cast<int>(quest->world_index),
             static_cast<int>(world.GetWorldTime() - quest->creation_time),
             static_cast<int>(quest->GetBaseDifficulty()),
             static_cast<int>(world.GetQuestMinDifficulty(quest->biome, quest, level)),
             static_cast<int>(world.GetQuestMaxDifficulty(quest->biome, quest, level)));
    Text(0.0f, -80.0f, line);
}

void DrawMarker(const ScreenWorldmap& map, UIComp* comp) {
    const GloomkinModuleWorldState* world = GetWorldState();
    Quest* quest = world ? world->GetQuestAt(map.selected_quest_index) : nullptr;
    if (!quest) return;
    comp->PushTransform();
    Color(1.0f, 1.0f, 1.0f);
    Blend(kBlendAdditive);
    Alpha(map.transition_phase);
    if (map.selected_button) {
        // Two rings breathing against each other between 1.55 and 1.85, once a second.
        const float breath = (sinf(kPi * map.cycle) - 0.5f) * 0.3f;
        Picture(map.selector_bitmap, 0.0f, 0.0f, 0.0f, 1.7f - breath);
        Picture(map.selector_bitmap, 0.0f, 0.0f, 0.0f, 1.7f + breath);
    }
    Blend(kBlendNormal);
    if (GloomkinGame::IsDeveloperMode() && ProgramInfo::ProductFeatureExists("DEVELOPER_UI")) {
        DrawDeveloperOverlay(map, *world, quest);
    }
    comp->PopTransform();
}

// ---- A quest button. ----

struct QuestView {
    Quest* quest = nullptr;
    float w = 0.0f, h = 0.0f;
    bool in_run = false, saved = false;
};

void DrawNamePlate(GloomkinModuleWorldState* world, const QuestView& view, const String& title) {
    const Quest* quest = view.quest;
    const float x = 0.5f * view.w;
    // The plate's text is centred on it whichever button is drawn first.
    TextAlign(DR_ALIGN_CENTER);
    char text[256];
    if (quest->required_xp > 0 && ScreenQuestDetails::IsQuestLocked(quest)) {
        TextScale(1.25f);
        NamedPicture(kNamePlate, x, 1.17f * view.h, 0.0f, 1.2f);
        snprintf(text, sizeof text, kBloodstoneProgress, static_cast<int>(world->GetBloodStones()),
                 static_cast<int>(quest->required_xp));
        Color(0.0f, 0.0f, 0.0f);
        Text(x, 1.13f * view.h, text);
    } else if (ProgramInfo::ProductFeatureExists("MOBILE_UI")) {
        return;
    } else if (quest->required_xp > 0) {
        NamedPicture(kNamePlate, x, 1.22f * view.h, 0.0f, 1.3f);
        Color(0.0f, 0.0f, 0.0f);
        PlateText(x, 1.13f * view.h, title.c_str(), 1.16f, 1.3f);
    } else {
        NamedPicture(kNamePlate, x, 1.17f * view.h, 0.0f, 1.2f);
        Color(0.0f, 0.0f, 0.0f);
        PlateText(x, 1.06f * view.h, title.c_str(), kTextScale, 1.2f);
    }
}

void DrawLabel(GloomkinModuleWorldState* world, const QuestView& view) {
    Quest* quest = view.quest;
    const float x = 0.5f * view.w, y = view.h - 33.0f;
    if (ScreenQuestDetails::IsEndlessChallenge(quest)) {
        if (!EndlessOpen(*world, quest)) {
            Text(x, y, kEndlessLocked);
            return;
        }
        char stat[160];
        snprintf(stat, sizeof stat, "score_endless_%s_1", quest->biome ? quest->biome->id.c_str() : "");
        const Profile* profile = Profile::GetCurrent();
        Number(x, y, kEndlessScore, profile ? profile->GetStat(stat) : 0);
    } else if (!quest->completed) {
        const int32_t reward = quest->GetBloodstoneReward();
        if (reward > 0) Number(x, y, kReward, reward);
    }
}

void DrawQuestDecoration(const ScreenWorldmap& map, GloomkinModuleWorldState* world, const QuestView& view,
                         UIComp* comp) {
    Quest* quest = view.quest;
    const float fade = map.transition_phase;
    comp->PushTransform();
    if (view.saved) NamedPicture(kInProgressBadge, 0.45f * view.w, 2.0f * sinf(-kPi * map.cycle) - 3.0f, 0.0f, 1.1f);
    // Every quest but the run in progress is dimmed up to the label.
    Alpha(view.in_run && !view.saved ? fade * 0.3f : fade);
    if (!quest->seen) {
        // The new badge wobbles while no run is in progress.
        const float wobble = view.in_run ? 0.0f : (sinf(kPi * map.cycle) - 0.5f) * 0.4f;
        NamedPicture(kNewBadge, 8.0f, 12.0f, wobble, 1.0f + wobble);
    }
    Blend(kBlendNormal);
    const String title = ShortTitle(quest);
    TextScale(kTextScale);
    Color(1.0f, 1.0f, 1.0f);
    TextWrapAndSpacing(140.0f, -8.9f);
    DrawNamePlate(world, view, title);
    Alpha(fade);
    Color(1.0f, 1.0f, 1.0f);
    TextScale(kLabelScale);
    TextAlign(DR_ALIGN_CENTER);
    DrawLabel(world, view);
    TextScale(kTextScale);
    comp->PopTransform();
}

void DrawQuestButton(const ScreenWorldmap& map, UIComp* comp) {
    GloomkinModuleWorldState* world = GetWorldState();
    const char* index_text = comp->user_string.c_str();
    QuestView view;
    view.quest = world ? world->GetQuestAt(index_text && index_text[0] ? atoi(index_text) : 0) : nullptr;
    if (!view.quest) return;
    if (!BiomeDatabase::IsBiomeUnlocked(view.quest->biome) && !ScreenQuestDetails::IsEndlessChallenge(view.quest)) {
        return;
    }
    view.in_run = RunInProgress();
    view.saved = map.saved_quest && view.quest->world_index == map.saved_quest->world_index;
    OwnSize(comp, &view.w, &view.h);
    DrawQuestDecoration(map, world, view, comp);
}

}  // namespace

void ScreenWorldmap::OnDrawComp(UIComp* comp) {
    if (!comp) return;
    Alpha(transition_phase);
    const char* comp_name = comp->name.c_str();
    if (strcmp(comp_name, "draw_marker") == 0) DrawMarker(*this, comp);
    if (strstr(comp_name, "quest")) DrawQuestButton(*this, comp);
    ScreenManager::Instance().ResetLineWidth();
    Alpha(1.0f);
}
