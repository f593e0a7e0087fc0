#include "framework/stage/objects/actor_attributes.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/data_exports.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_store.h"
#include "engine/core/clamped_int.h"
#include "engine/core/string_tokenizer.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/services/damage_types.h"
#include "framework/services/framework_services.h"

namespace {

const int kLongestToken = 511;

// The comma-separated tokens of a text, empty ones included (a trailing comma gives a last
// empty token).
std::vector<std::string> SplitAtCommas(const char* text) {
    std::vector<std::string> tokens;
    std::string current;
    for (const char* c = text; *c; c++) {
        if (*c == ',') {
            tokens.push_back(current);
            current.clear();
        } else {
            current += *c;
        }
    }
    tokens.push_back(current);
    return tokens;
}

const char* NodeValue(const DMArray* array, const char* key) { return array->GetNodeValue(key, "value"); }

float ReadFloat(const DMArray* array, const char* key, float default_value) {
    const char* text = NodeValue(array, key);
    return text ? static_cast<float>(atof(text)) : default_value;
}

void WriteValue(DMArray* array, const char* key, const char* text) { array->GetOrAddNode(key)->SetValue("value", text); }

void WriteFloat(DMArray* array, const char* key, float value) {
    array->GetOrAddNode(key)->SetValueFormat("value", "%g", static_cast<double>(value));
}

void DeleteBehaviors(Array<AIBehavior*>* behaviors) {
    void (*destroy)(AIBehavior*) = GetActorAttributeServices().delete_behavior;
    if (destroy) {
        for (int i = 0; i < behaviors->Count(); i++) destroy((*behaviors)[i]);
    }
}

}  // namespace

ActorAttributeServices& GetActorAttributeServices() {
    static ActorAttributeServices services;
    return services;
}

FlagNames::FlagNames(const char* comma_separated) {
    StringTokenizer tokens(comma_separated, ",");
    while (const char* token = tokens.GetNextToken()) {
        all_bits |= 1u << names.Count();
        names.Add(String(token));
    }
}

uint32_t FlagNames::Parse(const char* text) const {
    if (!text) return 0;
    if (text[0] == '*') return all_bits;
    uint32_t bits = 0;
    StringTokenizer tokens(text, ",");
    while (const char* token = tokens.GetNextToken()) {
        for (int i = 0; i < names.Count(); i++) {
            if (strcmp(names[i].c_str(), token) == 0) bits |= 1u << i;
        }
    }
    return bits;
}

String FlagNames::ToString(uint32_t bits) const {
    std::string text;
    for (int i = 0; i < names.Count(); i++) {
        if (!(bits & (1u << i))) continue;
        text += names[i].c_str();
        text += ",";
    }
    if (!text.empty()) text.pop_back();
    return String(text.c_str());
}

const FlagNames& PersistencyFlagNames() {
    static const FlagNames names(
        "PERMANENT_DEATH_STATE,PERMANENT_TRANSFORM,PERMANENT_ATTRIBUTES,PERMANENT_KEY_VALUES,TEMPORARY_DEATH_STATE,"
        "TEMPORARY_TRANSFORM,TEMPORARY_ATTRIBUTES,TEMPORARY_KEY_VALUES");
    return names;
}

int32_t ParseDamageTypeMask(const char* text) {
    if (!text || !*text) return 0;
    if (text[0] == '*') return -1;
    uint32_t mask = 0;
    for (const std::string& token : SplitAtCommas(text)) {
        const int id = token.size() <= static_cast<size_t>(kLongestToken) ? FindDamageType(token.c_str()) : -1;
        mask |= id >= 0 && id < 32 ? 1u << id : 1u;
    }
    return static_cast<int32_t>(mask);
}

String DamageTypeMaskToString(int32_t mask) {
    if (mask == -1) return String("*");
    const int count = GetDamageTypeCount() < 13 ? GetDamageTypeCount() : 13;
    std::string text;
    int set = 0;
    for (int k = 0; k < count; k++) {
        if (!(static_cast<uint32_t>(mask) & (1u << k))) continue;
        text += GetDamageTypeName(k);
        text += ",";
        set++;
    }
    if (count == 13 && set == 13) return String("*");
    if (!text.empty()) text.pop_back();
    return String(text.c_str());
}

ActorAttributes::~ActorAttributes() { DeleteBehaviors(&behaviors); }

void ActorAttributes::Reset() {
    DeleteBehaviors(&behaviors);
    behaviors.Clear();
    actor_flags = 0;
    persistency_flags = 0;
    physics_material = nullptr;
    mass = 100.0f;
    gravity_multiplier = 1.0f;
    turn_speed = 1.0f;
    move_acceleration = 200.0f;
    dampening_on_ground = 0.0f;
    dampening_in_air = 0.0f;
    restitution_coefficient = 0.5f;
    friction = 0.5f;
    minimum_damage_threshold = 0.0f;
    hit_points = 100.0f;
    max_hit_points = 100.0f;
    friend_group.SetGroup(nullptr);
    initial_scale = 1.0f;
    for (float& c : color) c = 1.0f;
    death_effect = nullptr;
    max_move_speed = 200.0f;
    aggro_radius = 500.0f;
    friend_avoidance_radius = 30.0f;
    damage = 0.0f;
    damage_type = 0;
    damage_type_accept_mask = -1;
    range = 100.0f;
    instance_value = 0;
    instance_flag = 0;
    instance_value64 = 0;
    instance_handle = ActorAttributesHandle();
    memset(instance_values, 0, sizeof instance_values);
    target_angle = 0.0f;
    target = ActorAttributesHandle();
    death_command = 0;
    death_command_value = 0;
    death_flag = 0;
    time_awake_after_leaving_view_ms = 4000;
    instance_object = nullptr;
}

void ActorAttributes::CopyFrom(const ActorAttributes& other, bool with_behaviors) {
    if (this == &other) return;
    if (with_behaviors) {
        behaviors.Clear();
        AIBehavior* (*clone)(const AIBehavior*) = GetActorAttributeServices().clone_behavior;
        for (int i = 0; clone && i < other.behaviors.Count(); i++) {
            if (AIBehavior* copy = clone(other.behaviors[i])) behaviors.Add(copy);
        }
    }
    actor_flags = other.actor_flags;
    persistency_flags = other.persistency_flags;
    physics_material = other.physics_material;
    mass = other.mass;
    gravity_multiplier = other.gravity_multiplier;
    turn_speed = other.turn_speed;
    move_acceleration = other.move_acceleration;
    dampening_on_ground = other.dampening_on_ground;
    dampening_in_air = other.dampening_in_air;
    restitution_coefficient = other.restitution_coefficient;
    friction = other.friction;
    minimum_damage_threshold = other.minimum_damage_threshold;
    hit_points = other.hit_points;
    max_hit_points = other.max_hit_points;
    friend_group = other.friend_group;
    initial_scale = other.initial_scale;
    memcpy(color, other.color, sizeof color);
    death_effect = other.death_effect;
    max_move_speed = other.max_move_speed;
    aggro_radius = other.aggro_radius;
    friend_avoidance_radius = other.friend_avoidance_radius;
    damage = other.damage;
    damage_type = other.damage_type;
    damage_type_accept_mask = other.damage_type_accept_mask;
    range = other.range;
    instance_value = other.instance_value;
    instance_flag = other.instance_flag;
    instance_value64 = other.instance_value64;
    instance_handle = other.instance_handle;
    memcpy(instance_values, other.instance_values, sizeof instance_values);
    target_angle = other.target_angle;
    target = other.target;
    death_command = other.death_command;
    death_command_value = other.death_command_value;
    death_flag = other.death_flag;
    time_awake_after_leaving_view_ms = other.time_awake_after_leaving_view_ms;
    instance_object = other.instance_object ? other.instance_object->Copy() : nullptr;
}

void ActorAttributes::ReadFromArray(const DMArray* array, const char* file_name) {
    if (!array) return;
    const char* flags_text = NodeValue(array, "actor_flags");
    if (!flags_text) flags_text = NodeValue(array, "initial_flags");
    actor_flags = ActorFlagsFromString(flags_text);
    persistency_flags = PersistencyFlagNames().Parse(NodeValue(array, "persistency_flags"));
    PhysicsMaterial* (*find_material)(const char*) = GetActorAttributeServices().find_physics_material;
    physics_material = find_material ? find_material(NodeValue(array, "physics_material")) : nullptr;
    mass = ReadFloat(array, "mass", 100.0f);
    gravity_multiplier = ReadFloat(array, "gravity_multiplier", 1.0f);
    turn_speed = ReadFloat(array, "turn_speed", 1.0f);
    move_acceleration = ReadFloat(array, "move_acceleration", 200.0f);
    max_move_speed = ReadFloat(array, "max_move_speed", 1.0f);
    const float dampening = ReadFloat(array, "dampening_factor", 0.0f);
    dampening_on_ground = ReadFloat(array, "dampening_factor_on_ground", dampening);
    dampening_in_air = ReadFloat(array, "dampening_factor_on_air", dampening);
    restitution_coefficient = ReadFloat(array, "restitution_coefficient", 0.5f);
    friction = ReadFloat(array, "friction", 0.2f);
    minimum_damage_threshold = ReadFloat(array, "minimum_damage_threshold", 0.0f);
    aggro_radius = ReadFloat(array, "aggro_radius", 128.0f);
    friend_avoidance_radius = ReadFloat(array, "friend_avoidance_radius", 10.0f);
    initial_scale = ReadFloat(array, "initial_scale", 1.0f);
    damage = ReadFloat(array, "damage", 0.0f);
    range = ReadFloat(array, "range", 400.0f);
    max_hit_points = ReadFloat(array, "max_hit_points", 100.0f);
    hit_points = max_hit_points;

    // Whole milliseconds, the nearest with halves away from zero.
    time_awake_after_leaving_view_ms = 4000;
    if (const char* text = NodeValue(array, "time_awake_after_leaving_view_in_secs")) {
        // Held within the int range (NaN gives 0) before the conversion.
        const double v = atof(text) * 1000.0;
        time_awake_after_leaving_view_ms = ClampToInt(v >= 0.0 ? v + 0.5 : v - 0.5);
    }

    const char* type_name = NodeValue(array, "damage_type");
    const int type_id = FindDamageType(type_name);
    damage_type = type_id > 0 ? type_id : 0;
    const char* mask_text = NodeValue(array, "damage_type_accept_mask");
    damage_type_accept_mask = mask_text ? ParseDamageTypeMask(mask_text) : -1;

    const char* group_name = NodeValue(array, "friend_group");
    FriendGroup* group = FriendGroup::GetFriendGroup(group_name);
    if (!group) {
        // The first group of the file is the default. A file without any group leaves the
        // holder cleared instead of reading past an empty list.
        FriendGroup* fallback = FriendGroup::GetFriendGroupByIndex(0);
        FrameworkServices& framework = FrameworkServices::Instance();
        if (fallback) {
            framework.PrintWarning("Unknown friend group '%s' for '%s'. Using default group '%s' instead.",
                                   group_name ? group_name : "", file_name ? file_name : "", fallback->name.c_str());
        } else {
            framework.PrintWarning("Unknown friend group '%s' for '%s'. No friend group is defined; the actor type has none.",
                                   group_name ? group_name : "", file_name ? file_name : "");
        }
        group = fallback;
    }
    friend_group.SetGroup(group);

    const char* effect_name = NodeValue(array, "effect_on_death");
    death_effect = effect_name && DRI_DataExports.GetParticleEffect ? DRI_DataExports.GetParticleEffect(effect_name) : nullptr;

    for (float& c : color) c = 1.0f;
    if (const DMNode* node = array->FindNode("color")) {
        const char* keys[4] = {"r", "g", "b", "a"};
        for (int i = 0; i < 4; i++) {
            const char* text = node->GetValue(keys[i]);
            color[i] = text ? static_cast<float>(atof(text)) : 1.0f;
        }
    }
}

void ActorAttributes::WriteToArray(DMArray* array) const {
    if (!array) return;
    if (actor_flags != 0) {
        char text[1024];
        ActorFlagsToString(actor_flags, text, sizeof text);
        WriteValue(array, "actor_flags", text);
    }
    if (persistency_flags != 0) WriteValue(array, "persistency_flags", PersistencyFlagNames().ToString(persistency_flags).c_str());
    const char* (*material_name)(const PhysicsMaterial*) = GetActorAttributeServices().physics_material_name;
    if (physics_material && material_name) WriteValue(array, "physics_material", material_name(physics_material));
    WriteFloat(array, "mass", mass);
    WriteFloat(array, "gravity_multiplier", gravity_multiplier);
    WriteFloat(array, "turn_speed", turn_speed);
    WriteFloat(array, "move_acceleration", move_acceleration);
    WriteFloat(array, "max_move_speed", max_move_speed);
    WriteFloat(array, "dampening_factor_on_ground", dampening_on_ground);
    WriteFloat(array, "dampening_factor_on_air", dampening_in_air);
    WriteFloat(array, "restitution_coefficient", restitution_coefficient);
    WriteFloat(array, "friction", friction);
    WriteFloat(array, "minimum_damage_threshold", minimum_damage_threshold);
    WriteFloat(array, "aggro_radius", aggro_radius);
    WriteFloat(array, "friend_avoidance_radius", friend_avoidance_radius);
    WriteFloat(array, "initial_scale", initial_scale);
    WriteFloat(array, "damage", damage);
    WriteFloat(array, "range", range);
    WriteFloat(array, "max_hit_points", max_hit_points);
    if (time_awake_after_leaving_view_ms != 4000) {
        const float seconds = time_awake_after_leaving_view_ms < 0 ? -1.0f : time_awake_after_leaving_view_ms / 1000.0f;
        WriteFloat(array, "time_awake_after_leaving_view_in_secs", seconds);
    }
    if (damage_type != 0) {
        const char* name = damage_type < 13 ? GetDamageTypeName(damage_type) : nullptr;
        if (!name) name = GetDamageTypeName(0);
        WriteValue(array, "damage_type", name ? name : "");
    }
    if (damage_type_accept_mask != -1) {
        WriteValue(array, "damage_type_accept_mask", DamageTypeMaskToString(damage_type_accept_mask).c_str());
    }
    if (friend_group.group) WriteValue(array, "friend_group", friend_group.group->name.c_str());
    if (death_effect && DRI_DataExports.GetParticleEffectName) {
        WriteValue(array, "effect_on_death", DRI_DataExports.GetParticleEffectName(death_effect));
    }
    DMNode* node = array->GetOrAddNode("color");
    const char* keys[4] = {"r", "g", "b", "a"};
    for (int i = 0; i < 4; i++) node->SetValueFormat(keys[i], "%g", static_cast<double>(color[i]));
}

namespace {

struct FloatField {
    const char* key;
    float ActorAttributes::*field;
};

const FloatField kKeyValueFloats[] = {
    {"mass", &ActorAttributes::mass},
    {"gravity_multiplier", &ActorAttributes::gravity_multiplier},
    {"turn_speed", &ActorAttributes::turn_speed},
    {"move_acceleration", &ActorAttributes::move_acceleration},
    {"max_move_speed", &ActorAttributes::max_move_speed},
    {"dampening_factor_on_ground", &ActorAttributes::dampening_on_ground},
    {"dampening_factor_on_air", &ActorAttributes::dampening_in_air},
    {"restitution_coefficient", &ActorAttributes::restitution_coefficient},
    {"friction", &ActorAttributes::friction},
    {"minimum_damage_threshold", &ActorAttributes::minimum_damage_threshold},
    {"hit_points", &ActorAttributes::hit_points},
    {"max_hit_points", &ActorAttributes::max_hit_points},
    {"damage", &ActorAttributes::damage},
};

}  // namespace

KeyValueStore* ActorAttributes::ToKeyValueStore() const {
    KeyValueStore* store = new KeyValueStore;
    char text[1024];
    ActorFlagsToString(actor_flags, text, sizeof text);
    store->SetKeyValueString("flags", text);
    for (const FloatField& f : kKeyValueFloats) store->SetKeyValueFloat(f.key, this->*f.field);
    return store;
}

void ActorAttributes::FromKeyValueStore(const KeyValueStore* store) {
    if (!store) return;
    if (const KeyValueString* flags = store->FindKeyValueString("flags")) actor_flags = ActorFlagsFromString(flags->text.c_str());
    for (const FloatField& f : kKeyValueFloats) {
        if (const KeyValueFloat* value = store->FindKeyValueFloat(f.key)) this->*f.field = value->value;
    }
}
