// The fog of war: the grid sized from the stage, and the players clearing it as they move.
#include "game/modules/fog_of_war_module.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/dr_api.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/stage.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/player_data_base.h"

namespace {

// The player's extra reveal radius in cells, from its stat modifiers; 0 without player data.
int32_t ExtraRadius(const SOActor* player) {
    const PlayerDataBase* data = FindActorPlayerData(player);
    return data ? data->stat_modifiers.GetKeyValueInteger("extra_map_unfog_distance", 0) : 0;
}

bool SameBits(float a, float b) { return memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

GloomkinModuleFogOfWar::GloomkinModuleFogOfWar(GloomkinGame* owner) : game(owner) {}

GloomkinGame& GloomkinModuleFogOfWar::Game() const { return game ? *game : GloomkinGame::Instance(); }

void GloomkinModuleFogOfWar::OnStageLoaded(Stage* stage) {
    fog.reset();
    width = 0;
    height = 0;
    for (ClearedPoint& point : last_cleared) point = ClearedPoint();
    if (!stage || stage->width <= 0 || stage->height <= 0) return;
    const size_t cells = static_cast<size_t>(stage->width) * static_cast<size_t>(stage->height);
    fog.reset(new (std::nothrow) float[cells]);
    if (!fog) {
        if (dr && dr->DR_Log) dr->DR_Log(2, "Failed to allocate the fog of war for %zu cells.", cells);
        return;
    }
    width = stage->width;
    height = stage->height;
    std::fill(fog.get(), fog.get() + cells, kFogged);
}

void GloomkinModuleFogOfWar::OnStageUpdate(Stage* stage, float dt) {
    (void)stage, (void)dt;
    const PlayerManager& players = Game().players;
    for (int i = 0; i < players.count; i++) {
        const SOActor* player = players.GetLivingPlayer(i);
        if (!player) continue;
        const int64_t radius = static_cast<int64_t>(reveal_radius) + ExtraRadius(player);
        const int64_t held = std::min<int64_t>(std::max<int64_t>(radius, INT32_MIN), INT32_MAX);
        const float x = player->transform.stage_position[0];
        const float y = player->transform.stage_position[1];
        if (i < kRememberedPlayers) {
            ClearedPoint& last = last_cleared[i];
            // Compared bit for bit: the same bits clear the same cells to the same values.
            if (last.valid && SameBits(last.x, x) && SameBits(last.y, y) && last.radius == static_cast<int32_t>(held)) {
                continue;
            }
            last.x = x, last.y = y, last.radius = static_cast<int32_t>(held), last.valid = fog != nullptr;
        }
        ClearAround(x, y, static_cast<int32_t>(held));
    }
}

float GloomkinModuleFogOfWar::GetFog(int32_t column, int32_t row) const {
    if (!fog || column < 0 || row < 0 || column >= width || row >= height) return kFogged;
    return fog[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)];
}

// Cell (k, l) takes (k - px)^2 + (l - py)^2 - r^2 held to [0, 1] where that is less than its
// fog, (px, py) being the point in cells. Only the cells of the grid inside the square of
// half-edge r around the point are visited.
void GloomkinModuleFogOfWar::ClearAround(float x, float y, int32_t radius) {
    const double px = static_cast<double>(x) / kCellUnits;
    const double py = static_cast<double>(y) / kCellUnits;
    const double r = radius;
    if (!fog || !std::isfinite(px) || !std::isfinite(py)) return;
    const double first_column = std::max(std::trunc(px - r), 0.0);
    const double last_column = std::min(std::floor(px + r), static_cast<double>(width - 1));
    const double first_row = std::max(std::trunc(py - r), 0.0);
    const double last_row = std::min(std::floor(py + r), static_cast<double>(height - 1));
    if (first_column > last_column || first_row > last_row) return;
    for (int32_t l = static_cast<int32_t>(first_row); l <= static_cast<int32_t>(last_row); l++) {
        float* line = fog.get() + static_cast<size_t>(l) * static_cast<size_t>(width);
        const double dy = l - py;
        for (int32_t k = static_cast<int32_t>(first_column); k <= static_cast<int32_t>(last_column); k++) {
            const double dx = k - px;
            const float v = static_cast<float>(std::min(std::max(dx * dx + dy * dy - r * r, 0.0), 1.0));
            line[k] = std::min(line[k], v);
        }
    }
}
