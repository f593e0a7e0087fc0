// The fog of war: the grid sized from the stage, and the players clearing it as they move.
#include "game/modules/fog_of_war_module.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    const double r2 = r * r;
    const int32_t first = static_cast<int32_t>(first_column);
    const int32_t count = static_cast<int32_t>(last_column) - first + 1;
    for (int32_t l = static_cast<int32_t>(first_row); l <= static_cast<int32_t>(last_row); l++) {
        float* line = fog.get() + static_cast<size_t>(l) * static_cast<size_t>(width) + first;
        const double dy = l - py;
        const double dy2 = dy * dy;
        int32_t i = 0;
#if defined(__SSE2__)
        // Two cells at a time, each operation the same as the single cell's below: max(0, d) and
        // min(1, d) give d < 0 ? 0 : d and 1 < d ? 1 : d, min(v, old) gives v < old ? v : old.
        const __m128d column_x = _mm_set1_pd(px), y2 = _mm_set1_pd(dy2), rr = _mm_set1_pd(r2);
        const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0), two = _mm_set1_pd(2.0);
        // The two columns as doubles, stepped by exact additions of whole numbers.
        __m128d columns = _mm_set_pd(first + 1, first);
        for (; i + 2 <= count; i += 2, columns = _mm_add_pd(columns, two)) {
            const __m128d dx = _mm_sub_pd(columns, column_x);
            __m128d d = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(dx, dx), y2), rr);
            d = _mm_min_pd(one, _mm_max_pd(zero, d));
            const __m128 v = _mm_cvtpd_ps(d);
            const __m128 old = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(line + i)));
            _mm_store_sd(reinterpret_cast<double*>(line + i), _mm_castps_pd(_mm_min_ps(v, old)));
        }
#endif
        for (; i < count; i++) {
            const double dx = (first + i) - px;
            const float v = static_cast<float>(std::min(std::max(dx * dx + dy2 - r2, 0.0), 1.0));
            line[i] = std::min(line[i], v);
        }
    }
}
