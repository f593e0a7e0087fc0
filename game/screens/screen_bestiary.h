// The bestiary screen "Bestiary": one page per enemy type (bosses last), met enemies in full, the
// others as a question mark and "???", with the enemy's leveling as text and as a developer chart.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/screens/screen.h"
#include "game/levelgen/enemy_leveling.h"

class ActorType;
class Model;
class UICompModel;

class ScreenBestiary : public Screen {
public:
    static constexpr const char* kName = "Bestiary";
    static constexpr const char* kQuestionMarkModel = "models/question-mark.model";
    static constexpr int kStatKinds = 6;
    // The leveling rows asked for each page.
    static constexpr int32_t kLevelCount = 80;
    // The model's turn around z after every page change.
    static constexpr float kBaseAngle = 1.788f;
    // The size the model's largest extent is shown at, in units of the model component's scale:
    // a met enemy, and the question mark of one not met yet.
    static constexpr float kEnemyShownSize = 5.0f;
    static constexpr float kQuestionMarkShownSize = 3.5f;

    // Named "Bestiary"; the UI is loaded from "ui/Bestiary.xml" when the screen is preloaded.
    ScreenBestiary();

    // The UI, the question-mark model and the sorted enemy list: the types of the files of the
    // folder in the game setting "ENEMY_DIR" whose "in_bestiary" is not false. A reload builds
    // the list afresh.
    bool OnLoad() override;
    void OnDraw() override;
    // The developer chart in "viz_marker" (developer mode with its UI only).
    void OnDrawComp(UIComp* comp) override;
    // The page slides with the screen; the right stick of gamepad 0 turns the model; the page
    // buttons show for pointer input, their hints for gamepads.
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction() override;
    // "page_prev"/"page_next" page within the list; "cb_absolute" and "chartcb_<n>" flip their
    // checkbox; "dev_show" (developer mode) makes every enemy count as met from the next page.
    bool OnClick(UIComp* comp) override;
    // A drag on the "scissor" area turns the model; the shoulder buttons of any gamepad page.
    // Every event is handled.
    bool OnEvent(const dr_event_t* event) override;
    // "type" (an ActorType): shows that enemy's page; one not in the list closes the screen.
    void OnScreenPointer(const char* key, void* value) override;

    // Whether a comes before b: non-bosses first; then, when both have existing, different home
    // biomes, the easier biome; else the fewer hit points. Not a strict weak order.
    static bool ComesBefore(const ActorType* a, const ActorType* b);
    // The id of the type's home biome: "compatible_biomes" up to the first ",", else
    // "reference_biome".
    static String HomeBiomeId(const ActorType* type);
    // The page's stat line of kind k over the valid rows.
    static String StatLine(const Array<EnemyLevelRow>& rows, int kind);
    // The value of the kind (0-5) in the row; 0 for any other kind.
    static float StatValue(const EnemyLevelRow& row, int kind);
    // Met: "dev_show" is on or the world state lists the type among its encounters.
    bool IsMet(const ActorType* type) const;
    // Shows the selected page (nothing with an empty list).
    void Refresh();
    // The downward shift, in fractions of the parent's height, that puts the middle of the shown
    // model's height at the component's place (models stand on their origin or float above it).
    static float CentringOffset(const UICompModel* comp);

    int32_t selected = 0;
    Array<ActorType*> enemies;  // the types are the registry's
    Array<EnemyLevelRow> level_rows;
    bool chart_flags[kStatKinds] = {};
    bool show_all = false;
    bool dragging = false;
    int32_t drag_start_x = 0;
    float drag_start_angle = 0.0f;
    Model* question_mark = nullptr;  // the model manager's entry

private:
    void ShowModel(const ActorType* type, bool met);
    void Page(int32_t index);
    void DrawChart(UIComp* comp);
    void DrawCurve(int kind, float w, float h, bool absolute);
};
