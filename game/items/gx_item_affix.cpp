// Affixes: their saved forms, firing, cooldown, rarity and stat modifiers.
#include "game/items/gx_item_affix.h"

#include <cstring>

#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/viz_info.h"
#include "framework/screens/localization_manager.h"
#include "framework/stage/stage.h"
#include "game/items/gx_item.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/affix_trigger_event.h"
#include "game/modules/gloomkin_game.h"
#include "game/items/affix_type.h"
#include "game/items/item_database.h"
#include "game/items/node_values.h"

void GXItemAffix::SaveToKeyValues() {
    key_values.Clear();
    key_values.SetKeyValueString("type", GetTypeId());
    key_values.SetKeyValueInteger("level", level);
    key_values.SetKeyValueInteger("rarity", rarity);
    key_values.SetKeyValueBoolean("used_this_run", used_this_run);
    key_values.SetKeyValueBoolean("character_perk", character_perk);
}

void GXItemAffix::LoadFromKeyValues() {
    const char* type_id = key_values.GetKeyValueString("type", "");
    const int32_t saved_level = key_values.GetKeyValueInteger("level", 1);
    const int32_t saved_rarity = key_values.GetKeyValueInteger("rarity", 0);
    const bool used = key_values.GetKeyValueBoolean("used_this_run", false);
    const bool perk = key_values.GetKeyValueBoolean("character_perk", false);
    // The type id text lives in the store, which SetupAffix does not touch.
    ItemDatabase::Instance().SetupAffix(this, type_id, saved_level, saved_rarity);
    used_this_run = used;
    character_perk = perk;
}

namespace {

// The type's attack visual at the event: a circle of the area radius (the type's override
// radius when above 0, else the event's); nothing without a visual.
void AddAttackVisual(const AffixType& type, const AffixTriggerEvent& event) {
    if (!type.attack_visual) return;
    const float radius = type.override_radius > 0.0f ? type.override_radius : event.radius;
    const AttackVizInfo viz = VizInfo::ToAttackVizInfo(type.attack_visual);
    GloomkinGame::Instance().attack_telegraphs.AddImpact(
        MakeAttackDamage(ATTACK_SHAPE_CIRCLE, event.actor, &viz, 0, radius, event.position.x, event.position.y));
}

}  // namespace

const char* GXItemAffix::GetTypeId() const {
    if (affix_type && affix_type->id) return affix_type->id;
    return unknown_type_id.c_str();
}

int32_t GXItemAffix::GetEffectiveLevel() const { return affix_type && affix_type->no_leveling ? 1 : level; }

bool GXItemAffix::Trigger(const AffixTriggerEvent& event) {
    if (!affix_type || firing) return false;
    if (affix_type->single_use && used_this_run) return false;
    if (event.kind != affix_type->trigger_event_kind || cooldown > 0.0f) return false;
    // A function may send events of its own (a heal sends HEAL, a deflect HIT_PROJECTILE); the
    // affix does not fire again inside its own function, which would never end.
    firing = true;
    if (affix_type->trigger_function) affix_type->trigger_function(event, this);
    firing = false;
    AddAttackVisual(*affix_type, event);
    used_this_run = true;
    cooldown = affix_type->event_cooldown;
    return true;
}

void GXItemAffix::UpdateCooldown(float time_step) {
    if (cooldown >= 0.0f) cooldown -= time_step;
}

void GXItemAffix::RaiseRarity() {
    if (rarity != 4) rarity++;
}

bool GXItemAffix::CanRaiseRarity() const {
    if (character_perk || !affix_type || affix_type->no_leveling || affix_type->forced_rarity != 0) return false;
    return rarity != 4;
}

void GXItemAffix::AddStatModifiers(KeyValueStore* store) const {
    if (!store || !affix_type) return;
    const KeyValueStore& modifiers = affix_type->key_values;
    for (int i = 0; i < modifiers.GetCount(); i++) {
        const KeyValue* modifier = modifiers.GetKeyValueAt(i);
        if (!modifier || !modifier->GetName()) continue;
        const int32_t type = modifier->GetType();
        float float_value = 0.0f;
        int32_t int_value = 0;
        if (type == KEY_VALUE_TYPE_FLOAT) {
            float_value = affix_type->GetModifierFloat(static_cast<const KeyValueFloat*>(modifier)->value, level,
                                                       rarity, nullptr);
        } else if (type == KEY_VALUE_TYPE_INTEGER) {
            int_value = affix_type->GetModifierInt(static_cast<const KeyValueInteger*>(modifier)->value, level, rarity,
                                                   nullptr);
        }
        KeyValue* found = store->FindKeyValue(modifier->GetName());
        if (found) {
            if (type == KEY_VALUE_TYPE_FLOAT && found->GetType() == KEY_VALUE_TYPE_FLOAT) {
                static_cast<KeyValueFloat*>(found)->value += float_value;
            } else if (type == KEY_VALUE_TYPE_INTEGER && found->GetType() == KEY_VALUE_TYPE_INTEGER) {
                static_cast<KeyValueInteger*>(found)->value += int_value;
            }
            continue;
        }
        KeyValue* copy = modifier->Clone();
        if (type == KEY_VALUE_TYPE_FLOAT) static_cast<KeyValueFloat*>(copy)->value = float_value;
        if (type == KEY_VALUE_TYPE_INTEGER) static_cast<KeyValueInteger*>(copy)->value = int_value;
        store->AddKeyValue(copy);
    }
}

GXItemAffix* GXItemAffix::Clone() const {
    GXItemAffix* copy = new GXItemAffix;
    copy->key_values.MergeFrom(&key_values);
    copy->character_perk = character_perk;
    copy->level = level;
    copy->affix_type = affix_type;
    copy->rarity = rarity;
    copy->cooldown = cooldown;
    copy->used_this_run = used_this_run;
    copy->unknown_type_id = unknown_type_id;
    return copy;
}

void SaveAffixList(KeyValueStore* store, const Array<GXItemAffix*>& affixes) {
    if (!store) return;
    for (int i = 0; i < affixes.Count(); i++) {
        const GXItemAffix* affix = affixes[i];
        const String text = String::Format("%s,%d,%d,%d,%d", affix->GetTypeId(), affix->level, affix->rarity,
                                           affix->used_this_run ? 1 : 0, affix->character_perk ? 1 : 0);
        store->SetKeyValueString(String::Format("affix_%d", i).c_str(), text.c_str());
    }
}

GXItemAffix* ParseAffixText(const char* text) {
    using namespace item_values;
    String type_id;
    if (!Field(text, 0, &type_id)) return nullptr;
    String field;
    const int32_t level = Field(text, 1, &field) ? ParseInteger(field.c_str()) : 1;
    const int32_t rarity = Field(text, 2, &field) ? ParseInteger(field.c_str()) : 0;
    GXItemAffix* affix = ItemDatabase::Instance().CreateAffix(type_id.c_str(), level, rarity);
    affix->used_this_run = Field(text, 3, &field) && IsTrueText(field.c_str());
    affix->character_perk = Field(text, 4, &field) && IsTrueText(field.c_str());
    return affix;
}

void LoadAffixList(const KeyValueStore& store, Array<GXItemAffix*>* affixes) {
    if (!affixes) return;
    for (int n = 0;; n++) {
        const KeyValueString* value = store.FindKeyValueString(String::Format("affix_%d", n).c_str());
        if (!value) break;
        if (GXItemAffix* affix = ParseAffixText(value->text.c_str())) affixes->Add(affix);
    }
}

void SaveAffixTypeIds(KeyValueStore* store, const Array<AffixType*>& types) {
    if (!store) return;
    for (int i = 0; i < types.Count(); i++) {
        const char* id = types[i] && types[i]->id ? types[i]->id : "";
        store->SetKeyValueString(String::Format("affix_type_%d", i).c_str(), id);
    }
}

void LoadAffixTypeIds(const KeyValueStore& store, Array<AffixType*>* types) {
    if (!types) return;
    for (int n = 0;; n++) {
        const KeyValueString* value = store.FindKeyValueString(String::Format("affix_type_%d", n).c_str());
        if (!value) break;
        types->Add(ItemDatabase::Instance().GetAffixType(value->text.c_str()));
    }
}

SOActor* GXItemAffix::SpawnCollectible(Stage* stage, float x, float y, float z) {
    ActorType* type = GloomkinGame::Instance().resources.actor_type_collectible_affix;
    SOActor* actor = stage && type ? stage->CreateActor(type, vec3_t{x, y, z}, RandomCollectibleAngle()) : nullptr;
    if (!actor) return nullptr;
    const bool perk = affix_type && affix_type->slot == ITEM_SLOT_GLOBAL;
    const char* model_name = perk ? GloomkinGame::kPerkCollectibleModel : GloomkinGame::kAffixCollectibleModel;
    if (Model* model = ModelManager::FindOrAddModel(model_name)) actor->SwitchModel(model);
    if (GXItem::Services().carry_in_collectible) GXItem::Services().carry_in_collectible(actor, nullptr, this);
    if (ActorInteraction* pick_up = actor->FindInteraction("pick_up")) {
        pick_up->text = LocalizationManager::Localize(affix_type ? affix_type->name.c_str() : "");
    }
    return actor;
}
