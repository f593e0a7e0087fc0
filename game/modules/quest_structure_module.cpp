// The quest's network of levels: building it from the quest's seed, the features and layouts of
// its levels, the walks over it and the quest map.
#include "game/modules/quest_structure_module.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <random>

#include "engine/core/dr_api.h"
#include "framework/services/game_settings.h"
#include "game/modules/player_data_base.h"
#include "framework/ui/ui_comp.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/layout_info.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/level_modifiers.h"
#include "game/levelgen/prefab_placer.h"
#include "game/levelgen/quest.h"
#include "game/modules/gloomkin_game.h"

namespace {

const char kNotFoundMessage[] = "Did not find level from network at %d (nodes %d)";

bool IsRoomFeature(int32_t type) {
    switch (type) {
        case TIP_TYPE_WEAPON_RACK:
        case TIP_TYPE_CHEST_OTHER:
        case TIP_TYPE_HEALING:
        case TIP_TYPE_SACRIFICE:
        case TIP_TYPE_BOSS:
        case TIP_TYPE_GRAVES:
        case TIP_TYPE_STAIRS:
        case TIP_TYPE_REVENGE_TARGET:
            return true;
        default:
            return false;
    }
}

int32_t CountRoomFeatures(const Array<int32_t>& features) {
    int32_t count = 0;
    for (int32_t feature : features) count += IsRoomFeature(feature) ? 1 : 0;
    return count;
}

void LogNotFound(int32_t index, int32_t count) {
    if (dr && dr->DR_Log) dr->DR_Log(2, kNotFoundMessage, index, count);
}

// Every path from the node: at each end, the HEALING nodes on the path.
void WalkHealing(LevelInstructions* node, int32_t on_path, Array<int32_t>* counts) {
    node->walk_mark = 1;
    if (node->required_features.Contains(TIP_TYPE_HEALING)) on_path++;
    if (node->next_levels.Count() == 0) {
        counts->Add(on_path);
        return;
    }
    for (LevelInstructions* next : node->next_levels) WalkHealing(next, on_path, counts);
}

void MarkReachable(LevelInstructions* node) {
    if (node->walk_mark) return;
    node->walk_mark = 1;
    for (LevelInstructions* next : node->next_levels) MarkReachable(next);
}

// ---- Drawing through the graphics services; each call does nothing without its service. ----

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

void SetColor(float r, float g, float b) {
    if (Graphics() && Graphics()->DR_Graphics_SetColor) Graphics()->DR_Graphics_SetColor(&r, &g, &b);
}

void SetAlpha(float a) {
    if (Graphics() && Graphics()->DR_Graphics_SetAlpha) Graphics()->DR_Graphics_SetAlpha(&a);
}

void SetBlend(int mode) {
    if (Graphics() && Graphics()->DR_Graphics_SetBlend) Graphics()->DR_Graphics_SetBlend(mode);
}

dr_bitmap_t* GetBitmap(const char* name) {
    return Graphics() && Graphics()->DR_Graphics_GetBitmap ? Graphics()->DR_Graphics_GetBitmap(name) : nullptr;
}

void DrawBitmapAt(dr_bitmap_t* bitmap, float x, float y, float angle, float scale) {
    if (!bitmap || !Graphics() || !Graphics()->DR_Graphics_DrawBitmapRS) return;
    Graphics()->DR_Graphics_DrawBitmapRS(bitmap, &x, &y, &angle, &scale);
}

void DrawText(dr_font_t* font, float x, float y, const char* text) {
    if (!font || !Graphics() || !Graphics()->DR_Graphics_DrawText) return;
    Graphics()->DR_Graphics_DrawText(font, &x, &y, "%s", text);
}

}  // namespace

GloomkinModuleQuestStructure::GloomkinModuleQuestStructure(GloomkinGame* owner) : game(owner) {
    random.Seed(std::random_device()());
}

GloomkinModuleQuestStructure::~GloomkinModuleQuestStructure() { FreeNodes(); }

void GloomkinModuleQuestStructure::FreeNodes() {
    for (LevelInstructions* node : nodes) delete node;
    nodes.Clear();
}

LevelInstructions* GloomkinModuleQuestStructure::GetLevel(int32_t index) {
    if (index >= 0 && index < nodes.Count()) return nodes[index];
    LogNotFound(index, nodes.Count());
    return nullptr;
}

int32_t GloomkinModuleQuestStructure::GetMaxDepth() const {
    int32_t deepest = -1;
    for (const LevelInstructions* node : nodes) {
        if (node->depth > deepest) deepest = node->depth;
    }
    return deepest;
}

void GloomkinModuleQuestStructure::CountHealingOnPaths(LevelInstructions* start, Array<int32_t>* counts) {
    if (start && counts) WalkHealing(start, 0, counts);
}

LevelInstructions* GloomkinModuleQuestStructure::Pick(const Array<LevelInstructions*>& from) {
    if (from.Count() == 0) return nullptr;
    if (from.Count() == 1) return from[0];
    return from[static_cast<int>(Draw() % static_cast<uint32_t>(from.Count()))];
}

LevelInstructions* GloomkinModuleQuestStructure::PickMiddleNode() {
    const int32_t deepest = GetMaxDepth();
    Array<LevelInstructions*> middle;
    for (LevelInstructions* node : nodes) {
        if (node->depth >= 1 && node->depth < deepest) middle.Add(node);
    }
    return Pick(middle);
}

// ---- The network. ----

void GloomkinModuleQuestStructure::GenerateNetwork(Quest* quest) {
    FreeNodes();
    if (!quest) return;
    random.Seed(static_cast<uint32_t>(quest->GetSeed()));
    const int32_t length = quest->GetLength();
    CreateNodes(quest, length);
    LinkNodes(length);
    ChooseHardLevel(quest, length);
    DistributeFeatures(quest, length);
    ChooseLayouts(quest);
}

void GloomkinModuleQuestStructure::CreateNodes(Quest* quest, int32_t length) {
    const bool has_forced_feature = !quest->forced_feature.IsEmpty();
    const int32_t forced_feature = has_forced_feature ? GetTipTypeByName(quest->forced_feature.c_str()) : TIP_TYPE_NONE;
    const LevelInstructions* fixed_template =
        quest->instructions_template && quest->instructions_template->fixed_for_all_levels ? quest->instructions_template
                                                                                           : nullptr;
    const int32_t game_players = game ? game->players.count : 1;
    for (int32_t depth = 0; depth < length; depth++) {
        const int32_t width = 2 + static_cast<int32_t>(Draw() & 1u);
        const int32_t in_depth = depth == 0 || depth == length - 1 ? 1 : width;
        for (int32_t i = 0; i < in_depth; i++) {
            LevelInstructions* node = new LevelInstructions();
            if (fixed_template) {
                *node = *fixed_template;
                node->depth = 0;
            }
            node->depth = depth;
            node->index_in_depth = i;
            node->node_index = nodes.Count();
            if (quest->modifier_override == LEVEL_MODIFIER_NONE) {
                const double roll = DrawFloat();
                node->modifier = roll < 0.22 && !quest->has_boss ? LevelModifiers::GetRandomModifier()
                                                                 : static_cast<int32_t>(LEVEL_MODIFIER_NONE);
            } else {
                node->modifier = quest->modifier_override;
            }
            node->player_count = game_players;
            node->base_difficulty = quest->GetBaseDifficulty();
            node->biome = quest->biome;
            node->level_number = node->node_index;
            node->seed = node->node_index + quest->GetSeed();
            node->story = quest->GetStory();
            if (!quest->layout_override.IsEmpty()) node->stage_path = quest->layout_override;
            if (has_forced_feature) node->required_features.Add(forced_feature);
            if (!quest->forced_level.IsEmpty()) {
                node->mode = LEVEL_MODE_HANDMADE;
                node->stage_path = quest->forced_level;
            }
            nodes.Add(node);
        }
    }
}

void GloomkinModuleQuestStructure::LinkNodes(int32_t length) {
    for (int32_t depth = 0; depth + 1 < length; depth++) {
        Array<LevelInstructions*> from, to, linked;
        for (LevelInstructions* node : nodes) {
            if (node->depth == depth) from.Add(node);
            if (node->depth == depth + 1) to.Add(node);
        }
        for (int a = 0; a < from.Count(); a++) {
            LevelInstructions* d = from[a];
            int32_t t = 0;
            for (LevelInstructions* p : to) {
                const int32_t e = abs(d->index_in_depth - p->index_in_depth);
                const bool p_last = p->depth == length - 1;
                if (e >= 2 && !p_last && d->depth != 0) {
                    t++;
                    continue;
                }
                if (e >= 1 && linked.Contains(p) && t < to.Count() - 1 && !p_last) continue;
                if (d->next_levels.Count() >= 1) {
                    const uint32_t roll = Draw();
                    if (a != from.Count() - 1 && (roll & 1u) && d->depth > 0) continue;
                }
                d->next_levels.Add(p);
                p->previous_levels.Add(d);
                linked.Add(p);
                t++;
            }
        }
    }
}

void GloomkinModuleQuestStructure::ChooseHardLevel(Quest* quest, int32_t length) {
    if (quest->has_boss) return;
    for (int32_t depth = 0; depth < length; depth++) {
        for (LevelInstructions* node : nodes) {
            if (node->depth != depth || node->modifier != LEVEL_MODIFIER_NONE || depth < 3) continue;
            if (DrawFloat() < 0.1) {
                node->modifier = LEVEL_MODIFIER_HARDLEVEL;
                return;
            }
        }
    }
}

void GloomkinModuleQuestStructure::DistributeFeatures(Quest* quest, int32_t length) {
    Array<int32_t> features = quest->GetStoryFeatures();
    if (dr && dr->DR_DebugPrint && length > 0) {
        dr->DR_DebugPrint("Network size factor: %.1f", static_cast<double>(nodes.Count()) / length);
    }
    // Without a node the story's features have nowhere to go; they are dropped.
    if (nodes.Count() == 0) return;
    LevelInstructions* last = nodes[nodes.Count() - 1];
    for (int i = features.Count() - 1; i >= 0; i--) {
        if (features[i] != TIP_TYPE_BLOOD_STONES) continue;
        features.RemoveAt(i);
        last->required_features.Add(TIP_TYPE_BLOOD_STONES);
    }
    int32_t challenges = 0;
    for (int i = features.Count() - 1; i >= 0; i--) {
        if (features[i] != TIP_TYPE_CHALLENGE_LEVEL) continue;
        features.RemoveAt(i);
        challenges++;
    }
    for (int32_t i = 0; i < challenges; i++) {
        if (LevelInstructions* middle = PickMiddleNode()) middle->required_features.Add(TIP_TYPE_CHALLENGE_LEVEL);
    }
    while (features.Count() > 0) {
        const int32_t feature = features[features.Count() - 1];
        features.RemoveAt(features.Count() - 1);
        Array<LevelInstructions*> empty;
        for (LevelInstructions* node : nodes) {
            if (node->required_features.Count() == 0) empty.Add(node);
        }
        LevelInstructions* target = Pick(empty.Count() > 0 ? empty : nodes);
        target->required_features.Add(feature);
    }

    const int32_t deepest = GetMaxDepth();
    for (LevelInstructions* node : nodes) {
        Array<int32_t>& list = node->required_features;
        if (!list.Contains(TIP_TYPE_PERK) && (list.Count() == 0 || CountRoomFeatures(list) <= 1)) {
            list.Add(TIP_TYPE_PERK);
        }
        for (int i = 0; i < node->next_levels.Count(); i++) list.Add(TIP_TYPE_EXIT);
        if (node->depth == 0) list.Add(TIP_TYPE_GRAVES);
        if (node->previous_levels.Count() > 0) list.Add(TIP_TYPE_STAIRS);
        if (list.Contains(TIP_TYPE_ENDLESS_CHALLENGE)) node->required_type = LEVEL_LAYOUT_ENDLESS_CHALLENGE;
        if (node->depth == deepest && quest->has_boss) {
            list.Add(TIP_TYPE_BOSS);
            list.Add(TIP_TYPE_BOSS_ROOM);
            node->required_type = LEVEL_LAYOUT_BOSS;
        }
        if (list.Contains(TIP_TYPE_BOSS) && !list.Contains(TIP_TYPE_HEALING)) list.Add(TIP_TYPE_HEALING);
        if (node->depth == deepest &&
            (list.Count() == 0 || (!list.Contains(TIP_TYPE_BOSS) && !list.Contains(TIP_TYPE_REVENGE_TARGET) &&
                                   !list.Contains(TIP_TYPE_ENDLESS_CHALLENGE)))) {
            list.Add(TIP_TYPE_REVENGE_TARGET);
        }
        if (CountRoomFeatures(list) == 0) list.Add(TIP_TYPE_MYSTERY);
    }

    const float per_node = GameSettings::Instance().GetFloat("BONUS_PERKS_PER_NODE", 0.3f);
    const int32_t bonus = static_cast<int32_t>(floorf(per_node * static_cast<float>(nodes.Count())));
    for (int32_t i = 0; i < bonus; i++) {
        if (LevelInstructions* middle = PickMiddleNode()) middle->required_features.Add(TIP_TYPE_PERK);
    }

    int32_t extra_perks = 0, extra_items = 0;
    for (int32_t slot = 0; game && slot < player_count; slot++) {
        PlayerDataBase* data = game->players.GetStoredPlayerData(slot);
        if (!data) continue;
        data->RebuildStatModifiers();
        extra_perks += data->stat_modifiers.GetKeyValueInteger("first_level_extra_perks", 0);
        extra_items += data->stat_modifiers.GetKeyValueInteger("first_level_extra_items", 0);
    }
    for (LevelInstructions* node : nodes) {
        if (node->depth != 0) continue;
        for (int32_t i = 0; i < extra_perks; i++) node->required_features.Add(TIP_TYPE_PERK);
        for (int32_t i = 0; i < extra_items; i++) node->required_features.Add(TIP_TYPE_WEAPON_RACK);
    }
}

void GloomkinModuleQuestStructure::ChooseLayouts(Quest* quest) {
    LevelGenerator& generator = LevelGenerator::Get();
    generator.ResetLayoutBag();
    const bool fixed = quest->instructions_template && quest->instructions_template->fixed_for_all_levels;
    for (LevelInstructions* node : nodes) {
        auto choose = [&generator, node]() {
            const LevelInstructions copy = *node;
            node->layout = generator.ChooseLayout(copy);
        };
        choose();
        const bool found = node->layout != nullptr;
        const Array<int32_t>& list = node->required_features;
        const struct {
            int32_t feature;
            int32_t type;
        } kSpecial[] = {
            {TIP_TYPE_CHALLENGE_LEVEL, LEVEL_LAYOUT_CHALLENGE},
            {TIP_TYPE_ENDLESS_CHALLENGE, LEVEL_LAYOUT_ENDLESS_CHALLENGE},
            {TIP_TYPE_BOSS, LEVEL_LAYOUT_BOSS},
        };
        for (const auto& special : kSpecial) {
            if (!list.Contains(special.feature)) continue;
            node->required_type = special.type;
            generator.ResetLayoutBag();
            if (found) choose();
        }
        if (list.Contains(TIP_TYPE_BOSS)) continue;
        if (node->mode == LEVEL_MODE_HANDMADE || fixed || list.Contains(TIP_TYPE_CHALLENGE_LEVEL) ||
            list.Contains(TIP_TYPE_ENDLESS_CHALLENGE)) {
            continue;
        }
        const bool allowed = !node->biome || node->biome->key_values.GetKeyValueBoolean("allow_procedural_levels", true);
        if (allowed && Draw() % 3 == 0) node->mode = LEVEL_MODE_PROCEDURAL;
    }
}

// ---- The quest map. ----

bool GloomkinModuleQuestStructure::OnDrawComponent(UIComp* comp) {
    if (!comp || strcmp(comp->name.c_str(), "questmap") != 0) return false;
    if (game && (game->level_flow.tutorial || game->is_hub)) return false;
    DrawQuestMap(comp, 1, game ? game->level_flow.GetQuestCurrentLevel() : -1, nullptr, comp->GetFinalAlpha());
    return true;
}

void GloomkinModuleQuestStructure::DrawQuestMap(UIComp* comp, int32_t in_level, int32_t highlighted,
                                                PlayerDataBase* player, float alpha_factor) {
    if (!comp) return;
    comp->PushTransform();
    const Quest* running = game ? game->level_flow.current_quest : nullptr;
    if (running && strcmp(running->forced_feature.c_str(), "ENDLESS_CHALLENGE") == 0) {
        SetColor(1.0f, 1.0f, 1.0f);
        SetAlpha(comp->GetFinalAlpha() * alpha_factor);
        DrawText(game->resources.font_small, 0.0f, 0.0f, "ENDLESS CHALLENGE");
    } else if (nodes.Count() > 0) {
        DrawNetwork(comp, in_level, highlighted, player, alpha_factor);
    } else if (dr && dr->DR_ProductFeatureExists && dr->DR_ProductFeatureExists("DEVELOPER_UI")) {
        DrawText(game ? game->resources.font_small : nullptr, 0.0f, 0.0f, "no network");
    }
    comp->PopTransform();
}

void GloomkinModuleQuestStructure::DrawNetwork(UIComp* comp, int32_t in_level, int32_t highlighted,
                                               PlayerDataBase* player, float alpha_factor) {
    const float scale = comp->final_scale != 0.0f ? comp->final_scale : 1.0f;
    const float width = comp->width / scale, height = comp->height / scale;
    const float a = comp->GetFinalAlpha() * alpha_factor;
    const uint32_t now = dr && dr->DR_GetTime ? dr->DR_GetTime() : 0u;
    const float s = sinf(static_cast<float>(now % 1000u) * 0.001f * 3.14159265f);

    draw_counter++;
    dr_bitmap_t* ring = GetBitmap("ui/gfx/network-ring.png");
    dr_bitmap_t* line = GetBitmap("ui/gfx/line.png");
    dr_bitmap_t* skull = GetBitmap("ui/gfx/skull.png");
    dr_bitmap_t* arrow = GetBitmap("ui/gfx/path-arrow.png");
    dr_bitmap_t* hard = GetBitmap("ui/gfx/hardlevel.png");
    const int32_t current = in_level ? (game ? game->level_flow.GetQuestCurrentLevel() : -1) : highlighted;

    const int32_t deepest = GetMaxDepth();
    const float steps = deepest == 0 ? 1.0f : static_cast<float>(deepest);
    for (int32_t depth = deepest; depth >= 0; depth--) {
        int32_t m = 0;
        for (const LevelInstructions* node : nodes) m += node->depth == depth ? 1 : 0;
        int32_t k = 0;
        for (LevelInstructions* node : nodes) {
            if (node->depth != depth) continue;
            const float row = height / static_cast<float>(m);
            node->map_x = width / steps * static_cast<float>(depth);
            node->map_y = height / 2.0f - row * static_cast<float>(m - 1) / 2.0f + row * static_cast<float>(k);
            k++;
        }
    }

    if (highlighted >= 0) {
        for (LevelInstructions* node : nodes) node->walk_mark = 0;
        if (highlighted < nodes.Count()) {
            MarkReachable(nodes[highlighted]);
        } else {
            LogNotFound(highlighted, nodes.Count());
        }
    }

    int align = 12;
    if (Graphics() && Graphics()->DR_Graphics_SetTextAlign) Graphics()->DR_Graphics_SetTextAlign(&align);
    float path_colour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    if (player) player->GetColor(path_colour);
    dr_font_t* font = game ? game->resources.font_small : nullptr;

    for (int32_t depth = 0; depth <= deepest; depth++) {
        for (LevelInstructions* node : nodes) {
            if (node->depth != depth) continue;
            const bool marked = node->walk_mark != 0;
            const bool is_current = node->node_index == current;
            for (LevelInstructions* next : node->next_levels) {
                const bool on_path = is_current && next->node_index == highlighted;
                const float from[2] = {node->map_x, node->map_y};
                const float to[2] = {next->map_x, next->map_y};
                if (marked || on_path) {
                    const float line_width = highlighted >= 0 && highlighted != current ? 3.0f + s : 3.0f;
                    const dr_color_t colour = {path_colour[0], path_colour[1], path_colour[2], a};
                    if (line && Graphics()->DR_Graphics_DrawBitmapLine) {
                        Graphics()->DR_Graphics_DrawBitmapLine(line, from, to, &colour, &colour, line_width,
                                                              line_width);
                    }
                } else if (draw_counter == 1 || !in_level) {
                    const dr_color_t colour = in_level ? dr_color_t{1.0f, 1.0f, 1.0f, 0.8f * a}
                                                       : dr_color_t{0.5f, 0.2f, 0.2f, 0.8f * a};
                    if (line && Graphics()->DR_Graphics_DrawBitmapLine) {
                        Graphics()->DR_Graphics_DrawBitmapLine(line, from, to, &colour, &colour, 2.0f, 2.0f);
                    }
                }
                if (on_path) {
                    SetColor(1.0f, 1.0f, 1.0f);
                    SetAlpha(a);
                    const float angle = atan2f(to[1] - from[1], to[0] - from[0]);  // radians
                    DrawBitmapAt(arrow, (from[0] + to[0]) * 0.5f, (from[1] + to[1]) * 0.5f, angle, 0.5f);
                }
            }
            SetColor(1.0f, 1.0f, 1.0f);
            SetAlpha(0.6f * a);
            DrawBitmapAt(ring, node->map_x, node->map_y, 0.0f, 1.0f);
            if (node->modifier == LEVEL_MODIFIER_HARDLEVEL) DrawBitmapAt(hard, node->map_x, node->map_y, 0.0f, 1.0f);
            if (highlighted >= 0 && is_current) {
                SetColor(1.0f, 0.0f, 0.0f);
                SetBlend(2);
                DrawBitmapAt(skull, node->map_x, node->map_y - (14.0f + 10.0f * s), 0.0f, 0.5f);
                SetBlend(1);
                SetColor(1.0f, 1.0f, 1.0f);
            }
            SetAlpha(highlighted >= 0 && !marked && !is_current ? 0.4f * a : a);
            DrawText(font, node->map_x, node->map_y, LevelFlow::BuildLevelIconText(node, false).c_str());
            if (show_level_info) {
                SetColor(0.3f, 0.3f, 0.0f);
                if (node->modifier != LEVEL_MODIFIER_NONE) {
                    DrawText(font, node->map_x, node->map_y - 23.0f, LevelModifiers::GetName(node->modifier));
                }
                String label;
                if (node->mode == LEVEL_MODE_HANDMADE) {
                    label = String::Format("%d. %s", node->node_index, node->stage_path.c_str());
                } else if (node->mode == LEVEL_MODE_PROCEDURAL) {
                    label = String::Format("%d. PROCED", node->node_index);
                } else {
                    const char* path = node->layout ? node->layout->path.c_str() : "";
                    const char* slash = strrchr(path, '/');
                    label = String::Format("%d. %s", node->node_index, slash ? slash + 1 : path);
                }
                DrawText(font, node->map_x, node->map_y - 15.0f, label.c_str());
                SetColor(1.0f, 1.0f, 1.0f);
            }
        }
    }
}
