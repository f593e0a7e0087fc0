// Reading item types, their stats, props and item-function descriptions.
#include "game/items/item_type.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/actors/actor_prop.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/damager_thing.h"
#include "framework/ai/viz_info.h"
#include "framework/services/damage_types.h"
#include "framework/services/game_settings.h"
#include "game/items/affix_type.h"
#include "game/items/item_vocabulary.h"
#include "game/items/node_values.h"
#include "game/levelgen/biome_database.h"
#include "game/modules/gloomkin_game.h"

namespace {

const char* const kStatNames[ItemStats::kCount] = {"armor", "hp_add", "move_speed_mul", "luck", "dash_recharge_speed"};

void ReadText(const DMNode* node, const char* key, String* out) {
    if (const char* text = item_values::Text(node, key)) *out = text;
}

// Entry i of a per-attack list, or the default when the list is missing, shorter, or the entry
// too long.
float FloatEntry(const char* list, int index, float default_value) {
    String field;
    return item_values::Field(list, index, &field) ? item_values::ParseFloat(field.c_str()) : default_value;
}

int32_t ImpactSoundsByName(const char* name) {
    static const char* const kNames[] = {"DEFAULT", "LARGE", "SMALL", "SMASH", "LIQUID"};
    if (!name) return 0;
    for (int32_t i = 0; i < 5; i++) {
        if (strcmp(name, kNames[i]) == 0) return i;
    }
    return 0;
}

String Percent(float value) { return String::Format("%.0f%s", static_cast<double>(value), "%%"); }

}  // namespace

float ItemStat::GetValue(int32_t level) const { return base + per_level * (static_cast<float>(level) - 1.0f); }

ItemStats::ItemStats() {
    for (int i = 0; i < kCount; i++) stats[i].name = kStatNames[i];
}

void ItemStats::AddMovementModifiers(KeyValueStore* store, int32_t level) const {
    if (!store) return;
    for (int index : {kDashRechargeSpeed, kMoveSpeedMul}) {
        const float value = stats[index].GetValue(level);
        if (KeyValueFloat* existing = store->FindKeyValueFloat(stats[index].name)) {
            existing->value += value;
        } else {
            store->SetKeyValueFloat(stats[index].name, value);
        }
    }
}

void ItemStats::ReplaceStatPlaceholders(String* text, int32_t level) const {
    if (!text) return;
    const float dash_default =
        GameSettings::Instance().GetPlayerModifiers().GetKeyValueFloat("dash_recharge_speed", 1.0f);
    const float dash = stats[kDashRechargeSpeed].GetValue(level) * 100.0f / dash_default;
    text->Replace("{dash_recharge_speed}", Percent(dash).c_str());
    text->Replace("{move_speed_mul}", Percent(stats[kMoveSpeedMul].GetValue(level) * 100.0f).c_str());
    text->Replace("{luck}", Percent(stats[kLuck].GetValue(level) * 100.0f).c_str());
}

void ItemFunctionDescription::Read(const DMNode* node, int32_t primary) {
    using namespace item_values;
    is_primary = primary;
    if (!node) return;
    ReadText(node, "func", &func);
    ReadText(node, "animations", &animations);
    ReadText(node, "movements", &movements);
    ReadText(node, "querys", &querys);
    key_values.ReadFromNode(node);
    viz_info = VizInfo::GetVizInfo(Text(node, "viz_info"));
    if (const char* text = Text(node, "damager_thing_type")) damager_thing_type = DamagerThingType::Find(text);

    const int count = CountFields(animations.c_str());
    const char* knockback_centre = Text(node, "knockback_from_circle_center");
    const char* damage_type_list = Text(node, "damage_types");
    for (int i = 0; i < count; i++) {
        damages.Add(FloatEntry(Text(node, "damages"), i, 0.0f));
        knockbacks.Add(FloatEntry(Text(node, "knockbacks"), i, 0.0f));
        String field;
        knockback_from_circle_center.Add(Field(knockback_centre, i, &field) ? IsTrueText(field.c_str()) : 1);
        stagger_muls.Add(FloatEntry(Text(node, "stagger_muls"), i, 1.0f));
        damages_inc_per_level.Add(FloatEntry(Text(node, "damages_inc_per_level"), i, 0.0f));
        int32_t damage_type = 0;
        if (Field(damage_type_list, i, &field) && !field.IsEmpty()) {
            const int found = FindDamageType(field.c_str());
            damage_type = found > 0 ? found : 0;
        }
        damage_types.Add(damage_type);
    }
    impact_sounds = ImpactSoundsByName(Text(node, "impact_sounds"));
}

ItemType::ItemType(const DMArray* array, const Array<AffixType*>& affix_types) {
    using namespace item_values;
    if (array && array->GetId()) id = array->GetId();
    const DMNode* info = array ? array->FindNode("info") : nullptr;
    ReadText(info, "name", &name);
    ReadText(info, "description", &description);
    base_price = Integer(info, "base_price", 0);
    body_part = Boolean(info, "body_part", false);
    const char* slot_text = Text(info, "slot");
    slot = GetItemSlotIndex(slot_text);
    for (ItemStat& stat : stats.stats) {
        stat.base = Float(info, String::Format("base_%s", stat.name).c_str(), 0.0f);
        stat.per_level = Float(info, String::Format("%s_per_level", stat.name).c_str(), 0.0f);
    }
    if (const char* text = Text(info, "model")) model = ModelManager::GetModel(text);
    ReadText(info, "animation_birth", &animation_birth);
    ReadText(info, "animation_death", &animation_death);
    ReadText(info, "animation_rebirth", &animation_rebirth);
    ReadText(info, "animation_revive", &animation_revive);
    ReadText(info, "animation_idle", &animation_idle);
    ReadText(info, "animation_walk", &animation_walk);

    const GloomkinResourceCache& resources = GloomkinGame::Instance().resources;
    const char* collectible = Text(info, "collectible_actor");
    collectible_actor_type = collectible ? ActorType::GetLoadedActorType(collectible) : resources.actor_type_collectible;
    never_generate = Boolean(info, "never_generate", false);
    min_diff_level = Integer(info, "min_diff_level", 0);
    min_world_day = Integer(info, "min_world_day", 0);
    max_world_day = Integer(info, "max_world_day", 0);
    booth_mode_available_at_diff = Integer(info, "BOOTH_MODE_available_at_diff", 99999999);

    if (const char* forced = Text(info, "forced_affix")) {
        for (AffixType* type : affix_types) {
            if (type->id && strcmp(type->id, forced) == 0) {
                forced_affix = type;
                break;
            }
        }
        if (forced_affix && forced_affix->min_world_day > min_world_day) min_world_day = forced_affix->min_world_day;
    }
    if (const char* sound = Text(info, "interaction_sound")) {
        if (dr && dr->audio && dr->audio->DR_Audio_GetSound) interaction_sound = dr->audio->DR_Audio_GetSound(sound);
    }
    const char* biomes = Text(info, "blocked_in_biomes");
    String field;
    for (int i = 0; i < CountFields(biomes); i++) {
        blocked_biomes.Add(Field(biomes, i, &field) ? BiomeDatabase::GetBiome(field.c_str()) : nullptr);
    }

    const char* bones = Text(info, "player_bone_ids_for_prop");
    const char* prop_models = Text(info, "prop_models");
    const char* prop_actors = Text(info, "prop_actors");
    for (int i = 0; i < CountFields(bones); i++) {
        ItemProp* prop = new ItemProp;
        prop->id = String::Format("PROP_%s_%d", slot_text ? slot_text : "", i);
        if (Field(bones, i, &field)) prop->bone_id = field;
        prop->actor_type = Field(prop_actors, i, &field) ? ActorType::GetLoadedActorType(field.c_str())
                                                         : resources.actor_type_prop;
        prop->model = Field(prop_models, i, &field) ? ModelManager::GetModel(field.c_str())
                                                    : ModelManager::AddModelReference(model);
        props.Add(prop);
    }

    primary.Read(array ? array->FindNode("func_1") : nullptr, 1);
    secondary.Read(array ? array->FindNode("func_2") : nullptr, 0);

    if (GloomkinGame::IsDeveloperMode() && slot == ITEM_SLOT_WEAPON &&
        (animation_birth.IsEmpty() || animation_death.IsEmpty() || animation_walk.IsEmpty() || animation_idle.IsEmpty())) {
        SERVICE_POPUP(1,
                      "animation missing from %s item type. birth, death, walk, and idle animations required for all "
                      "weapon types",
                      id.c_str());
    }
}

ItemType::~ItemType() {
    for (ItemProp* prop : props) {
        if (prop->model) ModelManager::ReleaseModel(prop->model);
        delete prop;
    }
    if (model) ModelManager::ReleaseModel(model);
    if (interaction_sound && dr && dr->audio && dr->audio->DR_Audio_ReleaseSound) {
        dr->audio->DR_Audio_ReleaseSound(interaction_sound);
    }
}

void ItemType::AttachProps(SOActor* actor) const {
    if (!actor) return;
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const ItemProp* prop : props) {
        ActorProp* added =
            actor->AddPropWithId(prop->id.c_str(), prop->bone_id.c_str(), prop->actor_type, prop->mount_point.c_str());
        if (!added || !added->actor) continue;
        added->actor->SwitchModel(prop->model);
        added->SetMountTransform(kIdentity);
        added->UpdateTransform();
    }
}

void ItemType::RemoveProps(SOActor* actor) const {
    if (!actor) return;
    for (const ItemProp* prop : props) actor->RemovePropWithId(prop->id.c_str());
}
