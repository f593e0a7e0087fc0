// Property descriptors of UI components: the text and script forms of every value kind.
// Descriptors never own the values they describe; the component does.
#include "framework/ui/ui_value.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/audio_input_services/audio/sound.h"
#include "engine/core/clamped_int.h"
#include "engine/core/dr_api.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/services/particle_effect_service.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_screen_view.h"
#include "framework/ui/ui_shader_effects.h"

namespace {

// Longest part of an Integer2, Float2 or Color text that is still read as a number.
const size_t kMaxNumberPartLength = 255;
// Longest enumeration element that is written, and that a text is matched against.
const size_t kMaxEnumerationWrittenLength = 2047;
const size_t kMaxEnumerationMatchedLength = 255;
// Longest flag element that a text part is matched against.
const size_t kMaxFlagMatchedLength = 511;

// One comma-separated part of a text: [start, start + length).
struct TextPart {
    const char* start;
    size_t length;
};

// The part starting at text, up to the next comma or the end; *next is the text after the
// comma, or null when the part ran to the end.
TextPart NextPart(const char* text, const char** next) {
    const char* comma = strchr(text, ',');
    TextPart part{text, comma ? static_cast<size_t>(comma - text) : strlen(text)};
    *next = comma ? comma + 1 : nullptr;
    return part;
}

// A part as a NUL-terminated copy in buffer (which holds kMaxNumberPartLength + 1 bytes);
// false when the part is too long to be read.
bool CopyNumberPart(const TextPart& part, char* buffer) {
    if (part.length > kMaxNumberPartLength) return false;
    memcpy(buffer, part.start, part.length);
    buffer[part.length] = '\0';
    return true;
}

// The two parts of an Integer2 or Float2 text as texts; a part that is missing or too long
// is left empty, which reads as 0.
void SplitPair(const char* text, char* first, char* second) {
    first[0] = second[0] = '\0';
    if (!text) return;
    const char* next = nullptr;
    if (!CopyNumberPart(NextPart(text, &next), first)) first[0] = '\0';
    if (next && !CopyNumberPart(NextPart(next, &next), second)) second[0] = '\0';
}

// Writes value as printf's "%g" writes it (six significant digits, the C locale's point) and
// returns the end of the text, which is not terminated. buffer holds at least 32 bytes.
char* WriteG(char* buffer, double value) {
    return std::to_chars(buffer, buffer + 31, value, std::chars_format::general, 6).ptr;
}

char* WriteInt(char* buffer, int32_t value) { return std::to_chars(buffer, buffer + 15, value).ptr; }

// The number atof reads from the text. The plain decimal forms (an optional minus, digits with
// an optional point and exponent) are read by from_chars, which rounds them exactly as strtod
// does; every other form (blanks, a plus, hexadecimal, inf, nan, out of range) goes to atof.
double ReadDouble(const char* text) {
    const char* digits = text[0] == '-' ? text + 1 : text;
    const bool plain = (digits[0] >= '0' && digits[0] <= '9') ||
                       (digits[0] == '.' && digits[1] >= '0' && digits[1] <= '9');
    if (plain) {
        double value = 0.0;
        const std::from_chars_result read =
            std::from_chars(text, text + strlen(text), value, std::chars_format::general);
        if (read.ec == std::errc() && *read.ptr != 'x' && *read.ptr != 'X') return value;
    }
    return atof(text);
}

// The text [buffer, end) as a String.
String TextOf(char* buffer, char* end) {
    *end = '\0';
    return String(buffer);
}

// Whether the values of size bytes at the same member of both components are the same bytes:
// the text form of a number depends on its bytes alone.
bool SameBytes(const void* a, const void* b, size_t size) { return memcmp(a, b, size) == 0; }

bool PartEquals(const TextPart& part, const char* element, size_t element_length) {
    return part.length == element_length && memcmp(part.start, element, element_length) == 0;
}

// An integer text read as atoi reads it (leading blanks, a sign, decimal digits, anything
// after them ignored), values outside the int32 range held at its ends; null reads 0.
int32_t ReadInt(const char* text) { return text ? ClampToInt(strtoll(text, nullptr, 10)) : 0; }

// A String from the text of a named resource; null text gives an empty (null) String.
String NameOrNull(const char* resource_name) { return resource_name ? String(resource_name) : String(); }

// Reads a number argument (integer or float); false for any other type.
bool ReadNumber(HSQUIRRELVM vm, SQInteger index, SQFloat* out) {
    const SQObjectType type = sq_gettype(vm, index);
    if (type != OT_FLOAT && type != OT_INTEGER) return false;
    return SQ_SUCCEEDED(sq_getfloat(vm, index, out));
}

bool ReadString(HSQUIRRELVM vm, SQInteger index, const SQChar** out) {
    if (sq_gettype(vm, index) != OT_STRING) return false;
    return SQ_SUCCEEDED(sq_getstring(vm, index, out));
}

// Resolves backslash escapes: \\, \b, \n, \r and \t; any other escaped character stands for
// itself; a backslash at the very end is kept.
String ResolveEscapes(const char* text) {
    String result;
    if (!text) return result;
    const size_t n = strlen(text);
    char* buffer = static_cast<char*>(malloc(n + 1));
    if (!buffer) return result;
    size_t out = 0;
    for (size_t i = 0; i < n; i++) {
        char c = text[i];
        if (c == '\\' && i + 1 < n) {
            c = text[++i];
            switch (c) {
                case 'b': c = '\b'; break;
                case 'n': c = '\n'; break;
                case 'r': c = '\r'; break;
                case 't': c = '\t'; break;
                default: break;  // '\\' and every other character stand for themselves
            }
        }
        buffer[out++] = c;
    }
    buffer[out] = '\0';
    result.Assign(buffer);
    free(buffer);
    return result;
}

}  // namespace

// ---- Boolean

String UIValueBoolean::GetAsString(const UIComp* comp) const {
    return String(*member.In<bool>(comp) ? "true" : "false");
}

bool UIValueBoolean::PushToScript(const UIComp* comp, HSQUIRRELVM vm) const {
    sq_pushbool(vm, *member.In<bool>(comp) ? SQTrue : SQFalse);
    return true;
}

bool UIValueBoolean::SetFromScript(UIComp* comp, HSQUIRRELVM vm, SQInteger index) const {
    if (sq_gettype(vm, index) != OT_BOOL) return false;
    SQBool value = SQFalse;
    if (SQ_FAILED(sq_getbool(vm, index, &value))) return false;
    *member.In<bool>(comp) = value != SQFalse;
    return true;
}

void UIValueBoolean::SetFromString(UIComp* comp, const char* text) const {
    *member.In<bool>(comp) = text && (strcmp(text, "1") == 0 || strcmp(text, "true") == 0);
}

bool UIValueBoolean::HoldsSameValue(const UIComp* a, const UIComp* b) const {
    return SameBytes(member.In<bool>(a), member.In<bool>(b), sizeof(bool));
}

// ---- Integer (also the script form of Enumeration and Flags)

String UIValueInteger::GetAsString(const UIComp* comp) const {
    char buffer[32];
    return TextOf(buffer, WriteInt(buffer, *member.In<int32_t>(comp)));
}

bool UIValueInteger::PushToScript(const UIComp* comp, HSQUIRRELVM vm) const {
    sq_pushinteger(vm, *member.In<int32_t>(comp));
    return true;
}

bool UIValueInteger::SetFromScript(UIComp* comp, HSQUIRRELVM vm, SQInteger index) const {
    if (sq_gettype(vm, index) != OT_INTEGER) return false;
    SQInteger value = 0;
    if (SQ_FAILED(sq_getinteger(vm, index, &value))) return false;
    *member.In<int32_t>(comp) = static_cast<int32_t>(value);
    return true;
}

void UIValueInteger::SetFromString(UIComp* comp, const char* text) const {
    *member.In<int32_t>(comp) = ReadInt(text);
}

// Enumerations and flags too: their text is made from the number and the descriptor's names.
bool UIValueInteger::HoldsSameValue(const UIComp* a, const UIComp* b) const {
    return SameBytes(member.In<int32_t>(a), member.In<int32_t>(b), sizeof(int32_t));
}

// ---- Integer2: two int32 side by side

String UIValueInteger2::GetAsString(const UIComp* comp) const {
    const int32_t* values = member.In<int32_t>(comp);
    char buffer[32];
    char* end = WriteInt(buffer, values[0]);
    *end++ = ',';
    return TextOf(buffer, WriteInt(end, values[1]));
}

bool UIValueInteger2::PushToScript(const UIComp*, HSQUIRRELVM) const { return false; }

bool UIValueInteger2::SetFromScript(UIComp*, HSQUIRRELVM, SQInteger) const { return false; }

void UIValueInteger2::SetFromString(UIComp* comp, const char* text) const {
    char first[kMaxNumberPartLength + 1];
    char second[kMaxNumberPartLength + 1];
    SplitPair(text, first, second);
    int32_t* values = member.In<int32_t>(comp);
    values[0] = ReadInt(first);
    values[1] = ReadInt(second);
}

bool UIValueInteger2::HoldsSameValue(const UIComp* a, const UIComp* b) const {
    return SameBytes(member.In<int32_t>(a), member.In<int32_t>(b), 2 * sizeof(int32_t));
}

// ---- Float

String UIValueFloat::GetAsString(const UIComp* comp) const {
    char buffer[32];
    return TextOf(buffer, WriteG(buffer, static_cast<double>(*member.In<float>(comp))));
}

bool UIValueFloat::PushToScript(const UIComp* comp, HSQUIRRELVM vm) const {
    sq_pushfloat(vm, *member.In<float>(comp));
    return true;
}

bool UIValueFloat::SetFromScript(UIComp* comp, HSQUIRRELVM vm, SQInteger index) const {
    SQFloat value = 0;
    if (!ReadNumber(vm, index, &value)) return false;
    *member.In<float>(comp) = static_cast<float>(value);
    return true;
}

void UIValueFloat::SetFromString(UIComp* comp, const char* text) const {
    *member.In<float>(comp) = text ? static_cast<float>(ReadDouble(text)) : 0.0f;
}

bool UIValueFloat::HoldsSameValue(const UIComp* a, const UIComp* b) const {
    return SameBytes(member.In<float>(a), member.In<float>(b), sizeof(float));
}

// ---- Float2: two floats side by side

String UIValueFloat2::GetAsString(const UIComp* comp) const {
    const float* values = member.In<float>(comp);
    char buffer[64];
    char* end = WriteG(buffer, static_cast<double>(values[0]));
    *end++ = ',';
    return TextOf(buffer, WriteG(end, static_cast<double>(values[1])));
}

bool UIValueFloat2::PushToScript(const UIComp*, HSQUIRRELVM) const { return false; }

bool UIValueFloat2::SetFromScript(UIComp*, HSQUIRRELVM, SQInteger) const { return false; }

void UIValueFloat2::SetFromString(UIComp* comp, const char* text) const {
    char first[kMaxNumberPartLength + 1];
    char second[kMaxNumberPartLength + 1];
    SplitPair(text, first, second);
    float* values = member.In<float>(comp);
    values[0] = static_cast<float>(ReadDouble(first));
    values[1] = static_cast<float>(ReadDouble(second));
}

bool UIValueFloat2::HoldsSameValue(const UIComp* a, const UIComp* b) const {
    return SameBytes(member.In<float>(a), member.In<float>(b), 2 * sizeof(float));
}

// ---- Double: stored as double, converted through float both ways

String UIValueDouble::GetAsString(const UIComp* comp) const {
    char buffer[32];
    return TextOf(buffer, WriteG(buffer, static_cast<double>(static_cast<float>(*member.In<double>(comp)))));
}

bool UIValueDouble::PushToScript(const UIComp* comp, HSQUIRRELVM vm) const {
    sq_pushfloat(vm, static_cast<SQFloat>(*member.In<double>(comp)));
    return true;
}

bool UIValueDouble::SetFromScript(UIComp* comp, HSQUIRRELVM vm, SQInteger index) const {
    SQFloat value = 0;
    if (!ReadNumber(vm, index, &value)) return false;
    *member.In<double>(comp) = static_cast<double>(static_cast<float>(value));
    return true;
}

void UIValueDouble::SetFromString(UIComp* comp, const char* text) const {
    *member.In<double>(comp) = text ? static_cast<double>(static_cast<float>(ReadDouble(text))) : 0.0;
}

bool UIValueDouble::HoldsSameValue(const UIComp* a, const UIComp* b) const {
    return SameBytes(member.In<double>(a), member.In<double>(b), sizeof(double));
}

// ---- Color: four floats r, g, b, a

String UIValueColor::GetAsString(const UIComp* comp) const {
    const float* c = member.In<float>(comp);
    char buffer[128];
    char* end = buffer;
    for (int i = 0; i < 4; i++) {
        if (i > 0) *end++ = ',';
        end = WriteG(end, static_cast<double>(c[i]));
    }
    return TextOf(buffer, end);
}

bool UIValueColor::PushToScript(const UIComp* comp, HSQUIRRELVM vm) const {
    const float* c = member.In<float>(comp);
    sq_newarray(vm, 0);
    for (int i = 0; i < 4; i++) {
        sq_pushfloat(vm, c[i]);
        sq_arrayappend(vm, -2);
    }
    return true;
}

bool UIValueColor::SetFromScript(UIComp* comp, HSQUIRRELVM vm, SQInteger index) const {
    SQFloat parts[4];
    for (int i = 0; i < 4; i++) {
        if (!ReadNumber(vm, index + i, &parts[i])) return false;
    }
    float* c = member.In<float>(comp);
    for (int i = 0; i < 4; i++) c[i] = static_cast<float>(parts[i]);
    return true;
}

// Up to four parts; a part missing because the text has fewer commas reads 1, a part after
// a comma that ends the text reads 0, an empty part reads 0 and a part too long to read 1.
void UIValueColor::SetFromString(UIComp* comp, const char* text) const {
    float* c = member.In<float>(comp);
    float parts[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const char* next = text;
    bool ended_with_comma = false;
    for (int i = 0; i < 4; i++) {
        if (!next) {
            parts[i] = ended_with_comma ? 0.0f : 1.0f;
            continue;
        }
        char buffer[kMaxNumberPartLength + 1];
        const TextPart part = NextPart(next, &next);
        parts[i] = CopyNumberPart(part, buffer) ? static_cast<float>(ReadDouble(buffer)) : 1.0f;
        if (next && *next == '\0') {
            next = nullptr;
            ended_with_comma = true;
        }
    }
    for (int i = 0; i < 4; i++) c[i] = parts[i];
}

bool UIValueColor::HoldsSameValue(const UIComp* a, const UIComp* b) const {
    return SameBytes(member.In<float>(a), member.In<float>(b), 4 * sizeof(float));
}

// ---- String and File

String UIValueString::GetAsString(const UIComp* comp) const { return *member.In<String>(comp); }

bool UIValueString::PushToScript(const UIComp* comp, HSQUIRRELVM vm) const {
    const String* value = member.In<String>(comp);
    if (value->IsEmpty()) sq_pushnull(vm);
    else sq_pushstring(vm, value->c_str(), value->Length());
    return true;
}

bool UIValueString::SetFromScript(UIComp* comp, HSQUIRRELVM vm, SQInteger index) const {
    const SQChar* text = nullptr;
    if (!ReadString(vm, index, &text)) return false;
    member.In<String>(comp)->Assign(text);
    return true;
}

void UIValueString::SetFromString(UIComp* comp, const char* text) const {
    *member.In<String>(comp) = ResolveEscapes(text);
}

// Both without text, or both with the same characters.
bool UIValueString::HoldsSameValue(const UIComp* a, const UIComp* b) const {
    const String* x = member.In<String>(a);
    const String* y = member.In<String>(b);
    if (!x->text || !y->text) return !x->text && !y->text;
    return x->length == y->length && memcmp(x->text, y->text, static_cast<size_t>(x->length)) == 0;
}

void UIValueString::SetFromFileText(UIComp* comp, const char* text) const { member.In<String>(comp)->Assign(text); }

// ---- Enumeration: an index into a comma-separated list

String UIValueEnumeration::GetAsString(const UIComp* comp) const {
    const int32_t value = *member.In<int32_t>(comp);
    if (value < 0 || !names) return String();
    const char* next = names;
    for (int32_t i = 0; next; i++) {
        const TextPart part = NextPart(next, &next);
        if (i != value) continue;
        if (part.length > kMaxEnumerationWrittenLength) return String();
        char buffer[kMaxEnumerationWrittenLength + 1];
        memcpy(buffer, part.start, part.length);
        return TextOf(buffer, buffer + part.length);
    }
    return String();
}

void UIValueEnumeration::SetFromString(UIComp* comp, const char* text) const {
    int32_t index = 0;
    if (text && names) {
        const size_t text_length = strlen(text);
        const char* next = names;
        for (int32_t i = 0; next; i++) {
            const TextPart part = NextPart(next, &next);
            if (part.length <= kMaxEnumerationMatchedLength && PartEquals(part, text, text_length)) {
                index = i;
                break;
            }
        }
    }
    *member.In<int32_t>(comp) = index;
}

// ---- Flags: a bit set over a comma-separated list

String UIValueFlags::GetAsString(const UIComp* comp) const {
    const uint32_t value = static_cast<uint32_t>(*member.In<int32_t>(comp));
    String result("");
    if (!names) return result;
    bool first = true;
    const char* next = names;
    for (int bit = 0; next && bit < 32; bit++) {
        const TextPart part = NextPart(next, &next);
        if (!(value & (1u << bit))) continue;
        result.AppendFormat("%s%.*s", first ? "" : ",", static_cast<int>(part.length), part.start);
        first = false;
    }
    return result;
}

void UIValueFlags::SetFromString(UIComp* comp, const char* text) const {
    int32_t value = 0;
    if (text && *text && names) {
        const char* text_next = text;
        while (text_next) {
            const TextPart wanted = NextPart(text_next, &text_next);
            const char* next = names;
            for (int bit = 0; next && bit < 32; bit++) {
                const TextPart element = NextPart(next, &next);
                if (element.length <= kMaxFlagMatchedLength && PartEquals(wanted, element.start, element.length)) {
                    value |= static_cast<int32_t>(1u << bit);
                    break;
                }
            }
        }
    }
    *member.In<int32_t>(comp) = value;
}

// ---- Resources: the script form is the text form

bool UIValueResource::PushToScript(const UIComp* comp, HSQUIRRELVM vm) const {
    const String text = GetAsString(comp);
    if (text.IsEmpty()) sq_pushnull(vm);
    else sq_pushstring(vm, text.c_str(), text.Length());
    return true;
}

bool UIValueResource::SetFromScript(UIComp* comp, HSQUIRRELVM vm, SQInteger index) const {
    const SQChar* text = nullptr;
    if (!ReadString(vm, index, &text)) return false;
    SetFromString(comp, text);
    return true;
}

// Every resource member is a handle whose text form is read from the handle alone.
bool UIValueResource::HoldsSameValue(const UIComp* a, const UIComp* b) const {
    return SameBytes(member.In<void*>(a), member.In<void*>(b), sizeof(void*));
}

// ---- Bitmap

String UIValueBitmap::GetAsString(const UIComp* comp) const {
    const dr_bitmap_t* bitmap = *member.In<dr_bitmap_t*>(comp);
    return bitmap ? NameOrNull(bitmap->name) : String();
}

void UIValueBitmap::SetFromString(UIComp* comp, const char* text) const {
    comp->SetBitmap(member.In<dr_bitmap_t*>(comp), text);
}

// ---- Font

String UIValueFont::GetAsString(const UIComp* comp) const {
    const dr_font_t* font = *member.In<dr_font_t*>(comp);
    return font ? NameOrNull(font->name) : String();
}

// DR_Graphics_GetFont takes one reference per font, the first time only, and components
// share font handles without references of their own (templates and copies copy the
// pointer), so the font held before is not released: releasing it would drop the one
// reference every other holder of that font relies on.
void UIValueFont::SetFromString(UIComp* comp, const char* text) const {
    *member.In<dr_font_t*>(comp) = dr->graphics->DR_Graphics_GetFont(text);
}

// ---- Sound

String UIValueSound::GetAsString(const UIComp* comp) const {
    const dr_sound_t* sound = *member.In<dr_sound_t*>(comp);
    return sound ? NameOrNull(sound->name) : String();
}

void UIValueSound::SetFromString(UIComp* comp, const char* text) const {
    dr_sound_t** held = member.In<dr_sound_t*>(comp);
    if (*held) dr->audio->DR_Audio_ReleaseSound(*held);
    *held = dr->audio->DR_Audio_LoadSound(text);
}

// ---- Effect

String UIValueEffect::GetAsString(const UIComp* comp) const {
    const ParticleEffect* effect = *member.In<ParticleEffect*>(comp);
    return effect ? String(ParticleEffects().GetEffectName(effect)) : String();
}

void UIValueEffect::SetFromString(UIComp* comp, const char* text) const {
    if (!text || !*text) return;
    *member.In<ParticleEffect*>(comp) = ParticleEffects().GetEffect(text);
}

// ---- Model

String UIValueModel::GetAsString(const UIComp* comp) const {
    const Model* model = *member.In<Model*>(comp);
    return model ? model->name : String();
}

// While the component's resources are held (its UI set has them loaded, or it preloads) the
// model is a counted reference: the old one is released and the new one acquired. Otherwise
// only the entry is found; the UI set acquires it when it loads its resources. A component
// without a screen counts as one whose resources are not loaded.
void UIValueModel::SetFromString(UIComp* comp, const char* text) const {
    Model** held = member.In<Model*>(comp);
    const bool has_name = text && *text;
    if (comp->IsResourcesLoaded() || comp->cache_mode == UI_CACHE_PRELOAD) {
        if (*held) ModelManager::ReleaseModel(*held);
        *held = has_name ? ModelManager::GetModel(text) : nullptr;
    } else {
        *held = has_name ? ModelManager::FindOrAddModel(text) : nullptr;
    }
}

// ---- UIComponent

String UIValueUIComponent::GetAsString(const UIComp* comp) const {
    const UIComp* referenced = *member.In<UIComp*>(comp);
    return referenced ? referenced->name : String();
}

bool UIValueUIComponent::PushToScript(const UIComp*, HSQUIRRELVM) const { return false; }

bool UIValueUIComponent::SetFromScript(UIComp*, HSQUIRRELVM, SQInteger) const { return false; }

// The component of that name in the same screen; a component without a screen refers to none.
void UIValueUIComponent::SetFromString(UIComp* comp, const char* text) const {
    *member.In<UIComp*>(comp) = (comp->screen && text) ? GetUIScreenView().GetComp(comp->screen, text) : nullptr;
}

// The same component: the text form is its name.
bool UIValueUIComponent::HoldsSameValue(const UIComp* a, const UIComp* b) const {
    return SameBytes(member.In<UIComp*>(a), member.In<UIComp*>(b), sizeof(UIComp*));
}

// ---- ShaderEffect

String UIValueShaderEffect::GetAsString(const UIComp* comp) const {
    const ShaderEffect* effect = *member.In<ShaderEffect*>(comp);
    return effect ? GetUIShaderEffects().GetName(effect) : String();
}

void UIValueShaderEffect::SetFromString(UIComp* comp, const char* text) const {
    *member.In<ShaderEffect*>(comp) = (text && *text) ? GetUIShaderEffects().Find(text) : nullptr;
}
