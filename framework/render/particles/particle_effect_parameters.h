// The typed parameters of a particle effect component: each knows its file key, help text and
// text form, parses a file value (refusing malformed text with a popup), writes its value back
// and says whether it is written at all. Resource lists hold references they release only when
// a later parse replaces them.
#pragma once

#include <cstdint>

#include "engine/audio_input_services/audio/sound_event.h"
#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/render/particles/particle.h"
#include "framework/render/particles/particle_curves.h"
#include "framework/stage/particle_random.h"

class DecalType;
class Model;
struct ParticleEffect;
struct dr_bitmap_t;
struct dr_font_t;
struct dr_sound_t;

// Longest part of a range or list the parsers take; a longer part counts as 0 or empty.
const int kParticleParameterPartLength = 511;
// Longest decal-type part.
const int kParticleDecalPartLength = 2047;

class ParticleEffectParameter {
public:
    enum Type : int32_t {
        TYPE_BOOLEAN = 1,
        TYPE_VECTOR3 = 2,
        TYPE_VECTOR3_RANGE = 3,
        TYPE_INTEGER_RANGE = 4,
        TYPE_FLOAT_RANGE = 5,
        TYPE_ENUM = 6,
        TYPE_FLOAT_CURVE = 7,
        TYPE_COLOR_CURVE = 8,
        TYPE_BITMAPS = 11,
        TYPE_SOUNDS = 12,
        TYPE_FONTS = 13,
        TYPE_MODELS = 14,
        TYPE_STRINGS = 15,
        TYPE_PARTICLE_EFFECT = 16,
        TYPE_DECALS = 17,
        TYPE_SOUND_EVENT = 18,
    };

    ParticleEffectParameter(const char* parameter_name, const char* parameter_description, const char* form_text,
                            int32_t type_code);
    virtual ~ParticleEffectParameter() = default;
    ParticleEffectParameter(const ParticleEffectParameter&) = delete;
    ParticleEffectParameter& operator=(const ParticleEffectParameter&) = delete;

    virtual bool ShouldSave() const { return is_set; }
    // False when the text is refused; value and is set then stay as they were.
    virtual bool Parse(const char* text) = 0;
    // Empty when there is nothing to write.
    virtual String ToString() const = 0;
    // False for the list kinds, whose editor appends rather than replaces.
    virtual bool IsSingleValue() const { return true; }

    // Mandatory parameters stay set whatever is asked.
    void SetIsSet(bool set) { is_set = mandatory ? true : set; }
    void MakeMandatory() { mandatory = is_set = true; }

    String name;
    String description;
    String form;
    int32_t only_for_class = 0;
    int32_t hidden_for_class = 0;
    int32_t type;
    bool is_set = false;
    bool mandatory = false;
    bool listed = true;

protected:
    // The popup "Expecting %s parameter for '%s' instead of '%s'"; always false.
    bool Refuse(const char* text) const;
};

class ParticleEffectParameterBoolean : public ParticleEffectParameter {
public:
    ParticleEffectParameterBoolean(const char* name, const char* description, bool default_setting);
    bool ShouldSave() const override { return is_set || default_value; }
    bool Parse(const char* text) override;
    String ToString() const override;

    bool value;
    bool default_value;
};

class ParticleEffectParameterVector3 : public ParticleEffectParameter {
public:
    ParticleEffectParameterVector3(const char* name, const char* description, float x, float y, float z);
    bool Parse(const char* text) override;
    String ToString() const override;

    float value[3];
};

class ParticleEffectParameterVector3Range : public ParticleEffectParameter {
public:
    ParticleEffectParameterVector3Range(const char* name, const char* description);
    bool Parse(const char* text) override;
    String ToString() const override;

    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
};

class ParticleEffectParameterIntegerRange : public ParticleEffectParameter {
public:
    ParticleEffectParameterIntegerRange(const char* name, const char* description, int32_t min_value,
                                        int32_t max_value);
    bool Parse(const char* text) override;
    String ToString() const override;

    int32_t min;
    int32_t max;
};

// u = ParticleRand() / 2147483647.0 in double precision (the particles' own sequence). Inline,
// as the draws below: an emitted particle draws a dozen values.
inline double ParticleRandomUnit() { return ParticleRand() / 2147483647.0; }

class ParticleEffectParameterFloatRange : public ParticleEffectParameter {
public:
    ParticleEffectParameterFloatRange(const char* name, const char* description, float min_value, float max_value);
    bool Parse(const char* text) override;
    String ToString() const override;
    // min + u (max - min) in double precision, one ParticleRand() draw.
    float Draw() const {
        const double u = ParticleRandomUnit();
        return static_cast<float>(static_cast<double>(min) + u * (static_cast<double>(max) - static_cast<double>(min)));
    }

    float min;
    float max;
};

// An enumeration by the position of its name in a comma-separated list.
class ParticleEffectParameterEnumBase : public ParticleEffectParameter {
public:
    ParticleEffectParameterEnumBase(const char* name, const char* description, const char* names_list,
                                    int32_t default_index);
    bool Parse(const char* text) override;
    String ToString() const override;

    String names;
    int32_t name_count;
    int32_t value_index;
};

// The engine's blend modes by their names in effect files (dr_blend_mode_t values).
enum ParticleBlendMode : int32_t {
    PARTICLE_BLEND_NULL = 0,
    PARTICLE_BLEND_NORMAL = 1,
    PARTICLE_BLEND_ADDITIVE = 2,
};

template <typename E>
struct ParticleEffectEnumNames;
template <>
struct ParticleEffectEnumNames<ParticleClass> {
    static constexpr const char* kNames = "UNKNOWN,BITMAP,MODEL,TEXT";
};
template <>
struct ParticleEffectEnumNames<ParticleBlendMode> {
    static constexpr const char* kNames =
        "NULL,NORMAL,ADDITIVE,REPLACE,SUBTRACTIVE,MULTIPLY,MULTIPLY_2X,MULTIPLY_ADD,MIX_ADD";
};
template <>
struct ParticleEffectEnumNames<Particle::LightingMode> {
    static constexpr const char* kNames = "NONE,POINT,GPU_LIT";
};

// One enumeration kind per value type; the names are the type's own.
template <typename E>
class ParticleEffectParameterEnum : public ParticleEffectParameterEnumBase {
public:
    ParticleEffectParameterEnum(const char* name, const char* description, E default_value)
        : ParticleEffectParameterEnumBase(name, description, ParticleEffectEnumNames<E>::kNames,
                                          static_cast<int32_t>(default_value)) {}
    E Get() const { return static_cast<E>(value_index); }
};

class ParticleEffectParameterFloatCurve : public ParticleEffectParameter {
public:
    ParticleEffectParameterFloatCurve(const char* name, const char* description, float ceiling);
    bool Parse(const char* text) override;
    String ToString() const override;

    FloatCurve curve;
    float value_ceiling;
};

class ParticleEffectParameterColorCurve : public ParticleEffectParameter {
public:
    ParticleEffectParameterColorCurve(const char* name, const char* description);
    bool Parse(const char* text) override;
    String ToString() const override;

    ColorCurve curve;
};

// Bitmaps, sounds and fonts: engine handles loaded by name.
class ParticleEffectParameterBitmaps : public ParticleEffectParameter {
public:
    ParticleEffectParameterBitmaps(const char* name, const char* description);
    bool Parse(const char* text) override;
    String ToString() const override;
    bool IsSingleValue() const override { return false; }

    Array<dr_bitmap_t*> bitmaps;
};

class ParticleEffectParameterSounds : public ParticleEffectParameter {
public:
    ParticleEffectParameterSounds(const char* name, const char* description);
    bool Parse(const char* text) override;
    String ToString() const override;
    bool IsSingleValue() const override { return false; }

    Array<dr_sound_t*> sounds;
};

class ParticleEffectParameterFonts : public ParticleEffectParameter {
public:
    ParticleEffectParameterFonts(const char* name, const char* description);
    bool Parse(const char* text) override;
    String ToString() const override;
    bool IsSingleValue() const override { return false; }

    Array<dr_font_t*> fonts;
};

class ParticleEffectParameterModels : public ParticleEffectParameter {
public:
    ParticleEffectParameterModels(const char* name, const char* description);
    bool Parse(const char* text) override;
    String ToString() const override;
    bool IsSingleValue() const override { return false; }

    Array<Model*> models;
};

class ParticleEffectParameterStrings : public ParticleEffectParameter {
public:
    ParticleEffectParameterStrings(const char* name, const char* description);
    bool Parse(const char* text) override;
    String ToString() const override;
    bool IsSingleValue() const override { return false; }

    Array<String> strings;
};

// Another effect, obtained (and loaded) through the manager.
class ParticleEffectParameterParticleEffect : public ParticleEffectParameter {
public:
    ParticleEffectParameterParticleEffect(const char* name, const char* description);
    bool Parse(const char* text) override;
    String ToString() const override;

    ParticleEffect* effect = nullptr;
};

class ParticleEffectParameterDecals : public ParticleEffectParameter {
public:
    ParticleEffectParameterDecals(const char* name, const char* description);
    bool Parse(const char* text) override;
    String ToString() const override;
    bool IsSingleValue() const override { return false; }
    // One of the types by ParticleRand() % count; null when there is none (no draw then).
    DecalType* PickRandom() const;

    Array<DecalType*> decals;
};

class ParticleEffectParameterSoundEvent : public ParticleEffectParameter {
public:
    ParticleEffectParameterSoundEvent(const char* name, const char* description);
    bool Parse(const char* text) override;
    String ToString() const override;

    SoundEvent event;
};
