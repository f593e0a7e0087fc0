// Items: copies, figures, owner and visuals, colour, price, texts and saved forms.
#include "game/items/gx_item.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/core/clamped_int.h"
#include "engine/core/dr_api.h"
#include "engine/data/key_value_store.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/actors/actor_queries.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/damager_thing.h"
#include "framework/stage/stage.h"
#include "framework/screens/localization_manager.h"
#include "framework/stage/gameplay_random.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "game/items/affix_type.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_database.h"
#include "game/items/item_function.h"
#include "game/items/item_type.h"
#include "game/items/item_vocabulary.h"
#include "game/items/upgrades.h"
#include "game/modules/player_data_base.h"

namespace {

String Whole(float value) { return String::Format("%.0f", static_cast<double>(value)); }

String WithAffixPart(float own, float affixes, bool has_affixes) {
    if (has_affixes && affixes != 0.0f) {
        return String::Format("%.0f (+%.0f)", static_cast<double>(own), static_cast<double>(affixes));
    }
    return Whole(own);
}

// The damage type the tooltip names: the first attack's that has one, else the damager
// thing's; -1 without either.
int32_t DisplayedDamageType(const GXItemFunction& function) {
    for (int32_t type : function.damage_types) {
        if (type != 0) return type;
    }
    return function.damager_thing_type ? function.damager_thing_type->damage_type : -1;
}

// "{<prefix>_dps}", "_damage", "_knockback", "_stagger" and "_speed" of the function.
void ReplaceFunctionFigures(String* text, const char* prefix, const GXItemFunction& function) {
    const struct {
        const char* name;
        float value;
    } figures[] = {{"dps", function.GetDamagePerSecond()},
                   {"damage", function.GetPrimaryDamage()},
                   {"knockback", function.GetAverageKnockback()},
                   {"stagger", function.GetAverageStaggerMul()},
                   {"speed", function.GetAttacksPerSecond()}};
    for (const auto& figure : figures) {
        const String key = String::Format("{%s_%s}", prefix, figure.name);
        text->Replace(key.c_str(), Whole(figure.value).c_str());
    }
}

}  // namespace

ItemServices& GXItem::Services() {
    static ItemServices services;
    return services;
}

GXItem::~GXItem() {
    delete primary_function;
    delete secondary_function;
    for (GXItemAffix* affix : affixes) delete affix;
}

void GXItem::SaveToKeyValues() {
    key_values.Clear();
    key_values.SetKeyValueString("type", item_type ? item_type->id.c_str() : "");
    key_values.SetKeyValueInteger("level", level);
    key_values.SetKeyValueInteger("original_level", original_level);
    key_values.SetKeyValueInteger("uid", uid);
    if (GetMaxArmor() > 0.0f) key_values.SetKeyValueFloat("armor", armor);
    SaveAffixList(&key_values, affixes);
}

void GXItem::LoadFromKeyValues() {
    const char* type_id = key_values.GetKeyValueString("type", "");
    const int32_t saved_level = key_values.GetKeyValueInteger("level", 1);
    const int32_t saved_original_level = key_values.GetKeyValueInteger("original_level", 1);
    const int32_t saved_uid = key_values.GetKeyValueInteger("uid", -1);
    ItemDatabase::Instance().SetupItemFromTypeId(this, type_id, saved_level, saved_original_level, saved_uid);
    LoadAffixList(key_values, &affixes);
    if (GetMaxArmor() > 0.0f) armor = key_values.GetKeyValueFloat("armor", 0.0f);
}

GXItem* GXItem::Clone() const {
    if (!item_type) return nullptr;
    GXItem* copy = ItemDatabase::Instance().CreateItemOfType(item_type, level, uid);
    for (const GXItemAffix* affix : affixes) copy->AddAffix(affix->Clone());
    return copy;
}

void GXItem::AddAffix(GXItemAffix* affix) {
    if (affix) affixes.Add(affix);
}

bool GXItem::IsSameAs(const GXItem* other) const {
    if (!other || other->item_type != item_type || other->level != level || other->original_level != original_level ||
        other->affixes.Count() != affixes.Count()) {
        return false;
    }
    for (int i = 0; i < affixes.Count(); i++) {
        const GXItemAffix* mine = affixes[i];
        const GXItemAffix* theirs = other->affixes[i];
        if (mine->affix_type != theirs->affix_type || mine->rarity != theirs->rarity ||
            mine->GetEffectiveLevel() != theirs->GetEffectiveLevel()) {
            return false;
        }
        // Affixes of unknown types are told apart by the id they were saved with.
        if (!mine->affix_type && strcmp(mine->GetTypeId(), theirs->GetTypeId()) != 0) return false;
    }
    return true;
}

SOActor* GXItem::GetOwner() const { return GetActor(owner); }

int32_t GXItem::GetEffectiveLevel() const {
    SOActor* actor = GetOwner();
    const PlayerDataBase* player = FindActorPlayerData(actor);
    if (!player || !item_type) return level;
    const String key = String::Format("item_level_boost_%s", GetItemSlotName(item_type->slot));
    return ClampToInt(static_cast<long long>(level) + player->stat_modifiers.GetKeyValueInteger(key.c_str(), 0));
}

float GXItem::GetOwnArmor() const {
    if (!item_type) return 0.0f;
    SOActor* actor = GetOwner();
    const PlayerDataBase* player = FindActorPlayerData(actor);
    const float upgrade = Upgrades::Game().GetSkillValue("ARMOR", player);
    const float value = item_type->GetStat(ItemStats::kArmor).GetValue(GetEffectiveLevel()) * upgrade;
    return static_cast<float>(RoundToInt(value));
}

float GXItem::GetAffixArmor() const {
    float sum = 0.0f;
    for (const GXItemAffix* affix : affixes) {
        if (affix->affix_type) sum += affix->affix_type->GetArmor(affix->level, affix->rarity);
    }
    return sum;
}

float GXItem::GetAffixHitPoints() const {
    float sum = 0.0f;
    for (const GXItemAffix* affix : affixes) {
        if (affix->affix_type) sum += affix->affix_type->GetHitPoints(affix->level, affix->rarity);
    }
    return sum;
}

float GXItem::GetMaxArmor() const { return GetOwnArmor() + GetAffixArmor(); }

float GXItem::GetHealthBonus() const {
    const float own = item_type ? item_type->GetStat(ItemStats::kHitPoints).GetValue(GetEffectiveLevel()) : 0.0f;
    return own + GetAffixHitPoints();
}

float GXItem::GetLuck() const {
    float luck = item_type ? item_type->GetStat(ItemStats::kLuck).GetValue(GetEffectiveLevel()) : 0.0f;
    for (const GXItemAffix* affix : affixes) {
        if (affix->affix_type) luck += affix->affix_type->GetLuck(affix->level, affix->rarity);
    }
    return luck;
}

void GXItem::RestoreFullArmor() {
    armor = GetMaxArmor();
    ResetAffixRunState();
}

void GXItem::ResetAffixRunState() {
    for (GXItemAffix* affix : affixes) affix->used_this_run = false;
}

void GXItem::AddStatModifiers(KeyValueStore* store) const {
    if (!store) return;
    if (item_type) item_type->stats.AddMovementModifiers(store, GetEffectiveLevel());
    for (const GXItemAffix* affix : affixes) affix->AddStatModifiers(store);
}

bool GXItem::HasCapability(int32_t capability) const {
    if (capability == 0 || capability == 12 || capability == 26) return true;
    if (capability == 8 && GetMaxArmor() > 0.0f) return true;
    if (capability == 10 && item_type && item_type->slot == ITEM_SLOT_TORSO) return true;
    if (capability == 11 && item_type && item_type->slot == ITEM_SLOT_BOOTS &&
        item_type != ItemDatabase::Instance().no_boots_type) {
        return true;
    }
    if (primary_function && primary_function->HasCapability(capability)) return true;
    if (secondary_function && secondary_function->HasCapability(capability)) return true;
    for (const GXItemAffix* affix : affixes) {
        if (affix->affix_type && affix->affix_type->HasCapability(capability)) return true;
    }
    return false;
}

bool GXItem::HasAffixType(const AffixType* type) const {
    for (const GXItemAffix* affix : affixes) {
        if (affix->affix_type && affix->affix_type == type) return true;
    }
    return false;
}

bool GXItem::IsPlainBodyPart() const { return affixes.Count() == 0 && item_type && item_type->body_part; }

void GXItem::SetOwner(SOActor* actor) {
    SOActor* previous = GetOwner();
    for (GXItemFunction* function : {primary_function, secondary_function}) {
        if (!function) continue;
        function->ResolveAnimations(actor);
        if (!actor) function->Unequip(previous);
    }
    owner.Set(actor);
    if (actor) AttachVisuals();
}

void GXItem::AttachVisuals() {
    SOActor* actor = GetOwner();
    if (!actor || !item_type) return;
    if (item_type->slot == ITEM_SLOT_HEAD) {
        SOActor* skull = Services().thrown_skull ? Services().thrown_skull(actor) : nullptr;
        if (skull) {
            if (item_type->props.Count() > 0) skull->SwitchModel(item_type->props[0]->model);
            return;
        }
    }
    item_type->AttachProps(actor);
}

void GXItem::DetachVisuals() {
    SOActor* actor = GetOwner();
    if (actor && item_type) item_type->RemoveProps(actor);
}

void GXItem::PlayInteractionSound() const {
    if (!item_type || !item_type->interaction_sound || !dr || !dr->audio || !dr->audio->DR_Audio_PlaySound) return;
    const float r = static_cast<float>(rand()) / 2147483647.0f;
    dr->audio->DR_Audio_PlaySound(item_type->interaction_sound, 1.0f, 0.0f, 0.9f + 0.2f * r);
}

Model* GXItem::GetDisplayModel() const {
    for (const GXItemAffix* affix : affixes) {
        if (affix->affix_type && affix->affix_type->override_item_model) return affix->affix_type->override_item_model;
    }
    return item_type ? item_type->model : nullptr;
}

void GXItem::TriggerAffixes(const AffixTriggerEvent& event) {
    for (GXItemAffix* affix : affixes) affix->Trigger(event);
}

void GXItem::Update(SOActor* actor, ActorIntent* intent, float time_step) {
    for (GXItemFunction* function : {primary_function, secondary_function}) {
        if (function) function->Update(actor, intent, time_step);
    }
    for (GXItemAffix* affix : affixes) affix->UpdateCooldown(time_step);
}

void GXItem::AimAt(SOActor* actor, double x, double y, double z) {
    for (GXItemFunction* function : {primary_function, secondary_function}) {
        if (function) function->AimAt(actor, x, y, z);
    }
}

bool GXItem::IsBusy() const {
    return (primary_function && primary_function->IsBusy()) || (secondary_function && secondary_function->IsBusy());
}

void GXItem::StopAttackAnimations() {
    for (GXItemFunction* function : {primary_function, secondary_function}) {
        if (function) function->StopAttackAnimations(GetOwner());
    }
}

void GXItem::Reset() {
    for (GXItemFunction* function : {primary_function, secondary_function}) {
        if (function) function->Reset();
    }
}

void GXItem::ClearPendingActions() {
    for (GXItemFunction* function : {primary_function, secondary_function}) {
        if (function) function->ClearPendingActions();
    }
}

void GXItem::AttackPrimary() {
    SOActor* actor = GetOwner();
    if (primary_function && actor) primary_function->Attack(actor);
}

void GXItem::AttackSecondary() {
    SOActor* actor = GetOwner();
    if (secondary_function && actor) secondary_function->Attack(actor);
}

void GXItem::ReleasePrimary() {
    SOActor* actor = GetOwner();
    if (primary_function && actor) primary_function->ButtonReleased(actor);
}

void GXItem::ReleaseSecondary() {
    SOActor* actor = GetOwner();
    if (secondary_function && actor) secondary_function->ButtonReleased(actor);
}

bool GXItem::PrimaryWantsRelease() const { return primary_function && primary_function->WantsButtonRelease(); }

bool GXItem::SecondaryWantsRelease() const { return secondary_function && secondary_function->WantsButtonRelease(); }

void GXItem::HandleMessage(SOActor* actor, Command* command) {
    for (GXItemFunction* function : {primary_function, secondary_function}) {
        if (function) function->HandleMessage(actor, command);
    }
}

void GXItem::DrawWorld(SOActor* actor) {
    for (GXItemFunction* function : {primary_function, secondary_function}) {
        if (function) function->DrawWorld(actor);
    }
}

void GXItem::DrawOverlay(SOActor* actor) {
    for (GXItemFunction* function : {primary_function, secondary_function}) {
        if (function) function->DrawOverlay(actor);
    }
}

Movement* GXItem::FindMovementForAnimation(const ActorAnimation* animation) const {
    Movement* movement = primary_function ? primary_function->FindMovementForAnimation(animation) : nullptr;
    if (!movement && secondary_function) movement = secondary_function->FindMovementForAnimation(animation);
    return movement;
}

void GXItem::CollectDamages(Array<float>* damages) const {
    if (!damages) return;
    for (const GXItemFunction* function : {primary_function, secondary_function}) {
        if (function) function->CollectDamages(damages);
    }
}

void GXItem::GetColor(float rgba[4]) const {
    if (item_type && item_type->slot == ITEM_SLOT_TRINKET) {
        GetTrinketColor(rgba);
        return;
    }
    const int count = affixes.Count();
    const int32_t rarity = count >= 3 ? RARITY_LEGENDARY : count + 1;
    GetRarityColor(rarity, rgba);
}

String GXItem::GetColoredName(float alpha) const {
    float rgba[4];
    GetColor(rgba);
    const String hex = String::Format("%.2x%.2x%.2x%.2x", static_cast<unsigned>(static_cast<int>(rgba[0] * 255.0f)),
                                      static_cast<unsigned>(static_cast<int>(rgba[1] * 255.0f)),
                                      static_cast<unsigned>(static_cast<int>(rgba[2] * 255.0f)),
                                      static_cast<unsigned>(static_cast<int>(alpha * 255.0f)));
    const String name = LocalizationManager::Localize(item_type ? item_type->name.c_str() : "");
    return String::Format("|#%s|%s|#FFFFFF|", hex.c_str(), name.c_str());
}

int32_t GXItem::GetPrice() const {
    int64_t price = item_type ? item_type->base_price : 0;
    for (const GXItemAffix* affix : affixes) {
        if (!affix->affix_type) continue;
        const float value = ((static_cast<float>(affix->GetEffectiveLevel()) - 1.0f) * 0.3f + 1.0f) * 220.0f;
        price += RoundToInt(value);
    }
    return ClampToInt(static_cast<long long>(price));
}

int32_t GXItem::GetSellValue() const { return static_cast<int32_t>(static_cast<float>(GetPrice()) * 0.2f); }

String GXItem::GetTooltipText() const {
    if (!item_type) return String("");
    String text = LocalizationManager::Localize(item_type->description.c_str());
    if (!text.text) text = "";
    if (primary_function) {
        const int32_t damage_type = DisplayedDamageType(*primary_function);
        if (damage_type >= 0) text = ReplaceDamageTypeTag(text.c_str(), damage_type);
        ReplaceFunctionFigures(&text, "primary", *primary_function);
    }
    if (secondary_function) ReplaceFunctionFigures(&text, "secondary", *secondary_function);
    const int32_t effective_level = GetEffectiveLevel();
    const bool has_affixes = affixes.Count() > 0;
    text.Replace("{add_armor}", WithAffixPart(GetOwnArmor(), GetAffixArmor(), has_affixes).c_str());
    const float health = item_type->GetStat(ItemStats::kHitPoints).GetValue(effective_level);
    text.Replace("{add_health}", WithAffixPart(health, GetAffixHitPoints(), has_affixes).c_str());
    item_type->stats.ReplaceStatPlaceholders(&text, effective_level);
    return text;
}

String GXItem::GetAffixListText(bool with_icons) const {
    String text("");
    bool first = true;
    for (const GXItemAffix* affix : affixes) {
        if (!affix->affix_type) continue;
        if (!first) text.AppendFormat("\n");
        first = false;
        if (!with_icons) {
            text.AppendFormat("* ");
        } else if (affix->affix_type->icon) {
            text.AppendFormat("|img src='%s' scale=0.1| ", affix->affix_type->icon_name.c_str());
        }
        text.AppendFormat("%s", affix->affix_type->GetDescription(affix->level, affix->rarity).c_str());
    }
    return text;
}

void GXItem::GetPreviewOffset(float* x, float* y) const {
    float ox = 0.0f, oy = -5.0f;
    switch (item_type ? item_type->slot : ITEM_SLOT_NONE) {
        case ITEM_SLOT_TORSO: ox = 5.0f, oy = 22.0f; break;
        case ITEM_SLOT_HEAD: oy = 3.0f; break;
        case ITEM_SLOT_BOOTS: oy = 6.0f; break;
        default: break;
    }
    if (x) *x = ox;
    if (y) *y = oy;
}

void GXItem::GetPreviewAngles(float angles[3]) const {
    angles[0] = angles[1] = angles[2] = 0.0f;
    switch (item_type ? item_type->slot : ITEM_SLOT_NONE) {
        case ITEM_SLOT_WEAPON: angles[0] = 0.6283185f, angles[1] = 3.1415927f, angles[2] = 0.7853982f; break;
        case ITEM_SLOT_TORSO: angles[0] = 1.0f, angles[2] = -1.5707964f; break;
        case ITEM_SLOT_HEAD: angles[0] = 1.6f, angles[2] = -1.5707964f; break;
        case ITEM_SLOT_BOOTS: angles[0] = 1.0f, angles[2] = -1.5707964f; break;
        default: break;
    }
}

float GXItem::GetPreviewScale() const {
    switch (item_type ? item_type->slot : ITEM_SLOT_NONE) {
        case ITEM_SLOT_TORSO: return 0.5f;
        case ITEM_SLOT_HEAD:
        case ITEM_SLOT_BOOTS: return 0.6f;
        default: return 1.0f;
    }
}

float RandomCollectibleAngle() {
    const float r = static_cast<float>(GameplayRand()) / 2147483647.0f;
    return r * 6.2831854820251465f;
}

SOActor* GXItem::SpawnCollectible(Stage* stage, float x, float y, float z) {
    ActorType* type = item_type ? item_type->collectible_actor_type : nullptr;
    SOActor* actor = stage && type ? stage->CreateActor(type, vec3_t{x, y, z}, RandomCollectibleAngle()) : nullptr;
    if (!actor) return nullptr;
    if (Model* model = GetDisplayModel()) actor->SwitchModel(model);
    if (Services().carry_in_collectible) Services().carry_in_collectible(actor, this, nullptr);
    owner.Set(nullptr);
    return actor;
}
