// The overview screen "Affixes": every affix type of the item database as one table row, grouped
// by item slot, with the columns a designer balances by, a difficulty filter, a booth-mode filter
// and a count per slot; on entry it logs which icon files of "items/affix_icons" an affix uses.
// The table is drawn from the database every frame. It is open in every environment.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/screens/screen.h"

class AffixType;

// UI file "ui/Affixes.xml": the markers "titles" and "draw" (both custom drawn; the scale of
// "draw" scales the table), the touch field "tf" they scroll in, the text "diff" with the buttons
// "diff_minus" and "diff_plus", the check box "booth" and the texts "slot_WEAPON", "slot_TORSO",
// "slot_HEAD", "slot_BOOTS", "slot_TRINKET" and "slot_GLOBAL".
class ScreenAffixes : public Screen {
public:
    static constexpr const char* kName = "Affixes";
    static constexpr const char* kIconFolder = "items/affix_icons";
    static constexpr int kColumnCount = 10;
    // Cells drawn per row: the tenth column has a width and a title only.
    static constexpr int kCellCount = 9;
    static constexpr int kSlotCount = 6;
    // The slots in display order: WEAPON, TORSO, HEAD, BOOTS, TRINKET, GLOBAL.
    static const int32_t kSlots[kSlotCount];

    ScreenAffixes();
    ~ScreenAffixes() override = default;

    // Loads the UI from "ui"; always succeeds.
    bool OnLoad() override;
    // The icon check, then the panel.
    void OnEnter() override;
    // "titles": the title row; "draw": the rows of every slot in display order.
    void OnDrawComp(UIComp* comp) override;
    void OnBackAction() override;
    // "diff_minus", "diff_plus" and "booth" change the filters and refresh; the click is always
    // reported as not handled.
    bool OnClick(UIComp* comp) override;

    // The booth flag from "booth", "diff", the slot counts and the scrolling height.
    void RefreshPanel();
    // Logs "icon in use: %s" for each file of the icon folder whose name occurs in the icon
    // name of a TRINKET or GLOBAL affix type, then "icon NOT in use: %s" for the others.
    void CheckIconUsage();
    // The shown affix types of a slot under the current filters, in database order.
    Array<AffixType*> ShownTypes(int32_t slot) const;
    // The nine cell texts of a type's row.
    static void GetCellTexts(const AffixType* type, String cells[kCellCount]);
    // The damage type a row shows in colour: the status effect's when the type names one, else
    // its own.
    static int32_t GetShownDamageType(const AffixType* type);
    void DrawTitleRow(float x, float y, float s);
    void DrawAffixRow(const AffixType* type, float x, float y, float s);

    float column_widths[kColumnCount] = {100, 170, 300, 70, 100, 100, 100, 70, 100, 100};
    const char* column_titles[kColumnCount] = {"Slot",    "Name",    "Desc",   "Levels",  "Rarity",
                                               "DmgType", "Trigger", "MinDiff", "MaxDiff", ""};
    int32_t current_column = 0;
    float row_height = 24.0f;
    int32_t difficulty_filter = -1;  // -1: any difficulty
    bool booth_mode = false;

private:
    // One cell at (x, y): shrunk to its column, down to a tenth of the row scale.
    void DrawCell(const char* text, float x, float y, float s);
};
