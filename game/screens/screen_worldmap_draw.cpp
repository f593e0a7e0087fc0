// What the world map draws over its quest buttons and its selection marker: the breathing
// selection rings, the in-progress and new badges, the name plates, the reward, score and lock
// labels, and the developer overlay of the selected quest.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "engine/core/dr_api.h"
#include "engine/data/profile.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/renderer/batch_vertex.h"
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
// A quest's name plate: its title at this scale of the small font in the button's units (the
// button is drawn at about two thirds of the map's scale), or smaller for a title wider than
// kPlateTitleRoom; the plate stretches to the title with kPlatePadding at its ends and stays on
// the parchment.
const float kPlateTitleScale = 1.5f;
const float kPlateTitleRoom = 230.0f;
const float kPlatePadding = 10.0f;
// The plate picture's rounded ends: this share of its width at each end is drawn unstretched.
const float kPlateEndShare = 0.2f;
// A plate above its ring leaves this room (button units) for the ring's reward label.
const float kPlateAboveGap = 14.0f;

// A rectangle on the window, in pixels.
struct ScreenBox {
    float x0, y0, x1, y1;
};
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

// A picture stretched from (x0, y0) to (x1, y1), its ends (end_share of its width each) kept at
// the height's proportions so rounded ends stay round; white at the given opacity.
void StretchedPicture(const char* name, float x0, float y0, float x1, float y1, float end_share, float alpha) {
    dr_bitmap_t* bitmap = G() && G()->DR_Graphics_GetBitmap ? G()->DR_Graphics_GetBitmap(name) : nullptr;
    if (!bitmap || !G()->DR_Graphics_DrawBitmapQuad) return;
    const float depth = G()->DR_Graphics_GetDepthDefault ? G()->DR_Graphics_GetDepthDefault() : 0.0f;
    const float a = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
    const uint32_t colour = static_cast<uint32_t>(a * 255.0f) << 24 | 0xffffffu;
    // A picture of no known size is stretched whole.
    float end = bitmap->height > 0 ? end_share * static_cast<float>(bitmap->width) * (y1 - y0) /
                                         static_cast<float>(bitmap->height)
                                   : 0.0f;
    if (2.0f * end > x1 - x0) end = 0.5f * (x1 - x0);
    const float xs[4] = {x0, x0 + end, x1 - end, x1};
    const float us[4] = {0.0f, end_share, 1.0f - end_share, 1.0f};
    for (int i = 0; i < 3; i++) {
        const dr_batch_vertex_t quad[4] = {
            {xs[i], y0, depth, colour, us[i], 0.0f},
            {xs[i + 1], y0, depth, colour, us[i + 1], 0.0f},
            {xs[i], y1, depth, colour, us[i], 1.0f},
            {xs[i + 1], y1, depth, colour, us[i + 1], 1.0f},
        };
        G()->DR_Graphics_DrawBitmapQuad(bitmap, quad);
    }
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
    float alpha = 1.0f;
    // The parchment's left and right edges in the button's units.
    float map_left = -1e6f, map_right = 1e6f;
    // The title's plate stands above the ring (a neighbour's ring or plate is below it).
    bool plate_above = false;
};

// What a quest button shows, or false for a button that draws nothing (no quest, a locked biome).
bool ReadView(const ScreenWorldmap& map, GloomkinModuleWorldState* world, const UIComp* comp, QuestView* view) {
    const char* index_text = comp->user_string.c_str();
    view->quest = world ? world->GetQuestAt(index_text && index_text[0] ? atoi(index_text) : 0) : nullptr;
    if (!view->quest) return false;
    if (!BiomeDatabase::IsBiomeUnlocked(view->quest->biome) && !ScreenQuestDetails::IsEndlessChallenge(view->quest)) {
        return false;
    }
    view->in_run = RunInProgress();
    view->saved = map.saved_quest && view->quest->world_index == map.saved_quest->world_index;
    view->alpha = view->in_run && !view->saved ? map.transition_phase * 0.3f : map.transition_phase;
    OwnSize(comp, &view->w, &view->h);
    if (comp->parent && comp->final_scale > 0.0f) {
        float left = 0.0f, top = 0.0f, map_left = 0.0f, map_top = 0.0f;
        comp->GetTopLeft(&left, &top);
        comp->parent->GetTopLeft(&map_left, &map_top);
        view->map_left = (map_left - left) / comp->final_scale;
        view->map_right = (map_left + comp->parent->width - left) / comp->final_scale;
    }
    return true;
}

// Whether the quest shows its title on a plate (a locked quest shows the bloodstones it waits for
// instead; the touch layout shows no plates).
bool ShowsTitlePlate(const Quest* quest) {
    return !(quest->required_xp > 0 && ScreenQuestDetails::IsQuestLocked(quest)) &&
           !ProgramInfo::ProductFeatureExists("MOBILE_UI");
}

// A title's plate in the button's units: the title's scale, the plate's rectangle.
struct TitlePlate {
    float scale = 0.0f;
    float text_height = 0.0f;
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};

// The quest's title plate: large enough to read, as wide as the title, below the ring or above
// it, moved along so it stays on the parchment. False without a font to measure with.
bool MeasureTitlePlate(const QuestView& view, const char* title, TitlePlate* plate) {
    dr_font_t* font = GloomkinGame::Instance().resources.font_small;
    if (!G() || !G()->DR_Graphics_GetTextWidth || !G()->DR_Graphics_GetTextHeight) return false;
    TextScale(1.0f);
    TextWrapAndSpacing(0.0f, 0.0f);
    const float width = G()->DR_Graphics_GetTextWidth(font, "%s", title);
    plate->text_height = G()->DR_Graphics_GetTextHeight(font, "%s", "Ag");
    plate->scale = kPlateTitleScale;
    if (width * plate->scale > kPlateTitleRoom && width > 0.0f) plate->scale = kPlateTitleRoom / width;
    const float plate_w = width * plate->scale + 2.0f * kPlatePadding;
    const float plate_h = plate->text_height * plate->scale + 0.5f * kPlatePadding;
    float x = 0.5f * view.w;
    if (x + 0.5f * plate_w > view.map_right) x = view.map_right - 0.5f * plate_w;
    if (x - 0.5f * plate_w < view.map_left) x = view.map_left + 0.5f * plate_w;
    plate->x0 = x - 0.5f * plate_w;
    plate->x1 = x + 0.5f * plate_w;
    plate->y0 = view.plate_above ? -plate_h - kPlateAboveGap : view.h + 2.0f;
    plate->y1 = plate->y0 + plate_h;
    return true;
}

void DrawTitlePlate(const QuestView& view, const char* title) {
    TitlePlate plate;
    if (!MeasureTitlePlate(view, title, &plate)) return;
    StretchedPicture(kNamePlate, plate.x0, plate.y0, plate.x1, plate.y1, kPlateEndShare, view.alpha);
    TextScale(plate.scale);
    Color(0.0f, 0.0f, 0.0f);
    Text(0.5f * (plate.x0 + plate.x1), 0.5f * (plate.y0 + plate.y1), title);
}

// A rectangle of the button's units on the window.
ScreenBox ToWindow(const UIComp* comp, float x0, float y0, float x1, float y1) {
    float left = 0.0f, top = 0.0f;
    comp->GetTopLeft(&left, &top);
    const float s = comp->final_scale;
    return {left + x0 * s, top + y0 * s, left + x1 * s, top + y1 * s};
}

float OverlapArea(const ScreenBox& a, const ScreenBox& b) {
    const float w = fminf(a.x1, b.x1) - fmaxf(a.x0, b.x0), h = fminf(a.y1, b.y1) - fmaxf(a.y0, b.y0);
    return w > 0.0f && h > 0.0f ? w * h : 0.0f;
}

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
    } else {
        DrawTitlePlate(view, title.c_str());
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

// Whether the button's title plate stands above its ring: the buttons are taken in their order,
// each plate below its ring unless above it would cover less of the other buttons' rings and of
// the plates placed before it; so close neighbours put their titles on either side.
bool PlateAbove(const ScreenWorldmap& map, GloomkinModuleWorldState* world, const UIComp* wanted) {
    std::vector<ScreenBox> rings, plates;
    std::vector<const UIComp*> shown;
    for (const UIComp* comp : map.quest_buttons) {
        QuestView view;
        if (!comp || !comp->IsVisible() || !ReadView(map, world, comp, &view)) continue;
        shown.push_back(comp);
        rings.push_back(ToWindow(comp, 0.0f, 0.0f, view.w, view.h));
    }
    for (size_t i = 0; i < shown.size(); i++) {
        QuestView view;
        ReadView(map, world, shown[i], &view);
        bool above = false;
        if (ShowsTitlePlate(view.quest)) {
            const String title = ShortTitle(view.quest);
            ScreenBox sides[2];
            for (int side = 0; side < 2; side++) {
                view.plate_above = side == 1;
                TitlePlate plate;
                if (!MeasureTitlePlate(view, title.c_str(), &plate)) return false;
                sides[side] = ToWindow(shown[i], plate.x0, plate.y0, plate.x1, plate.y1);
            }
            // What of the other rings and the plates placed before a side would cover.
            auto covered = [&](const ScreenBox& box) {
                float area = 0.0f;
                for (size_t j = 0; j < shown.size(); j++) {
                    if (j != i) area += OverlapArea(box, rings[j]);
                }
                for (const ScreenBox& placed : plates) area += OverlapArea(box, placed);
                return area;
            };
            above = covered(sides[1]) < covered(sides[0]);
            plates.push_back(sides[above ? 1 : 0]);
        }
        if (shown[i] == wanted) return above;
    }
    return false;
}

void DrawQuestButton(const ScreenWorldmap& map, UIComp* comp) {
    GloomkinModuleWorldState* world = GetWorldState();
    QuestView view;
    if (!ReadView(map, world, comp, &view)) return;
    view.plate_above = PlateAbove(map, world, comp);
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
