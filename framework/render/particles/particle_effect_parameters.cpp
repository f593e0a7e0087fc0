// The parameter kinds of particle effect components: their text forms both ways.
#include "framework/render/particles/particle_effect_parameters.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/audio_input_services/audio/sound.h"
#include "engine/data/key_value_store.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/stage/particle_random.h"
#include "framework/stage/objects/decal_type.h"

namespace {

// Bitmap cache mode of particle bitmaps.
const int kParticleBitmapCacheMode = 4;

// One part of a text split at a separator, copied into a bounded buffer. too_long marks a
// part longer than the buffer holds (its text is then empty).
struct TextPart {
    char text[kParticleDecalPartLength + 1];
    bool too_long;
};

// Walks the parts of a text separated by one character. With keep_final_empty a separator at
// the very end gives one more, empty part; without it the text ends there.
class PartReader {
public:
    PartReader(const char* text, char separator, bool keep_final_empty, size_t limit = kParticleParameterPartLength)
        : at_(text), separator_(separator), keep_final_empty_(keep_final_empty), limit_(limit) {}

    bool Next(TextPart* part) {
        if (!at_) return false;
        if (!*at_ && !keep_final_empty_) return false;
        const char* end = strchr(at_, separator_);
        const size_t length = end ? static_cast<size_t>(end - at_) : strlen(at_);
        part->too_long = length > limit_;
        const size_t copied = part->too_long ? 0 : length;
        memcpy(part->text, at_, copied);
        part->text[copied] = '\0';
        at_ = end ? end + 1 : nullptr;
        return true;
    }

private:
    const char* at_;
    char separator_;
    bool keep_final_empty_;
    size_t limit_;
};

int CountChar(const char* text, char c) {
    int n = 0;
    for (; *text; text++) n += *text == c;
    return n;
}

// atof that stays finite: NaN becomes 0, overflow the largest float of its sign.
float ToFloat(const char* text) {
    const double value = strtod(text, nullptr);
    if (std::isnan(value)) return 0.0f;
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

// atoi that stays within int.
int32_t ToInt(const char* text) {
    errno = 0;
    const long value = strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int32_t>(value);
}

float PartFloat(const TextPart& part) { return part.too_long ? 0.0f : ToFloat(part.text); }
int32_t PartInt(const TextPart& part) { return part.too_long ? 0 : ToInt(part.text); }

// Up to three comma-separated numbers; missing ones are 0.
void ReadTriple(const char* text, float* out) {
    PartReader reader(text, ',', true);
    TextPart part;
    for (int i = 0; i < 3; i++) out[i] = reader.Next(&part) ? PartFloat(part) : 0.0f;
}

// Whole text as one part within the part limit, or null when longer.
bool FitsPart(const char* text, TextPart* part) {
    const size_t length = strlen(text);
    part->too_long = length > static_cast<size_t>(kParticleParameterPartLength);
    const size_t copied = part->too_long ? 0 : length;
    memcpy(part->text, text, copied);
    part->text[copied] = '\0';
    return !part->too_long;
}

bool HasText(const char* text) { return text && *text; }

// The names of the list's items joined by ';'; an item without a name (a resource that failed to
// load) gives an empty part.
template <typename Item, typename NameOf>
String JoinNames(const Array<Item>& list, const NameOf& name_of) {
    String out;
    for (int i = 0; i < list.Count(); i++) {
        if (i) out.AppendFormat(";");
        const char* name = name_of(list[i]);
        out.AppendFormat("%s", name ? name : "");
    }
    return out;
}

// The resource's own name, for resources that carry one.
template <typename Resource>
const char* ResourceName(const Resource* resource) {
    return resource ? resource->name : nullptr;
}

// Loads each ';'-separated part with `load` (a part too long to hold loads nothing), then releases
// what the list held before, so a resource named again is never released before it is taken again.
template <typename Resource, typename Load, typename Release>
void ParseResourceList(const char* text, Array<Resource*>* list, const Load& load, const Release& release) {
    Array<Resource*> old;
    old.Swap(*list);
    if (HasText(text)) {
        PartReader reader(text, ';', false);
        TextPart part;
        while (reader.Next(&part)) list->Add(part.too_long ? nullptr : load(part.text));
    }
    for (Resource* resource : old) {
        if (resource) release(resource);
    }
}


void RemoveAll(char* text, const char* pattern) {
    const size_t n = strlen(pattern);
    char* found;
    while ((found = strstr(text, pattern)) != nullptr) memmove(found, found + n, strlen(found + n) + 1);
}

}  // namespace

// ---- Base

ParticleEffectParameter::ParticleEffectParameter(const char* parameter_name, const char* parameter_description,
                                                 const char* form_text, int32_t type_code)
    : name(parameter_name), description(parameter_description), form(form_text), type(type_code) {}

bool ParticleEffectParameter::Refuse(const char* text) const {
    if (dr && dr->DR_Popup) {
        dr->DR_Popup(1, "Expecting %s parameter for '%s' instead of '%s'", form.c_str(), name.c_str(),
                     text ? text : "<null>");
    }
    return false;
}

// ---- Boolean

ParticleEffectParameterBoolean::ParticleEffectParameterBoolean(const char* parameter_name, const char* text,
                                                               bool default_setting)
    : ParticleEffectParameter(parameter_name, text, "true or false", TYPE_BOOLEAN),
      value(default_setting),
      default_value(default_setting) {}

bool ParticleEffectParameterBoolean::Parse(const char* text) {
    if (!text) {
        value = default_value;
    } else {
        value = strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0;
    }
    SetIsSet(true);
    return true;
}

String ParticleEffectParameterBoolean::ToString() const { return String(value ? "true" : "false"); }

// ---- Vector3

ParticleEffectParameterVector3::ParticleEffectParameterVector3(const char* parameter_name, const char* text, float x,
                                                               float y, float z)
    : ParticleEffectParameter(parameter_name, text, "float,float,float", TYPE_VECTOR3), value{x, y, z} {}

bool ParticleEffectParameterVector3::Parse(const char* text) {
    if (!HasText(text) || CountChar(text, ',') != 2) return Refuse(text);
    ReadTriple(text, value);
    SetIsSet(true);
    return true;
}

String ParticleEffectParameterVector3::ToString() const {
    return String::Format("%g,%g,%g", static_cast<double>(value[0]), static_cast<double>(value[1]),
                          static_cast<double>(value[2]));
}

// ---- Vector3Range

ParticleEffectParameterVector3Range::ParticleEffectParameterVector3Range(const char* parameter_name, const char* text)
    : ParticleEffectParameter(parameter_name, text, "float,float,float;float,float,float", TYPE_VECTOR3_RANGE) {}

bool ParticleEffectParameterVector3Range::Parse(const char* text) {
    if (!HasText(text)) return Refuse(text);
    const int separators = CountChar(text, ';');
    if (separators >= 2) return Refuse(text);
    if (separators == 0) {
        if (CountChar(text, ',') != 2) return Refuse(text);
        ReadTriple(text, min);
        for (int i = 0; i < 3; i++) max[i] = min[i];
    } else {
        PartReader sides(text, ';', true, kParticleDecalPartLength);
        TextPart side;
        float* out[2] = {min, max};
        for (int s = 0; s < 2; s++) {
            if (sides.Next(&side) && !side.too_long) {
                ReadTriple(side.text, out[s]);
            } else {
                for (int i = 0; i < 3; i++) out[s][i] = 0.0f;
            }
        }
    }
    SetIsSet(true);
    return true;
}

String ParticleEffectParameterVector3Range::ToString() const {
    if (min[0] == max[0] && min[1] == max[1] && min[2] == max[2]) {
        return String::Format("%g,%g,%g", static_cast<double>(min[0]), static_cast<double>(min[1]),
                              static_cast<double>(min[2]));
    }
    return String::Format("%g,%g,%g;%g,%g,%g", static_cast<double>(min[0]), static_cast<double>(min[1]),
                          static_cast<double>(min[2]), static_cast<double>(max[0]), static_cast<double>(max[1]),
                          static_cast<double>(max[2]));
}

// ---- IntegerRange

ParticleEffectParameterIntegerRange::ParticleEffectParameterIntegerRange(const char* parameter_name, const char* text,
                                                                         int32_t min_value, int32_t max_value)
    : ParticleEffectParameter(parameter_name, text, "<int> or <int;int>", TYPE_INTEGER_RANGE),
      min(min_value),
      max(max_value) {}

bool ParticleEffectParameterIntegerRange::Parse(const char* text) {
    SetIsSet(true);
    if (!text) {
        min = max = 0;
        return true;
    }
    TextPart part;
    if (!strchr(text, ';')) {
        FitsPart(text, &part);
        min = max = PartInt(part);
        return true;
    }
    PartReader reader(text, ';', true);
    reader.Next(&part);
    min = PartInt(part);
    max = reader.Next(&part) ? PartInt(part) : 0;
    return true;
}

String ParticleEffectParameterIntegerRange::ToString() const {
    if (min == max) return String::Format("%d", min);
    return String::Format("%d;%d", min, max);
}

// ---- FloatRange

ParticleEffectParameterFloatRange::ParticleEffectParameterFloatRange(const char* parameter_name, const char* text,
                                                                     float min_value, float max_value)
    : ParticleEffectParameter(parameter_name, text, "<float> or <float;float>", TYPE_FLOAT_RANGE),
      min(min_value),
      max(max_value) {}

bool ParticleEffectParameterFloatRange::Parse(const char* text) {
    if (!HasText(text)) return Refuse(text);
    const int separators = CountChar(text, ';');
    if (separators >= 2) return Refuse(text);
    TextPart part;
    if (separators == 0) {
        FitsPart(text, &part);
        min = max = PartFloat(part);
    } else {
        PartReader reader(text, ';', true);
        reader.Next(&part);
        min = PartFloat(part);
        max = reader.Next(&part) ? PartFloat(part) : 0.0f;
    }
    SetIsSet(true);
    return true;
}

String ParticleEffectParameterFloatRange::ToString() const {
    if (std::fabs(static_cast<double>(min) - static_cast<double>(max)) < 1e-6) {
        return String::Format("%g", static_cast<double>(min));
    }
    return String::Format("%g;%g", static_cast<double>(min), static_cast<double>(max));
}

// ---- Enum

ParticleEffectParameterEnumBase::ParticleEffectParameterEnumBase(const char* parameter_name, const char* text,
                                                                 const char* names_list, int32_t default_index)
    : ParticleEffectParameter(parameter_name, text, names_list, TYPE_ENUM),
      names(names_list),
      name_count(CountChar(names_list, ',') + 1),
      value_index(default_index) {}

bool ParticleEffectParameterEnumBase::Parse(const char* text) {
    if (!text) return Refuse(text);
    PartReader reader(names.c_str(), ',', false);
    TextPart part;
    for (int index = 0; reader.Next(&part); index++) {
        if (strcmp(part.text, text) == 0) {
            value_index = index;
            SetIsSet(true);
            return true;
        }
    }
    return Refuse(text);
}

String ParticleEffectParameterEnumBase::ToString() const {
    PartReader reader(names.c_str(), ',', false);
    TextPart part;
    for (int index = 0; reader.Next(&part); index++) {
        if (index == value_index) return String(part.text);
    }
    return String();
}

// ---- Curves

ParticleEffectParameterFloatCurve::ParticleEffectParameterFloatCurve(const char* parameter_name, const char* text,
                                                                     float ceiling)
    : ParticleEffectParameter(parameter_name, text, "time,value;time,value;...", TYPE_FLOAT_CURVE),
      value_ceiling(ceiling) {}

bool ParticleEffectParameterFloatCurve::Parse(const char* text) {
    if (!HasText(text)) return false;
    curve.keys.Clear();
    SetIsSet(true);
    PartReader keys(text, ';', true, kParticleDecalPartLength);
    TextPart key;
    while (keys.Next(&key)) {
        float numbers[2] = {0.0f, 0.0f};
        if (!key.too_long) {
            PartReader values(key.text, ',', true);
            TextPart part;
            for (int i = 0; i < 2 && values.Next(&part); i++) numbers[i] = PartFloat(part);
        }
        curve.AddKey(numbers[0], numbers[1]);
    }
    return true;
}

String ParticleEffectParameterFloatCurve::ToString() const {
    String out;
    for (int i = 0; i < curve.keys.Count(); i++) {
        if (i) out.AppendFormat(";");
        out.AppendFormat("%g,%g", static_cast<double>(curve.keys[i].time), static_cast<double>(curve.keys[i].value));
    }
    return out;
}

ParticleEffectParameterColorCurve::ParticleEffectParameterColorCurve(const char* parameter_name, const char* text)
    : ParticleEffectParameter(parameter_name, text, "time,r,g,b;time,r,g,b;...", TYPE_COLOR_CURVE) {}

bool ParticleEffectParameterColorCurve::Parse(const char* text) {
    if (!HasText(text)) return false;
    curve.keys.Clear();
    SetIsSet(true);
    PartReader keys(text, ';', true, kParticleDecalPartLength);
    TextPart key;
    while (keys.Next(&key)) {
        float numbers[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (!key.too_long) {
            PartReader values(key.text, ',', true);
            TextPart part;
            for (int i = 0; i < 4 && values.Next(&part); i++) numbers[i] = PartFloat(part);
        }
        curve.AddKey(numbers[0], numbers[1], numbers[2], numbers[3], 1.0f);
    }
    return true;
}

String ParticleEffectParameterColorCurve::ToString() const {
    String out;
    for (int i = 0; i < curve.keys.Count(); i++) {
        if (i) out.AppendFormat(";");
        const ColorCurveKey& k = curve.keys[i];
        out.AppendFormat("%g,%g,%g,%g", static_cast<double>(k.time), static_cast<double>(k.rgba[0]),
                         static_cast<double>(k.rgba[1]), static_cast<double>(k.rgba[2]));
    }
    return out;
}

// ---- Resource lists

ParticleEffectParameterBitmaps::ParticleEffectParameterBitmaps(const char* parameter_name, const char* text)
    : ParticleEffectParameter(parameter_name, text, "bitmap;...", TYPE_BITMAPS) {}

bool ParticleEffectParameterBitmaps::Parse(const char* text) {
    Array<dr_bitmap_t*> old;
    old.Swap(bitmaps);
    PartReader reader(text, ';', false);
    TextPart part;
    while (reader.Next(&part)) {
        // A part the tokenizer cannot hold ends the list.
        if (part.too_long) break;
        SetIsSet(true);
        dr_bitmap_t* bitmap = nullptr;
        if (dr && dr->graphics && dr->graphics->DR_Graphics_LoadBitmap) {
            bitmap = dr->graphics->DR_Graphics_LoadBitmap(part.text, kParticleBitmapCacheMode);
        }
        bitmaps.Add(bitmap);
    }
    for (dr_bitmap_t* bitmap : old) {
        if (bitmap && dr && dr->graphics && dr->graphics->DR_Graphics_ReleaseBitmap) {
            dr->graphics->DR_Graphics_ReleaseBitmap(bitmap);
        }
    }
    return true;
}

String ParticleEffectParameterBitmaps::ToString() const { return JoinNames(bitmaps, ResourceName<dr_bitmap_t>); }

ParticleEffectParameterSounds::ParticleEffectParameterSounds(const char* parameter_name, const char* text)
    : ParticleEffectParameter(parameter_name, text, "filename;...", TYPE_SOUNDS) {}

bool ParticleEffectParameterSounds::Parse(const char* text) {
    if (HasText(text)) SetIsSet(true);
    ParseResourceList(
        text, &sounds,
        [](const char* name) -> dr_sound_t* {
            return dr && dr->audio && dr->audio->DR_Audio_LoadSound ? dr->audio->DR_Audio_LoadSound(name) : nullptr;
        },
        [](dr_sound_t* sound) {
            if (dr && dr->audio && dr->audio->DR_Audio_ReleaseSound) dr->audio->DR_Audio_ReleaseSound(sound);
        });
    return true;
}

String ParticleEffectParameterSounds::ToString() const { return JoinNames(sounds, ResourceName<dr_sound_t>); }

ParticleEffectParameterFonts::ParticleEffectParameterFonts(const char* parameter_name, const char* text)
    : ParticleEffectParameter(parameter_name, text, "filename;...", TYPE_FONTS) {}

bool ParticleEffectParameterFonts::Parse(const char* text) {
    if (HasText(text)) SetIsSet(true);
    ParseResourceList(
        text, &fonts,
        [](const char* name) -> dr_font_t* {
            return dr && dr->graphics && dr->graphics->DR_Graphics_LoadFont ? dr->graphics->DR_Graphics_LoadFont(name)
                                                                           : nullptr;
        },
        [](dr_font_t* font) {
            if (dr && dr->graphics && dr->graphics->DR_Graphics_ReleaseFont) dr->graphics->DR_Graphics_ReleaseFont(font);
        });
    return true;
}

String ParticleEffectParameterFonts::ToString() const { return JoinNames(fonts, ResourceName<dr_font_t>); }

ParticleEffectParameterModels::ParticleEffectParameterModels(const char* parameter_name, const char* text)
    : ParticleEffectParameter(parameter_name, text, "filename;...", TYPE_MODELS) {}

bool ParticleEffectParameterModels::Parse(const char* text) {
    Array<Model*> old;
    old.Swap(models);
    if (HasText(text)) {
        SetIsSet(true);
        PartReader reader(text, ';', false);
        TextPart part;
        while (reader.Next(&part)) {
            if (part.too_long || !part.text[0]) continue;
            models.Add(ModelManager::GetModel(part.text));
        }
    }
    for (Model* model : old) {
        if (model) ModelManager::ReleaseModel(model);
    }
    return true;
}

String ParticleEffectParameterModels::ToString() const {
    return JoinNames(models, [](const Model* m) -> const char* { return m ? m->name.c_str() : nullptr; });
}

ParticleEffectParameterStrings::ParticleEffectParameterStrings(const char* parameter_name, const char* text)
    : ParticleEffectParameter(parameter_name, text, "string;...", TYPE_STRINGS) {}

bool ParticleEffectParameterStrings::Parse(const char* text) {
    strings.Clear();
    if (!HasText(text)) return true;
    SetIsSet(true);
    PartReader reader(text, ';', false);
    TextPart part;
    while (reader.Next(&part)) strings.Add(String(part.text));
    return true;
}

String ParticleEffectParameterStrings::ToString() const {
    return JoinNames(strings, [](const String& text) { return text.c_str(); });
}

// ---- Effect, decals, sound event

ParticleEffectParameterParticleEffect::ParticleEffectParameterParticleEffect(const char* parameter_name,
                                                                             const char* text)
    : ParticleEffectParameter(parameter_name, text, "filename", TYPE_PARTICLE_EFFECT) {}

bool ParticleEffectParameterParticleEffect::Parse(const char* text) {
    SetIsSet(true);
    effect = HasText(text) ? ParticleEffectManager::GetEffect(text) : nullptr;
    return true;
}

String ParticleEffectParameterParticleEffect::ToString() const { return effect ? effect->file_name : String(); }

ParticleEffectParameterDecals::ParticleEffectParameterDecals(const char* parameter_name, const char* text)
    : ParticleEffectParameter(parameter_name, text, "decal-type-id", TYPE_DECALS) {}

bool ParticleEffectParameterDecals::Parse(const char* text) {
    decals.Clear();
    if (!HasText(text)) return true;
    SetIsSet(true);
    // Longer parts are cut to the part length.
    const char* at = text;
    while (at) {
        const char* end = strchr(at, ';');
        size_t length = end ? static_cast<size_t>(end - at) : strlen(at);
        if (!end && length == 0 && at != text) break;
        if (length > static_cast<size_t>(kParticleDecalPartLength)) length = kParticleDecalPartLength;
        char id[kParticleDecalPartLength + 1];
        memcpy(id, at, length);
        id[length] = '\0';
        RemoveAll(id, "-diffuse.png");
        RemoveAll(id, ".png");
        decals.Add(DecalType::GetTypeById(id));
        at = end ? end + 1 : nullptr;
        if (at && !*at) break;
    }
    return true;
}

String ParticleEffectParameterDecals::ToString() const {
    return JoinNames(decals, [](const DecalType* d) -> const char* { return d ? d->id.c_str() : nullptr; });
}

DecalType* ParticleEffectParameterDecals::PickRandom() const {
    if (decals.Count() == 0) return nullptr;
    return decals[ParticleRand() % decals.Count()];
}

ParticleEffectParameterSoundEvent::ParticleEffectParameterSoundEvent(const char* parameter_name, const char* text)
    : ParticleEffectParameter(parameter_name, text, "sound-event", TYPE_SOUND_EVENT) {}

bool ParticleEffectParameterSoundEvent::Parse(const char* text) {
    if (!text) return false;
    // The event's present sounds are held once more while it reloads, so that a sound that
    // stays in the event is not dropped in between.
    Array<dr_sound_t*> held;
    const bool can_load = dr && dr->audio && dr->audio->DR_Audio_LoadSound && dr->audio->DR_Audio_ReleaseSound;
    if (can_load) {
        for (dr_sound_t* sound : event.sounds) {
            if (sound && sound->name) held.Add(dr->audio->DR_Audio_LoadSound(sound->name));
        }
    }
    KeyValueStore store;
    store.FromCompactString(text);
    event.LoadFromKeyValues(&store, true);
    if (can_load) {
        for (dr_sound_t* sound : held) {
            if (sound) dr->audio->DR_Audio_ReleaseSound(sound);
        }
    }
    SetIsSet(true);
    return true;
}

String ParticleEffectParameterSoundEvent::ToString() const {
    KeyValueStore store;
    event.SaveToKeyValues(&store);
    return store.ToCompactString();
}
