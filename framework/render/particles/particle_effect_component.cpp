// Particle effect components: the parameter table, file nodes both ways and the help file.
// Emission, detail reduction and counting live in particle_emission.cpp.
#include "framework/render/particles/particle_effect_component.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/file_text.h"
#include "engine/data/data_manager.h"
#include "framework/screens/localization_manager.h"
#include "framework/services/framework_services.h"

namespace {

bool DeveloperMode() { return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }

// Writes text over a line of spaces from a column, growing the line for a longer text.
void WriteAt(std::string* line, size_t column, const char* text) {
    const size_t length = strlen(text);
    if (line->size() < column + length) line->resize(column + length, ' ');
    line->replace(column, length, text);
}

const int kHelpLineWidth = 128;

}  // namespace

template <typename P>
P* ParticleEffectComponent::Append(P* parameter, bool mandatory) {
    if (mandatory) parameter->MakeMandatory();
    parameters.Add(parameter);
    return parameter;
}

ParticleEffectComponent::ParticleEffectComponent() { CreateParameters(); }

ParticleEffectComponent::~ParticleEffectComponent() {
    for (ParticleEffectParameter* parameter : parameters) delete parameter;
}

void ParticleEffectComponent::CreateParameters() {
    enabled = Append(new ParticleEffectParameterBoolean("enabled", "Disabled components are ignored.", true), false);
    sound_event = Append(
        new ParticleEffectParameterSoundEvent("sound_event", "Sound event to be played when effect is spawned."), false);
    sound_is_attached_to_stage_object = Append(
        new ParticleEffectParameterBoolean(
            "sound_is_attached_to_stage_object",
            "Sound is attached to source stage object and tracks its position during playback.", false),
        false);
    particle_class = Append(
        new ParticleEffectParameterEnum<ParticleClass>("class", "Particle class.", PARTICLE_CLASS_BITMAP), true);
    CreateClassParameters();
    number_of_particles = Append(
        new ParticleEffectParameterIntegerRange("number_of_particles", "Number of particles to spawn.", 1, 1), true);
    initial_age = Append(new ParticleEffectParameterFloatRange(
                             "initial_age", "Particle initial age. Negative aged particles aren't drawn.", 0, 0),
                         true);
    age_to_die = Append(new ParticleEffectParameterFloatRange("age_to_die", "Particle age to die.", 0.5f, 0.8f), true);
    immortal = Append(new ParticleEffectParameterBoolean(
                          "immortal", "Particle does not die of old age. Be |#ff1111|VERY|#ffffff| careful with this!",
                          false),
                      false);
    time = Append(new ParticleEffectParameterFloatRange(
                      "time", "Particle spawn time. This value is subtracted from the initial age of the particle.", 0,
                      0),
                  true);
    blend_mode = Append(
        new ParticleEffectParameterEnum<ParticleBlendMode>("blend_mode", "Bitmap blend mode.", PARTICLE_BLEND_ADDITIVE),
        true);
    blend_mode->hidden_for_class = PARTICLE_CLASS_MODEL;
    lighting_mode = Append(new ParticleEffectParameterEnum<Particle::LightingMode>(
                               "lighting_mode", "Particle lighting mode.", Particle::POINT),
                           true);
    collide_to_ground = Append(new ParticleEffectParameterBoolean(
                                   "collide_to_ground", "Collides to ground. Relative fast collision detection.", false),
                               false);
    collide_to_static_actors = Append(
        new ParticleEffectParameterBoolean("collide_to_static_actors", "Collides to static actors (very expensive).",
                                           false),
        false);
    collide_to_dynamic_actors = Append(
        new ParticleEffectParameterBoolean("collide_to_dynamic_actors", "Collides to dynamic actors (very expensive).",
                                           false),
        false);
    die_on_collision = Append(
        new ParticleEffectParameterBoolean("die_on_collision", "Particle dies on collisions no matter what the age is.",
                                           false),
        false);
    leaves_decal_on_death = Append(
        new ParticleEffectParameterBoolean(
            "leaves_decal_on_death",
            "Particle leaves decal when it dies. Requires at least one decal defined as 'decals' parm.", false),
        false);
    leaves_decal_on_collision = Append(
        new ParticleEffectParameterBoolean(
            "leaves_decal_on_collision",
            "Particle leaves a decal when it collides. Requires at least one decal defined as 'decals' parm.", false),
        false);
    decals = Append(new ParticleEffectParameterDecals(
                        "decals", "Decal types left if leaves_decal_on_death or leaves_decal_on_collision is true."),
                    true);
    align_to_camera =
        Append(new ParticleEffectParameterBoolean("align_to_camera", "Particle is aligned to camera.", false), false);
    position_offset =
        Append(new ParticleEffectParameterVector3("position_offset", "Particle spawn position offset.", 0, 0, 0), true);
    position_spread_box = Append(
        new ParticleEffectParameterVector3("position_spread_box", "Particle spawn box spread dimensions.", 0, 0, 0),
        false);
    initial_move = Append(new ParticleEffectParameterFloatRange(
                              "initial_move", "Particle movement along velocity vector direction at age 0.", 0, 0),
                          false);
    move_speed = Append(
        new ParticleEffectParameterFloatRange("move_speed", "Length of initial velocity vector.", 1.0f, 1.2f), true);
    move_direction = Append(new ParticleEffectParameterVector3("move_direction", "Move direction.", 1, 0, 0), true);
    move_angle_spread = Append(new ParticleEffectParameterFloatRange(
                                   "move_angle_spread", "Spread angle for random move angle cone.", 0, 0),
                               true);
    move_angle_z =
        Append(new ParticleEffectParameterFloatRange("move_angle_z", "Rotation around z axis (yaw).", 0, 0), true);
    move_angle_y =
        Append(new ParticleEffectParameterFloatRange("move_angle_y", "Rotation around y axis (pitch).", 0, 0), true);
    move_angle_x =
        Append(new ParticleEffectParameterFloatRange("move_angle_x", "Rotation around x axis (roll).", 0, 0), true);
    dampening_factor = Append(
        new ParticleEffectParameterFloatRange("dampening_factor",
                                              "Particle dampening factor affects particle linear velocity over time. "
                                              "Value 1.0 has no effect. Value 0 will stop movement instantly.",
                                              1, 1),
        true);
    restitution_coefficient = Append(
        new ParticleEffectParameterFloatRange(
            "restitution_coefficient",
            "Particle coefficient of restitution determines how much the particle bounces when it hits surface. 0 = "
            "no bounce, 1 = maximum bounce.",
            0.5f, 0.5f),
        true);
    gravity_multiplier = Append(
        new ParticleEffectParameterFloatRange(
            "gravity_multiplier", "The higher the gravity multiplier, the more gravity affects this particle.", 1, 1),
        true);
    alpha_curve = Append(new ParticleEffectParameterFloatCurve("alpha_curve", "Alpha curve over time.", 1.0f), true);
    alpha_curve->curve.AddKey(0.0f, 1.0f);
    scale_curve = Append(new ParticleEffectParameterFloatCurve("scale_curve", "Scale curve over time.", FLT_MAX), true);
    scale_curve->curve.AddKey(0.0f, 1.0f);
    color_curve = Append(new ParticleEffectParameterColorCurve("color_curve", "Color curve over time."), false);
    alpha_multiplier =
        Append(new ParticleEffectParameterFloatRange("alpha_multiplier", "Alpha multiplier.", 1, 1), true);
    scale_multiplier =
        Append(new ParticleEffectParameterFloatRange("scale_multiplier", "Scale multiplier.", 1, 1), true);
    velocity_based_rotation = Append(
        new ParticleEffectParameterBoolean(
            "velocity_based_rotation",
            "Particle initial rotation angle is set based on velocity. Other rotations also have effect.", false),
        false);
    rotation_angles = Append(
        new ParticleEffectParameterVector3Range("rotation_angles", "Rotation around x, y, and z axis."), true);
    angular_velocity = Append(new ParticleEffectParameterVector3Range(
                                  "angular_velocity", "Angular velocity for rotations around x, y, and z axis."),
                              true);
    randomize_angular_velocity_sign = Append(
        new ParticleEffectParameterBoolean(
            "randomize_angular_velocity_sign",
            "Randomizes angular velocity signs (x y z separately) by multiplying half of them by -1.", false),
        false);
    sounds = Append(new ParticleEffectParameterSounds(
                        "sounds", "(Deprecated, use SoundEvent instead) Sound to be played when effect is spawned."),
                    false);
    sounds->listed = false;
    sound_frequency = Append(new ParticleEffectParameterFloatRange(
                                 "sound_frequency", "(Deprecated, use SoundEvent instead) Sound frequency multiplier.",
                                 1, 1),
                             false);
    sound_frequency->listed = false;
    sound_volume = Append(new ParticleEffectParameterFloatRange(
                              "sound_volume", "(Deprecated, use SoundEvent instead) Sound volume multiplier.", 1, 1),
                          false);
    sound_volume->listed = false;
    effect_on_death = Append(
        new ParticleEffectParameterParticleEffect("effect_on_death", "Effect to be spawned on particle death."), false);
    effect_on_collision = Append(
        new ParticleEffectParameterParticleEffect("effect_on_collision", "Effect to be spawned on collisions."), false);
    effect_emitted = Append(new ParticleEffectParameterParticleEffect(
                                "effect_emitted", "Effect to be emitted on either distance or time intervals."),
                            false);
    effect_emit_distance_interval = Append(
        new ParticleEffectParameterFloatRange("effect_emit_distance_interval",
                                              "The distance particle travels between effect_emitted emits.", 0, 0),
        false);
    effect_emit_time_interval = Append(
        new ParticleEffectParameterFloatRange("effect_emit_time_interval",
                                              "The time between effect_emitted emits in seconds.", 0, 0),
        false);
}

void ParticleEffectComponent::CreateClassParameters() {
    bitmaps = Append(new ParticleEffectParameterBitmaps("bitmaps", "(For BitmapParticles) Particle bitmaps."), true);
    bitmaps->only_for_class = PARTICLE_CLASS_BITMAP;
    line_length = Append(new ParticleEffectParameterFloatRange(
                             "line_length",
                             "(For BitmapParticles) If line_length is greater than zero, particle is drawn as line "
                             "segment parallel to velocity vector.",
                             0, 0),
                         false);
    line_length->only_for_class = PARTICLE_CLASS_BITMAP;
    models = Append(new ParticleEffectParameterModels("models", "(For ModelParticles) Particle 3D models."), true);
    models->only_for_class = PARTICLE_CLASS_MODEL;
    font = Append(new ParticleEffectParameterFonts("font", "(For TextParticles) Particle text font."), true);
    font->only_for_class = PARTICLE_CLASS_TEXT;
    text = Append(new ParticleEffectParameterStrings("text", "(For TextParticles) Particle text."), true);
    text->only_for_class = PARTICLE_CLASS_TEXT;
    localize_text = Append(
        new ParticleEffectParameterBoolean("localize_text", "(For TextParticles) Localize particle text.", false),
        false);
    localize_text->only_for_class = PARTICLE_CLASS_TEXT;
}

ParticleEffectParameter* ParticleEffectComponent::FindParameter(const char* parameter_name) const {
    if (!parameter_name) return nullptr;
    for (ParticleEffectParameter* parameter : parameters) {
        if (strcmp(parameter->name.c_str(), parameter_name) == 0) return parameter;
    }
    return nullptr;
}

String ParticleEffectComponent::GetParameterNames() const {
    String names;
    for (int i = 0; i < parameters.Count(); i++) {
        names.AppendFormat(i ? ", %s" : "%s", parameters[i]->name.c_str());
    }
    return names;
}

void ParticleEffectComponent::Load(const DMDatabase* database, const DMNode* node) {
    const char* effect_name = database ? database->GetFileName() : "";
    // 1.
    if (node) {
        for (int i = 0; i < node->GetValueCount(); i++) {
            const char* key = node->GetKeyAt(i);
            ParticleEffectParameter* parameter = FindParameter(key);
            if (parameter) {
                parameter->Parse(node->GetValueAt(i));
            } else if (dr && dr->DR_Popup) {
                dr->DR_Popup(1, "Unknown parameter '%s' in effect '%s'. Parameter can be one of the following: '%s'.",
                             key ? key : "", effect_name, GetParameterNames().c_str());
            }
        }
    }
    // 2.
    if (blend_mode->value_index == PARTICLE_BLEND_NULL) {
        FrameworkServices::Instance().PrintWarning("Particle Effect '%s' has blend_mode NULL!", effect_name);
        blend_mode->value_index = PARTICLE_BLEND_ADDITIVE;
    }
    // 3.
    if (DeveloperMode()) CheckLoaded(effect_name);
    // 4. The texts become known to the localisation tables.
    if (localize_text->value) {
        for (const String& line : text->strings) LocalizationManager::Localize(line.c_str());
    }
}

void ParticleEffectComponent::CheckLoaded(const char* effect_name) {
    if (number_of_particles->max >= 1 && alpha_curve->is_set) {
        bool visible = false;
        for (const FloatCurveKey& key : alpha_curve->curve.keys) visible = visible || key.value > 1e-6f;
        if (!visible) {
            FrameworkServices::Instance().PrintWarning("Particle Effect '%s' has alpha curve of all zeroes.",
                                                         effect_name);
        }
    }
    if (sounds->is_set && sounds->ToString().Length() >= 2) {
        FrameworkServices::Instance().PrintWarning(
            "Particle Effect '%s' is using deprecated sounds parameter. Use sound events instead. Converting to "
            "event automatically, but not saving it.",
            effect_name);
        // The references move with the handles.
        for (dr_sound_t* sound : sounds->sounds) sound_event->event.sounds.Add(sound);
        if (sounds->sounds.Count()) sound_event->event.sounds_counted = true;
        sounds->sounds.Clear();
        sound_is_attached_to_stage_object->Parse("true");
        sound_event->event.volume_range = {sound_volume->min, sound_volume->max};
        sound_event->event.frequency_range = {sound_frequency->min, sound_frequency->max};
        sound_event->SetIsSet(true);
        sounds->SetIsSet(false);
        sound_volume->SetIsSet(false);
        sound_frequency->SetIsSet(false);
    }
}

void ParticleEffectComponent::Save(DMNode* node) const {
    if (derived || !node) return;
    for (const ParticleEffectParameter* parameter : parameters) {
        if (!parameter->ShouldSave()) continue;
        const String value = parameter->ToString();
        if (!value.IsEmpty()) node->SetValue(parameter->name.c_str(), value.c_str());
    }
}

void ParticleEffectComponent::WriteHelpFile() const {
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_OpenFile || !dr->fs->DR_FileSystem_CloseFile) return;
    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile("res://data/effects/help.txt", "w");
    if (!file) return;
    size_t n = 0, f = 0, d = 0;
    for (const ParticleEffectParameter* parameter : parameters) {
        n = std::max(n, static_cast<size_t>(parameter->name.Length()));
        f = std::max(f, static_cast<size_t>(parameter->form.Length()));
        d = std::max(d, static_cast<size_t>(parameter->description.Length()));
    }
    d += 4;
    FilePrintf(file, "(This is autogenerated particle system help file.)\n\n");
    std::string line(kHelpLineWidth, ' ');
    WriteAt(&line, 0, "Parameter");
    WriteAt(&line, n + 2, "Format");
    WriteAt(&line, n + f + 4, "Desc");
    FilePrintf(file, "%s\n", line.c_str());
    line.assign(kHelpLineWidth, ' ');
    WriteAt(&line, 0, std::string(n + f + d, '-').c_str());
    FilePrintf(file, "%s\n", line.c_str());
    for (const ParticleEffectParameter* parameter : parameters) {
        line.assign(kHelpLineWidth, ' ');
        WriteAt(&line, 0, parameter->name.c_str());
        WriteAt(&line, n + 2, parameter->form.c_str());
        WriteAt(&line, n + f + 4, parameter->description.c_str());
        FilePrintf(file, "%s\n", line.c_str());
    }
    dr->fs->DR_FileSystem_CloseFile(file);
}
