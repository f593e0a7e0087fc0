// The world map's decoration of its quest buttons and marker through recording graphics: the
// name plates (a title's as wide as the title) and labels of each kind of quest with their texts,
// places and text scales, the
// dimming while a run is in progress, the plates on a mobile device, the selection rings only
// for a selected button, and the developer overlay.
#include <gtest/gtest.h>

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/profile.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/ui/ui_comp.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/quest.h"
#include "game/levelgen/story.h"
#include "game/modules/gloomkin_game.h"
#include "game/screens/screen_worldmap.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/game/screens/game_screens_fixture.h"

namespace screen_worldmap_draw_test {

const char kPlate[] = "ui/gfx/name-bg.png";
const char kNewBadge[] = "ui/gfx/quests-new.png";
const char kInProgress[] = "ui/gfx/quests-inprogress.png";
const char kSelector[] = "(selector)";
const char kReward500[] = "500|#ffffff||img src='ui/gfx/bloodstone.png' valign='center' scale=0.25|";
const char kLocked[] = "|#ff0000||img src='ui/gfx/locked.png' valign='center' scale=0.75|";
const char kScore42[] = "42|#ffffff||img src='ui/gfx/skull.png' valign='center' scale=0.55|";
const float kW = 100.0f, kH = 80.0f;
// A title's plate (the plate_y of a case showing one): 2 under the button, as wide as the title
// at its scale with 10 at each end, the title's line high with 5 to spare; a short title at 1.5
// is centred 16.5 under the button.
const float kTitlePlate = -1.0f;
const float kTitleY = kH + 2.0f + 0.5f * (16.0f * 1.5f + 5.0f);

// One picture or text drawn, with the state of the moment.
struct Drawn {
    std::string picture;  // empty for a text
    std::string text;
    float x = 0, y = 0, angle = 0, scale = 0;  // a text's scale is the text scale
    float x0 = 0, x1 = 0, y1 = 0;              // a stretched picture: its left, right and bottom
    float alpha = 0, red = 0;
    int blend = 0, align = -1;
};

struct TextState {
    float scale = 1.0f;
    int align = -1;
};

std::vector<Drawn>& Log() {
    static std::vector<Drawn> log;
    return log;
}

TextState& Text() {
    static TextState state;
    return state;
}

bool Near(float a, float b) { return fabsf(a - b) < 1e-3f; }

// The pictures the test hands out by name, and the names back.
std::map<std::string, dr_bitmap_t>& Pictures() {
    static std::map<std::string, dr_bitmap_t> pictures;
    return pictures;
}

std::string NameOf(const dr_bitmap_t* bitmap) {
    for (auto& entry : Pictures()) {
        if (&entry.second == bitmap) return entry.first;
    }
    return "(unknown)";
}

dr_bitmap_t* GetBitmap(const char* name) { return &Pictures()[name]; }

Drawn Now() {
    Drawn d;
    const dr_recording_graphics_state_t* state = DRI_GetRecordingGraphicsState();
    d.alpha = state->color.a;
    d.red = state->color.r;
    d.blend = state->blend;
    d.scale = Text().scale;
    d.align = Text().align;
    return d;
}

float DrawText(dr_font_t*, const float* x, const float* y, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    Drawn d = Now();
    d.text = buffer;
    d.x = *x, d.y = *y;
    Log().push_back(d);
    return 0.0f;
}

void DrawBitmapRS(dr_bitmap_t* bitmap, const float* x, const float* y, const float* angle, const float* scale) {
    Drawn d = Now();
    d.picture = NameOf(bitmap);
    d.x = *x, d.y = *y, d.angle = *angle, d.scale = *scale;
    Log().push_back(d);
}

// A stretched picture is drawn in pieces side by side: one entry for them, centred at x, its top
// at y, its alpha the pieces' own.
void DrawBitmapQuad(dr_bitmap_t* bitmap, const dr_batch_vertex_t* quad) {
    const std::string name = NameOf(bitmap);
    if (!Log().empty() && Log().back().picture == name && Near(Log().back().x1, quad[0].x) &&
        Near(Log().back().y, quad[0].y)) {
        Drawn& joined = Log().back();
        joined.x1 = quad[3].x;
        joined.x = 0.5f * (joined.x0 + joined.x1);
        return;
    }
    Drawn d = Now();
    d.picture = name;
    d.x0 = quad[0].x, d.x1 = quad[3].x, d.y = quad[0].y, d.y1 = quad[3].y;
    d.x = 0.5f * (d.x0 + d.x1);
    d.alpha = static_cast<float>(quad[0].color >> 24) / 255.0f;
    Log().push_back(d);
}

// The measures of the small font the test stands in for: 10 wide a character, 16 high, at the
// text scale.
float GetTextWidth(dr_font_t*, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return 10.0f * static_cast<float>(strlen(buffer)) * Text().scale;
}
float GetTextHeight(dr_font_t*, const char*, ...) { return 16.0f * Text().scale; }

void SetTextTransform(const float* x_scale, const float*, const float*) { Text().scale = *x_scale; }
void SetTextAlign(const int* flags) { Text().align = *flags; }
bool DeveloperMode() { return true; }

class WorldmapDrawTest : public game_screens_test::GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({});
        if (HasFatalFailure()) return;
        dr_graphics_api_t* g = services_.graphics;
        DRI_FillRecordingShapeAndTextSlots(g);
        g->DR_Graphics_DrawText = DrawText;
        g->DR_Graphics_DrawBitmapRS = DrawBitmapRS;
        g->DR_Graphics_DrawBitmapQuad = DrawBitmapQuad;
        g->DR_Graphics_GetTextWidth = GetTextWidth;
        g->DR_Graphics_GetTextHeight = GetTextHeight;
        g->DR_Graphics_SetTextTransform = SetTextTransform;
        g->DR_Graphics_SetTextAlign = SetTextAlign;
        g->DR_Graphics_GetBitmap = GetBitmap;
        Log().clear();
        Text() = TextState();
        Profile::SetCurrent(&profile_);
        world_.emplace();
        for (Biome* biome : {&field_, &marsh_}) biome->key_values.SetKeyValueInteger("min_stones", 500);
        field_.id = "field";
        marsh_.id = "marsh";
        marsh_.unlock_with_static_quest = "NEVER_DONE";
        map_.selector_bitmap = GetBitmap(kSelector);
        map_.transition_phase = 0.8f;
        map_.cycle = 0.5f;
    }

    void TearDown() override {
        world_.reset();
        Profile::SetCurrent(nullptr);
        Log().clear();
        Pictures().clear();
        GameScreenTest::TearDown();
    }

    // A quest of the world in the biome with a short title (none for null).
    Quest* AddQuest(Biome* biome, const char* title, const char* id = "", int32_t required_xp = 0) {
        Quest* quest = new Quest;
        quest->biome = biome;
        quest->id = id;
        quest->required_xp = required_xp;
        quest->seen = true;
        quest->length = 3;
        quest->max_healing_places = 0;
        quest->story = new Story;
        if (title) {
            StoryElement* element = new StoryElement(title);
            element->name = "location_title_short";
            quest->story->elements.Add(element);
        }
        (*world_)->AddQuest(quest);
        return quest;
    }

    Quest* AddEndless(Biome* biome) {
        Quest* quest = AddQuest(biome, "Pit");
        quest->forced_feature = "ENDLESS_CHALLENGE";
        return quest;
    }

    // The button of the quest at the index drawn once; what it drew.
    std::vector<Drawn> DrawButton(int32_t index, const char* name = "quest_0") {
        UIComp button;
        button.name = name;
        button.UpdateNameHash();
        button.user_string = std::to_string(index).c_str();
        button.width = kW * 2.0f;
        button.height = kH * 2.0f;
        button.final_scale = 2.0f;  // w and h are the unscaled size
        Log().clear();
        map_.OnDrawComp(&button);
        EXPECT_TRUE(Near(DRI_GetRecordingGraphicsState()->color.a, 1.0f)) << "the alpha is put back";
        return Log();
    }

    std::vector<Drawn> DrawMarker() {
        UIComp marker;
        marker.name = "draw_marker";
        marker.UpdateNameHash();
        Log().clear();
        map_.OnDrawComp(&marker);
        return Log();
    }

    static std::vector<Drawn> Of(const std::vector<Drawn>& log, const char* picture) {
        std::vector<Drawn> found;
        for (const Drawn& d : log) {
            if (d.picture == picture) found.push_back(d);
        }
        return found;
    }

    static std::vector<Drawn> Texts(const std::vector<Drawn>& log) { return Of(log, ""); }

    void StartRun(const Quest* quest) {
        profile_.SetValue("saved_quest", "current", "WORLD_INDEX", std::to_string(quest->world_index).c_str());
        map_.saved_quest->world_index = quest->world_index;
    }

    DMDatabase database_;
    Profile profile_{&database_};
    std::optional<ScopedWorldState> world_;
    Biome field_, marsh_;  // marsh is locked
    ScreenWorldmap map_;
    UIComp selected_;
};

TEST_F(WorldmapDrawTest, EachKindOfQuestShowsItsPlateAndLabel) {
    struct Expect {
        std::string text;
        float x, y, scale;
    };
    const struct Case {
        const char* what;
        std::function<Quest*()> make;
        float plate_y, plate_scale;          // both 0: no plate; kTitlePlate: the title's plate
        std::vector<Expect> texts;           // the plate's text, then the label
    } cases[] = {
        {"a quest with a reward", [&] { return AddQuest(&field_, "Old Mill"); }, kTitlePlate, 0.0f,
         {{"Old Mill", 0.5f * kW, kTitleY, 1.5f}, {kReward500, 0.5f * kW, kH - 33.0f, 1.26f}}},
        {"a quest without a short title", [&] { return AddQuest(&field_, nullptr); }, kTitlePlate, 0.0f,
         {{"Uncharted", 0.5f * kW, kTitleY, 1.5f}, {kReward500, 0.5f * kW, kH - 33.0f, 1.26f}}},
        {"a completed quest",
         [&] {
             Quest* q = AddQuest(&field_, "Keep");
             q->completed = true;
             return q;
         },
         kTitlePlate, 0.0f, {{"Keep", 0.5f * kW, kTitleY, 1.5f}}},
        {"a static quest still locked", [&] { return AddQuest(&field_, "Gate", "STATIC_GATE", 30); }, 1.17f * kH,
         1.2f,
         {{"7/30|#ffffff||img src='ui/gfx/bloodstone.png' scale=0.45|", 0.5f * kW, 1.13f * kH, 1.25f},
          {kReward500, 0.5f * kW, kH - 33.0f, 1.26f}}},
        {"a static quest unlocked",
         [&] {
             (*world_)->data.unlocks = "STATIC_GATE";
             return AddQuest(&field_, "Gate", "STATIC_GATE", 30);
         },
         kTitlePlate, 0.0f, {{"Gate", 0.5f * kW, kTitleY, 1.5f}, {kReward500, 0.5f * kW, kH - 33.0f, 1.26f}}},
        {"the endless challenge beside another open quest",
         [&] {
             Quest* q = AddEndless(&field_);
             AddQuest(&field_, "Other");
             return q;
         },
         kTitlePlate, 0.0f, {{"Pit", 0.5f * kW, kTitleY, 1.5f}, {kLocked, 0.5f * kW, kH - 33.0f, 1.26f}}},
        {"the endless challenge alone in its biome", [&] { return AddEndless(&field_); }, kTitlePlate, 0.0f,
         {{"Pit", 0.5f * kW, kTitleY, 1.5f}, {kScore42, 0.5f * kW, kH - 33.0f, 1.26f}}},
        {"the endless challenge after a new-game-plus level",
         [&] {
             Quest* q = AddEndless(&field_);
             AddQuest(&field_, "Other");
             (*world_)->data.max_new_game_level = 1;
             return q;
         },
         kTitlePlate, 0.0f, {{"Pit", 0.5f * kW, kTitleY, 1.5f}, {kScore42, 0.5f * kW, kH - 33.0f, 1.26f}}},
        {"the endless challenge of a locked biome", [&] { return AddEndless(&marsh_); }, kTitlePlate, 0.0f,
         {{"Pit", 0.5f * kW, kTitleY, 1.5f}, {"0|#ffffff||img src='ui/gfx/skull.png' valign='center' scale=0.55|",
                                                 0.5f * kW, kH - 33.0f, 1.26f}}},
        {"a quest of a locked biome", [&] { return AddQuest(&marsh_, "Bog"); }, 0.0f, 0.0f, {}},
        {"a quest with a long title, shrunk to the plate's room",
         [&] { return AddQuest(&field_, "The Long Forgotten Hall of Bones"); }, kTitlePlate, 0.0f,
         {{"The Long Forgotten Hall of Bones", 0.5f * kW, kH + 2.0f + 0.5f * (16.0f * 0.71875f + 5.0f), 0.71875f},
          {kReward500, 0.5f * kW, kH - 33.0f, 1.26f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world_.reset();
        world_.emplace();
        (*world_)->currencies.SetCurrencyToValue("BLOODSTONE", 7);
        profile_.SetStat("score_endless_field_1", 42);
        const Quest* quest = c.make();
        const std::vector<Drawn> log = DrawButton(quest->world_index);
        const std::vector<Drawn> plates = Of(log, kPlate);
        if (c.plate_y == 0.0f && c.plate_scale == 0.0f) {
            EXPECT_TRUE(log.empty());
            continue;
        }
        ASSERT_EQ(plates.size(), 1u);
        if (c.plate_y == kTitlePlate) {
            // As wide as the title shown on it, one line high, under the button and centred.
            ASSERT_FALSE(c.texts.empty());
            const float title_width = 10.0f * static_cast<float>(c.texts[0].text.size()) * c.texts[0].scale;
            const Drawn& plate = plates[0];
            EXPECT_TRUE(Near(plate.x, 0.5f * kW) && Near(plate.y, kH + 2.0f)) << plate.x << "," << plate.y;
            EXPECT_TRUE(Near(plate.x1 - plate.x0, title_width + 20.0f)) << plate.x1 - plate.x0;
            EXPECT_TRUE(Near(plate.y1 - plate.y, 16.0f * c.texts[0].scale + 5.0f)) << plate.y1 - plate.y;
            EXPECT_TRUE(Near(plates[0].alpha, map_.transition_phase)) << plates[0].alpha;
        } else {
            EXPECT_TRUE(Near(plates[0].x, 0.5f * kW) && Near(plates[0].y, c.plate_y) &&
                        Near(plates[0].scale, c.plate_scale))
                << plates[0].x << "," << plates[0].y << " x" << plates[0].scale;
        }
        const std::vector<Drawn> texts = Texts(log);
        ASSERT_EQ(texts.size(), c.texts.size());
        for (size_t i = 0; i < texts.size(); i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(texts[i].text, c.texts[i].text);
            EXPECT_TRUE(Near(texts[i].x, c.texts[i].x) && Near(texts[i].y, c.texts[i].y))
                << texts[i].x << "," << texts[i].y;
            EXPECT_TRUE(Near(texts[i].scale, c.texts[i].scale)) << texts[i].scale;
            EXPECT_EQ(texts[i].align, 12) << "centred";
            // The plate's text is black, the label white.
            EXPECT_EQ(texts[i].red, i == 0 ? 0.0f : 1.0f);
        }
        EXPECT_TRUE(Of(log, kNewBadge).empty()) << "seen";
    }
}

TEST_F(WorldmapDrawTest, ARunInProgressDimsEveryOtherQuestAndStopsTheNewBadges) {
    Quest* saved = AddQuest(&field_, "Mill");
    Quest* other = AddQuest(&field_, "Ford");
    saved->seen = other->seen = false;
    const float fade = map_.transition_phase;
    // At phase 0.5 the wobble is (sin(pi / 2) - 0.5) x 0.4.
    const float wobble = 0.2f;
    const struct {
        const char* what;
        bool run;
        const Quest* quest;
        bool badge;
        float alpha, new_angle;
    } cases[] = {
        {"no run", false, other, false, fade, wobble},
        {"the saved quest", true, saved, true, fade, 0.0f},
        {"another quest", true, other, false, fade * 0.3f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        profile_.RemoveArray("saved_quest");
        map_.saved_quest->world_index = -1;
        if (c.run) StartRun(saved);
        const std::vector<Drawn> log = DrawButton(c.quest->world_index);
        const std::vector<Drawn> in_progress = Of(log, kInProgress);
        ASSERT_EQ(in_progress.size(), c.badge ? 1u : 0u);
        if (c.badge) {
            // At phase 0.5 the badge stands 2 sin(-pi / 2) - 3 = -5 high, at 0.45 w.
            EXPECT_TRUE(Near(in_progress[0].x, 0.45f * kW) && Near(in_progress[0].y, -5.0f));
            EXPECT_TRUE(Near(in_progress[0].scale, 1.1f));
        }
        const std::vector<Drawn> badges = Of(log, kNewBadge);
        ASSERT_EQ(badges.size(), 1u);
        EXPECT_TRUE(Near(badges[0].x, 8.0f) && Near(badges[0].y, 12.0f));
        EXPECT_TRUE(Near(badges[0].angle, c.new_angle) && Near(badges[0].scale, 1.0f + c.new_angle));
        EXPECT_TRUE(Near(badges[0].alpha, c.alpha)) << badges[0].alpha;
        const std::vector<Drawn> plates = Of(log, kPlate);
        ASSERT_EQ(plates.size(), 1u);
        EXPECT_TRUE(Near(plates[0].alpha, c.alpha)) << plates[0].alpha;
        const std::vector<Drawn> texts = Texts(log);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_TRUE(Near(texts[0].alpha, c.alpha)) << "the name";
        EXPECT_TRUE(Near(texts[1].alpha, fade)) << "the label is never dimmed";
    }
}

TEST_F(WorldmapDrawTest, AMobileDeviceShowsOnlyTheLockedRequirementPlates) {
    game_screens_test::Features().insert("MOBILE_UI");
    (*world_)->currencies.SetCurrencyToValue("BLOODSTONE", 7);
    (*world_)->data.unlocks = "STATIC_OPEN";
    const struct {
        const char* what;
        Quest* quest;
        std::vector<std::string> texts;
    } cases[] = {
        {"locked requirement", AddQuest(&field_, "Gate", "STATIC_GATE", 30),
         {"7/30|#ffffff||img src='ui/gfx/bloodstone.png' scale=0.45|", kReward500}},
        {"unlocked requirement", AddQuest(&field_, "Door", "STATIC_OPEN", 30), {kReward500}},
        {"plain quest", AddQuest(&field_, "Mill"), {kReward500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Drawn> log = DrawButton(c.quest->world_index);
        EXPECT_EQ(Of(log, kPlate).size(), c.texts.size() == 2 ? 1u : 0u);
        std::vector<std::string> texts;
        for (const Drawn& d : Texts(log)) texts.push_back(d.text);
        EXPECT_EQ(texts, c.texts);
    }
}

TEST_F(WorldmapDrawTest, TheMarkerRingsNeedASelectedButtonAndTheOverlayNeedsDeveloperUI) {
    Quest* quest = AddQuest(&field_, "Mill");
    quest->seed = 4242;
    quest->creation_time = 4;
    (*world_)->data.time = 10;
    StoryElement* title = new StoryElement("The Mill Burns");
    title->name = "title";
    quest->story->elements.Add(title);
    services_.engine->Set(&dr_api_t::DR_IsDeveloperModeEnabled, DeveloperMode);
    const struct {
        const char* what;
        int32_t index;
        bool selected, developer_ui;
        size_t rings;
        bool overlay;
    } cases[] = {
        {"selected", quest->world_index, true, false, 2, false},
        {"hovered only", quest->world_index, false, true, 0, true},
        {"selected with the overlay", quest->world_index, true, true, 2, true},
        {"no quest", 5, true, true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        map_.selected_quest_index = c.index;
        map_.selected_button = c.selected ? &selected_ : nullptr;
        game_screens_test::Features().clear();
        if (c.developer_ui) game_screens_test::Features().insert("DEVELOPER_UI");
        const std::vector<Drawn> log = DrawMarker();
        const std::vector<Drawn> rings = Of(log, kSelector);
        ASSERT_EQ(rings.size(), c.rings);
        if (c.rings == 2) {
            // At phase 0.5 the rings breathe to 1.7 -/+ 0.15, additive, at the marker's origin.
            EXPECT_TRUE(Near(rings[0].scale, 1.55f) && Near(rings[1].scale, 1.85f));
            for (const Drawn& ring : rings) {
                EXPECT_EQ(ring.blend, 2);
                EXPECT_TRUE(Near(ring.x, 0.0f) && Near(ring.y, 0.0f) && Near(ring.alpha, 0.8f));
            }
        }
        const std::vector<Drawn> texts = Texts(log);
        if (!c.overlay) {
            EXPECT_TRUE(texts.empty());
            continue;
        }
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[0].text, "4242");
        EXPECT_TRUE(Near(texts[0].y, -100.0f));
        EXPECT_EQ(texts[1].text, "The Mill Burns");
        EXPECT_TRUE(Near(texts[1].y, -60.0f));
        EXPECT_EQ(texts[2].text.rfind("Ref: 0 Age: 6 Diff: ", 0), 0u) << texts[2].text;
        EXPECT_TRUE(Near(texts[2].y, -80.0f));
        for (const Drawn& text : texts) EXPECT_TRUE(Near(text.alpha, 0.4f)) << "half the fade";
    }
}

}  // namespace screen_worldmap_draw_test
