// The developer screen "EnemyInfo", the enemy encyclopedia: a table of the registered enemy types
// with their damage, threat per level and the biomes they appear in, drawn by the screen itself.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "framework/screens/screen.h"

class ActorType;

class ScreenEnemyInfo : public Screen {
public:
    static constexpr const char* kName = "EnemyInfo";
    static constexpr int kColumnCount = 11;
    // The enemy files listed for the table.
    static constexpr const char* kEnemyFolder = "actors/enemies";
    // The file whose arrays (named like the types) hold the threat of each level.
    static constexpr const char* kLevelingFile = "enemy-leveling.xml";

    // Named "EnemyInfo"; the UI is loaded from "ui/EnemyInfo.xml" when the screen is preloaded.
    ScreenEnemyInfo();

    // The UI, then the list: every already registered type of an "*.xml" file under the enemy
    // folder whose "compatible_biomes" is not empty, sorted. A second load (a UI reload) builds
    // the list afresh instead of adding to it.
    bool OnLoad() override;
    // "titles": the header row at its centre; "draw": one row per enemy from its centre down.
    void OnDrawComp(UIComp* comp) override;
    // The touch field "tf" scrolls over the rows: its content height fits the table.
    void OnEnter() override;
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;

    // True when a comes before b: bosses first, then by the first of "dungeon", "sewers",
    // "undervault", "palace" only one of the two can appear in (that one first).
    static bool CompareEnemies(const ActorType* a, const ActorType* b);
    // The titles from (x, y), each advancing by its column width x s.
    void DrawHeaderRow(float x, float y, float s);
    // One type's cells from (x, y); light green when the mouse is within 10 x s of the row.
    void DrawEnemyRow(const ActorType* type, float x, float y, float s);

    float columnWidths[kColumnCount] = {150, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    const char* columnTitles[kColumnCount] = {"Type",     "Damage",   "Threat_0", "Threat_1",   "Threat_2", "Threat_3",
                                              "Threat_4", "dungeon",  "sewers",   "undervault", "palace"};
    int32_t currentColumn = 0;
    float rowHeight = 24.0f;
    // The listed types, in table order; the array is owned, the types are not.
    Array<ActorType*> enemies;

private:
    // One cell at (x, y), its text shrunk to the column (down to a tenth) and wrapped beyond.
    void DrawCell(const char* text, float x, float y, float s);
};
