// The end of a run, shared by the death and success screens: the header lines of the run's
// summary and the table of per-player statistics; and the "ItemInfo" overlay that follows the
// item, affix or perk under the pointer.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"

class AffixType;
class GameStats;
class GXItem;
class GXItemAffix;
class Screen;
class UIComp;

namespace RunResults {

// What ShowSummary writes into "disp_bloodstones": the bloodstones the run's end changed, or
// the endless challenge's score with a skull; any other mode leaves that line alone.
enum SummaryMode : int32_t { kBloodstonesGained = 0, kEndlessScore = 1 };

// The screen's textboxes "disp_time" (the world state's run time), "disp_bloodstones" (by mode)
// and "disp_coins" (current minus reference coins, "+" before a gain); a line whose textbox is
// missing, or that needs the world state while there is none, is left as it was. The list is
// not read.
void ShowSummary(Screen* screen, const Array<GameStats*>& stats, int32_t mode, int32_t value);
// Drops every temporary component of the screen, then builds in the container the column
// "fields" with the row labels and a column "player_<index>" per non-null entry with its
// values; with more than one player slot the rows "deaths" and "revives" follow the five
// others, and a value strictly above every other present entry's carries a cup (no cup for a
// tie, nor for an entry with no other present to beat). Without a container only the old
// table goes.
void BuildStatsTable(Screen* screen, UIComp* container, const Array<GameStats*>& stats);

}  // namespace RunResults

namespace ItemInfoTooltip {

// The name the overlay screen is looked up by.
constexpr const char* kScreenName = "ItemInfo";

// `slot` holds the component the overlay follows; the caller keeps it between calls.
// Writes the component into the slot, points the overlay's "info_marker" at it, tells the
// overlay ("source_screen", "NotifyUpdate", "disable_interactions") and shows it: an overlay
// already stacked (even one fading out) is kept instead of added again. False, with nothing
// shown, for a null component or overlay.
bool ShowAtComponent(UIComp* comp, UIComp** slot, Screen* item_info);
// Each gives the overlay its pointer and places it when the component's name has the prefix
// ("details", "item", "item", any); false and nothing done otherwise.
bool ShowItemDetails(UIComp* comp, UIComp** slot, const GXItem* item);
bool ShowItem(UIComp* comp, UIComp** slot, const GXItem* item);
bool ShowAffix(UIComp* comp, UIComp** slot, const GXItemAffix* affix);
bool ShowAffixType(UIComp* comp, UIComp** slot, const AffixType* type);
// Lets the overlay fade out when the component is the one in the slot; the slot keeps it.
void Hide(UIComp* comp, UIComp** slot);

}  // namespace ItemInfoTooltip
