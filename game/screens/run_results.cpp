// The end of a run, shared by the death and success screens: the header lines of the run's
// summary and the table of per-player statistics built at run time in a container component.
#include "game/screens/run_results.h"

#include <stdio.h>
#include <stdint.h>
#include <string.h>

#include "framework/actors/actor_combat.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_aligner.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_set.h"
#include "game/modules/gloomkin_game.h"
#include "game/saves/game_stats.h"
#include "game/saves/world_state.h"

namespace {

constexpr int32_t kCentred = UI_ALIGN_VCENTER | UI_ALIGN_HCENTER;

// One row of the table: its label (a source text), the label's component name and the
// statistic its values show.
struct StatRow {
    const char* label;
    const char* row_name;
    const char* stat;
    bool multiplayer_only;
};

constexpr StatRow kRows[] = {
    {"Coins", "coins", "GS_COINS", false},
    {"Damage Out", "damage", "GS_DAMAGE_DEALT", false},
    {"Damage In", "damage_in", "GS_HP_DEC", false},
    {"Kills", "enemies", "GS_ENEMIES_KILLED", false},
    {"Healing", "healing", "GS_HP_INC", false},
    {"Deaths", "deaths", "GS_DEATHS", true},
    {"Revives", "revives", "GS_REVIVES_DONE", true},
};

// The screen's textbox of that name; null when there is none or it is of another kind.
UICompTextbox* FindTextbox(Screen* screen, const char* name) {
    UIComp* comp = screen ? screen->GetComp(name) : nullptr;
    return comp && comp->type == UICOMP_TEXTBOX ? static_cast<UICompTextbox*>(comp) : nullptr;
}

// The run time in whole milliseconds; a time that is no number or below 0 counts as 0, one
// beyond the 64-bit range is held at its end.
int64_t RunMilliseconds(double seconds) {
    const double ms = seconds * 1000.0;
    if (!(ms > 0.0)) return 0;
    if (ms >= 9.2e18) return INT64_MAX;
    return static_cast<int64_t>(ms);
}

// What the run's end changed of a currency: the current amount minus the reference amount.
double CurrencyChange(GloomkinModuleWorldState* world, const char* currency) {
    return static_cast<double>(world->currencies.GetCurrencyValue(currency)) -
           static_cast<double>(world->run_end_currencies.GetCurrencyValue(currency));
}

const char* GainSign(double change) { return change > 0.0 ? "+" : ""; }

bool ManyPlayerSlots() { return GloomkinGame::Instance().players.count > 1; }

// Whether the list has an entry other than the one at index to compare with.
bool HasRival(const Array<GameStats*>& list, int index) {
    for (int i = 0; i < list.Count(); i++) {
        if (i != index && list[i]) return true;
    }
    return false;
}

// A column of the table in the container: an invisible aligner w wide and 0.8 of the
// container's height, centred, not saved to the UI file.
UIComp* CreateColumn(Screen* screen, UIComp* container, const char* name, float w) {
    UIComp* column = ScreenManager::Instance().CreateComponent(UICOMP_ALIGNER, 0.0f, 0.0f, screen);
    if (!column) return nullptr;
    column->SetParent(container);
    column->SetSize(w, 0.8f * container->height_before_scaling);
    column->interactive = false;
    column->active = true;
    column->SetVisible(true);
    column->save_to_ui_xml = false;
    column->name = name;
    column->UpdateNameHash();
    column->SetAlign(kCentred);
    return column;
}

// One cell of a column, named, centred and coloured; its text is set by the caller.
UICompTextbox* CreateCell(Screen* screen, UIComp* column, const char* name, const float rgba[4]) {
    UIComp* comp = ScreenManager::Instance().CreateComponent(UICOMP_TEXTBOX, 0.0f, 1.0f, screen);
    if (!comp) return nullptr;
    UICompTextbox* cell = static_cast<UICompTextbox*>(comp);
    cell->name = name;
    cell->UpdateNameHash();
    cell->SetLocalize(false);
    cell->save_to_ui_xml = false;
    cell->SetParent(column);
    cell->scale = 0.85f;
    cell->SetAlign(kCentred);
    cell->SetTextAlign(kCentred);
    for (int i = 0; i < 4; i++) cell->color[i] = rgba[i];
    return cell;
}

// The width of the labels' column. Every column of the grid gets the widest one's room, and a
// label (like a value) starts at its column's centre: the room is what keeps the longest label
// ("Damage Out", and its translations) clear of the first player's values beside it.
constexpr float kLabelColumnWidth = 120.0f;

void BuildLabels(Screen* screen, UIComp* container, bool many) {
    UIComp* column = CreateColumn(screen, container, "fields", kLabelColumnWidth);
    if (!column) return;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (const StatRow& row : kRows) {
        if (row.multiplayer_only && !many) continue;
        UICompTextbox* label = CreateCell(screen, column, row.row_name, white);
        if (!label) continue;
        label->SetText("%s", LocalizationManager::Localize(row.label).c_str());
        // The column places its labels itself.
        label->SetAlign(0);
    }
}

void BuildPlayerColumn(Screen* screen, UIComp* container, const Array<GameStats*>& list, int index, bool many) {
    const GameStats* stats = list[index];
    char name[32];
    snprintf(name, sizeof(name), "player_%d", index);
    UIComp* column = CreateColumn(screen, container, name, 5.0f);
    if (!column) return;
    float rgba[4];
    GetPlayerColor(stats->player_index, rgba);
    // Best among nobody is no distinction: a player alone in the list gets no cup.
    const bool rivals = many && HasRival(list, index);
    for (const StatRow& row : kRows) {
        if (row.multiplayer_only && !many) continue;
        UICompTextbox* cell = CreateCell(screen, column, row.stat, rgba);
        if (!cell) continue;
        const double value = stats->GetStatByName(row.stat);
        if (rivals && stats->IsBestAmong(row.stat, list)) {
            cell->SetText("%.0f|#ffffff||img src='ui/gfx/cup.png' scale=0.5 valign='center'|", value);
        } else {
            cell->SetText("%.0f", value);
        }
        cell->SetAlign(0);
    }
}

}  // namespace

namespace RunResults {

void ShowSummary(Screen* screen, const Array<GameStats*>& stats, int32_t mode, int32_t value) {
    (void)stats;
    GloomkinModuleWorldState* world = GetWorldState();
    if (UICompTextbox* time = FindTextbox(screen, "disp_time")) {
        if (world) {
            const int64_t ms = RunMilliseconds(world->last_run_stats.time_spent);
            time->SetText("%s|img src='ui/gfx/clock.png' scale=0.5|", LocalizationManager::Instance().FormatTime(ms));
        }
    }
    if (UICompTextbox* bloodstones = FindTextbox(screen, "disp_bloodstones")) {
        if (mode == kEndlessScore) {
            bloodstones->SetText("%d|img src='ui/gfx/skull.png' scale=0.5|", value);
        } else if (mode == kBloodstonesGained && world) {
            const double change = CurrencyChange(world, "BLOODSTONE");
            bloodstones->SetText("%s%.0f|img src='ui/gfx/bloodstone.png' scale=0.5|", GainSign(change), change);
        }
    }
    if (UICompTextbox* coins = FindTextbox(screen, "disp_coins")) {
        if (world) {
            const double change = CurrencyChange(world, "COIN");
            coins->SetText("%s%.0f|img src='ui/gfx/coin.png' scale=0.5|", GainSign(change), change);
        }
    }
}

void BuildStatsTable(Screen* screen, UIComp* container, const Array<GameStats*>& stats) {
    if (!screen || !screen->ui_set) return;
    // A table built before goes first, whatever it was built in.
    screen->ui_set->RemoveAllTemporaryComponents();
    if (!container) return;
    const bool many = ManyPlayerSlots();
    BuildLabels(screen, container, many);
    for (int i = 0; i < stats.Count(); i++) {
        if (stats[i]) BuildPlayerColumn(screen, container, stats, i, many);
    }
}

}  // namespace RunResults
