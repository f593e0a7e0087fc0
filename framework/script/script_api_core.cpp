// The core script API: every native forwards to one engine service or to the audio manager.
#include "framework/script/script_api_core.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <squirrel.h>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/audio_input_services/input/key_names.h"
#include "engine/core/program.h"
#include "engine/core/string.h"
#include "engine/core/string_tokenizer.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/script/script_arguments.h"
#include "framework/script/script_command_allow_list.h"
#include "framework/services/script_paths.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/program_info.h"

namespace {

// The music slide time of DR_SetMusicVolume, in seconds.
constexpr float kMusicVolumeSlideSeconds = 0.15f;

AudioManager& Audio() { return AudioManager::Get(); }

float Clamp01(float value) {
    if (value < 0.0f) return 0.0f;
    if (value > 1.0f) return 1.0f;
    return value;
}

// value x 255 truncated, kept inside a byte (NaN gives 0).
uint32_t ColorByte(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint32_t>(scaled);
}

// A script integer as an int; values outside the int range give -1, which no table
// index or key code uses.
int ToInt(SQInteger value) {
    if (value < INT32_MIN || value > INT32_MAX) return -1;
    return static_cast<int>(value);
}

SquirrelManager& Manager() { return SquirrelManager::Instance(); }

// --- Reading arguments ---

// A resource argument: a script handle, or a name that passes the script path check. False
// when the value is neither a string nor a number; *resource is null when nothing was found.
template <typename Resource>
bool ReadResource(HSQUIRRELVM vm, SQInteger index, const char* functionName, Resource* (*byName)(const char*),
                  Resource* (*byHandle)(int), Resource** resource) {
    const char* name = nullptr;
    int handle = 0;
    *resource = nullptr;
    if (!ReadScriptStringOrInteger(vm, index, &name, &handle)) return false;
    if (!name) {
        *resource = byHandle(handle);
    } else if (CheckScriptPath(name, functionName)) {
        *resource = byName(name);
    }
    return true;
}

// A bitmap argument: a script bitmap handle, or a bitmap name the engine resolves.
bool ReadBitmap(HSQUIRRELVM vm, SQInteger index, const char* functionName, dr_bitmap_t** bitmap) {
    return ReadResource<dr_bitmap_t>(
        vm, index, functionName, [](const char* name) { return dr->graphics->DR_Graphics_GetBitmap(name); },
        [](int handle) { return Manager().GetLoadedBitmapByIndex(handle); }, bitmap);
}

bool ReadFont(HSQUIRRELVM vm, SQInteger index, const char* functionName, dr_font_t** font) {
    return ReadResource<dr_font_t>(
        vm, index, functionName, [](const char* name) { return dr->graphics->DR_Graphics_GetFont(name); },
        [](int handle) { return Manager().GetLoadedFontByIndex(handle); }, font);
}

// A sound argument: a script sound handle, or a sound name, which enters the sound table.
bool ReadSound(HSQUIRRELVM vm, SQInteger index, const char* functionName, dr_sound_t** sound) {
    return ReadResource<dr_sound_t>(
        vm, index, functionName,
        [](const char* name) -> dr_sound_t* {
            const int loaded = Manager().LoadSound(name);
            if (loaded < 0 || loaded >= Manager().GetSoundCount()) return nullptr;
            return Manager().GetLoadedSoundByIndex(loaded);
        },
        [](int handle) { return Manager().GetLoadedSoundByIndex(handle); }, sound);
}

// The last argument as a path that passes the script path check; null otherwise.
const char* ReadLastPath(HSQUIRRELVM vm, const char* functionName) {
    const char* path = nullptr;
    if (!ReadScriptString(vm, ScriptArgumentFromEnd(vm, 1), &path)) return nullptr;
    return CheckScriptPath(path, functionName) ? path : nullptr;
}

// The last argument as a script handle; false when it is not a number.
bool ReadLastHandle(HSQUIRRELVM vm, int* handle) {
    SQInteger value = 0;
    if (!ReadScriptInteger(vm, ScriptArgumentFromEnd(vm, 1), &value)) return false;
    *handle = ToInt(value);
    return true;
}

// The count floats that end fromEnd places from the end of the call, in call order.
bool ReadFloatsFromEnd(HSQUIRRELVM vm, int fromEnd, float* values, int count) {
    for (int i = 0; i < count; i++) {
        if (!ReadScriptFloat(vm, ScriptArgumentFromEnd(vm, fromEnd + count - 1 - i), &values[i])) return false;
    }
    return true;
}

SQInteger PushBool(HSQUIRRELVM vm, bool value) {
    sq_pushbool(vm, value ? SQTrue : SQFalse);
    return 1;
}

SQInteger PushInteger(HSQUIRRELVM vm, SQInteger value) {
    sq_pushinteger(vm, value);
    return 1;
}

SQInteger PushFloat(HSQUIRRELVM vm, float value) {
    sq_pushfloat(vm, static_cast<SQFloat>(value));
    return 1;
}

SQInteger PushString(HSQUIRRELVM vm, const char* text) {
    sq_pushstring(vm, text, -1);
    return 1;
}

// --- Text and numbers ---

SQInteger string_replace(HSQUIRRELVM vm) {
    const char* text = nullptr;
    if (!ScriptArguments(vm).String(&text).Lenient()) return 0;
    if (sq_gettop(vm) < 4) return 0;
    const SQChar* pattern = nullptr;
    const SQChar* replacement = nullptr;
    if (SQ_FAILED(sq_tostring(vm, 3)) || SQ_FAILED(sq_getstring(vm, -1, &pattern))) return 0;
    if (SQ_FAILED(sq_tostring(vm, 4)) || SQ_FAILED(sq_getstring(vm, -1, &replacement))) return 0;
    String result(text);
    result.Replace(pattern, replacement);
    return PushString(vm, result.c_str());
}

SQInteger string_contains_string(HSQUIRRELVM vm) {
    const char* text = nullptr;
    const char* part = nullptr;
    if (!ScriptArguments(vm).String(&text).String(&part).Strict("string_contains_string")) return 0;
    return PushBool(vm, strstr(text, part) != nullptr);
}

SQInteger string_starts_with(HSQUIRRELVM vm) {
    const char* text = nullptr;
    const char* part = nullptr;
    if (!ScriptArguments(vm).String(&text).String(&part).Strict("string_starts_with")) return 0;
    return PushBool(vm, strncmp(text, part, strlen(part)) == 0);
}

SQInteger string_ends_with(HSQUIRRELVM vm) {
    const char* text = nullptr;
    const char* part = nullptr;
    if (!ScriptArguments(vm).String(&text).String(&part).Strict("string_ends_with")) return 0;
    const size_t length = strlen(text);
    const size_t partLength = strlen(part);
    return PushBool(vm, length >= partLength && strcmp(text + length - partLength, part) == 0);
}

SQInteger string_tokenize(HSQUIRRELVM vm) {
    const char* text = nullptr;
    const char* delimiter = nullptr;
    if (!ScriptArguments(vm).String(&text).OptionalString(&delimiter, ",").Strict("string_tokenize")) return 0;
    StringTokenizer tokenizer(text, delimiter ? delimiter : ",");
    sq_newarray(vm, 0);
    // Each token advances the read position; the tokenizer gives null at the text's end and
    // for a token longer than 511 characters, which ends the split.
    while (const char* token = tokenizer.GetNextToken()) {
        sq_pushstring(vm, token, -1);
        sq_arrayappend(vm, -2);
    }
    return 1;
}

bool IsTokenBoundary(char c) { return c == '\0' || c == ' ' || c == ',' || c == ';'; }

SQInteger string_contains_token(HSQUIRRELVM vm) {
    const char* text = nullptr;
    const char* token = nullptr;
    if (!ScriptArguments(vm).String(&text).String(&token).Strict("string_contains_token")) return 0;
    const size_t tokenLength = strlen(token);
    if (tokenLength == 0) return PushBool(vm, false);
    for (const char* found = strstr(text, token); found; found = strstr(found + 1, token)) {
        const bool before = found == text || IsTokenBoundary(found[-1]);
        if (before && IsTokenBoundary(found[tokenLength])) return PushBool(vm, true);
    }
    return PushBool(vm, false);
}

// Halves round away from zero. NaN gives 0; values beyond the integer range give its ends.
SQInteger round_native(HSQUIRRELVM vm) {
    float number = 0.0f;
    if (!ScriptArguments(vm).Float(&number).Lenient()) return 0;
    if (std::isnan(number)) return PushInteger(vm, 0);
    const double shifted = number >= 0.0f ? static_cast<double>(number) + 0.5 : static_cast<double>(number) - 0.5;
    // 2^63 is exactly representable; every double below it converts without overflow.
    constexpr double kLimit = 9223372036854775808.0;
    if (shifted >= kLimit) return PushInteger(vm, INT64_MAX);
    if (shifted <= -kLimit) return PushInteger(vm, INT64_MIN);
    return PushInteger(vm, static_cast<SQInteger>(shifted));
}

// --- Engine, files, time and keys ---

SQInteger DR_IsDeveloperModeEnabled_native(HSQUIRRELVM vm) {
    return PushBool(vm, dr->DR_IsDeveloperModeEnabled());
}

SQInteger DR_Print_native(HSQUIRRELVM vm) {
    const char* text = nullptr;
    if (!ReadScriptString(vm, ScriptArgumentFromEnd(vm, 1), &text)) return 0;
    dr->DR_DebugPrint("%s", text);
    return 0;
}

SQInteger DR_Popup_native(HSQUIRRELVM vm) {
    const char* text = nullptr;
    if (!ReadScriptString(vm, ScriptArgumentFromEnd(vm, 1), &text)) return 0;
    dr->DR_Popup(0, "%s", text);
    return 0;
}

SQInteger DR_FileExists_native(HSQUIRRELVM vm) {
    const char* path = ReadLastPath(vm, "DR_FileExists");
    if (!path) return 0;
    return PushBool(vm, dr->fs->DR_FileSystem_FileExists(path));
}

SQInteger DR_CallExtension_native(HSQUIRRELVM vm) {
    const char* command = nullptr;
    const char* parameter = nullptr;
    if (!ScriptArguments(vm).String(&command).String(&parameter).Strict("DR_CallExtension")) return 0;
    const bool allowed = IsScriptPlatformServiceCommand(command)
                             ? CheckScriptPlatformServiceCommand(vm, command, "DR_CallExtension")
                             : CheckScriptCommand(command, parameter, "DR_CallExtension");
    if (!allowed) return 0;
    const char* reply = dr->DR_Call(command, parameter);
    if (!reply) return 0;
    return PushString(vm, reply);
}

SQInteger DR_ProductFeatureExists_native(HSQUIRRELVM vm) {
    const char* token = nullptr;
    if (!ScriptArguments(vm).String(&token).Strict("DR_ProductFeatureExists")) return 0;
    return PushBool(vm, dr->DR_ProductFeatureExists(token));
}

SQInteger DR_GetTime_native(HSQUIRRELVM vm) { return PushInteger(vm, static_cast<SQInteger>(dr->DR_GetTime())); }

SQInteger DR_GetTimeSecondsElapsedSinceEpoch_native(HSQUIRRELVM vm) {
    return PushInteger(vm, static_cast<SQInteger>(dr->DR_GetTimeSecondsElapsedSinceEpoch()));
}

// The key code of the last argument: an integer code or a key name.
bool ReadKey(HSQUIRRELVM vm, int* key) {
    const char* name = nullptr;
    int code = 0;
    if (!ReadScriptStringOrInteger(vm, ScriptArgumentFromEnd(vm, 1), &name, &code)) return false;
    *key = name ? GetKeyCodeByName(name) : code;
    return true;
}

SQInteger DR_GetKeyStatef_native(HSQUIRRELVM vm) {
    int key = 0;
    if (!ReadKey(vm, &key)) return 0;
    return PushFloat(vm, dr->DR_GetKeyStatef(key));
}

SQInteger DR_GetKeyStatei_native(HSQUIRRELVM vm) {
    int key = 0;
    if (!ReadKey(vm, &key)) return 0;
    return PushInteger(vm, dr->DR_GetKeyStatei(key));
}

// --- Bitmaps and 2D drawing ---

SQInteger DR_GetBitmap_native(HSQUIRRELVM vm) {
    const char* name = ReadLastPath(vm, "DR_GetBitmap");
    if (!name) return 0;
    return PushInteger(vm, Manager().AddBitmapHandle(dr->graphics->DR_Graphics_GetBitmap(name)));
}

SQInteger DR_LoadBitmap_native(HSQUIRRELVM vm) {
    const char* name = ReadLastPath(vm, "DR_LoadBitmap");
    if (!name) return 0;
    return PushInteger(vm, Manager().LoadBitmap(name));
}

SQInteger DR_ReleaseBitmap_native(HSQUIRRELVM vm) {
    int handle = 0;
    if (!ReadLastHandle(vm, &handle)) return 0;
    Manager().ReleaseBitmapByIndex(handle);
    return 0;
}

// The bitmap of the first argument, a script handle; null when it names none.
const dr_bitmap_t* BitmapOfHandle(HSQUIRRELVM vm) {
    int handle = 0;
    if (!ScriptArguments(vm).Integer(&handle).Lenient()) return nullptr;
    return Manager().GetLoadedBitmapByIndex(handle);
}

SQInteger DR_GetBitmapName_native(HSQUIRRELVM vm) {
    const dr_bitmap_t* bitmap = BitmapOfHandle(vm);
    if (!bitmap || !bitmap->name) return 0;
    return PushString(vm, bitmap->name);
}

SQInteger DR_GetBitmapWidth_native(HSQUIRRELVM vm) {
    const dr_bitmap_t* bitmap = BitmapOfHandle(vm);
    if (!bitmap) return 0;
    return PushInteger(vm, bitmap->width);
}

SQInteger DR_GetBitmapHeight_native(HSQUIRRELVM vm) {
    const dr_bitmap_t* bitmap = BitmapOfHandle(vm);
    if (!bitmap) return 0;
    return PushInteger(vm, bitmap->height);
}

SQInteger DR_DrawBitmap_native(HSQUIRRELVM vm) {
    float xy[2] = {};
    if (!ReadFloatsFromEnd(vm, 1, xy, 2)) return 0;
    dr_bitmap_t* bitmap = nullptr;
    if (!ReadBitmap(vm, ScriptArgumentFromEnd(vm, 3), "DR_DrawBitmap", &bitmap) || !bitmap) return 0;
    dr->graphics->DR_Graphics_DrawBitmap(bitmap, &xy[0], &xy[1]);
    return 0;
}

SQInteger DR_DrawBitmapRS_native(HSQUIRRELVM vm) {
    float values[4] = {};  // x, y, angle, scale
    if (!ReadFloatsFromEnd(vm, 1, values, 4)) return 0;
    dr_bitmap_t* bitmap = nullptr;
    if (!ReadBitmap(vm, ScriptArgumentFromEnd(vm, 5), "DR_DrawBitmapRS", &bitmap) || !bitmap) return 0;
    dr->graphics->DR_Graphics_DrawBitmapRS(bitmap, &values[0], &values[1], &values[2], &values[3]);
    return 0;
}

// One quad over (x, y)-(x + w, y + h) in the current colour with alpha a; a bitmap that is
// not found draws the quad with the engine's default bitmap (null).
SQInteger DR_DrawBitmapStretched_native(HSQUIRRELVM vm) {
    float values[5] = {};
    if (!ReadFloatsFromEnd(vm, 1, values, 5)) return 0;
    dr_bitmap_t* bitmap = nullptr;
    if (!ReadBitmap(vm, ScriptArgumentFromEnd(vm, 6), "DR_DrawBitmapStretched", &bitmap)) return 0;
    const float x = values[0];
    const float y = values[1];
    const float w = values[2];
    const float h = values[3];
    const float a = values[4];
    const float z = dr->graphics->DR_Graphics_GetDepthDefault();
    const dr_color_t color = dr->graphics->DR_Graphics_GetColor();
    const uint32_t packed = ColorByte(a) << 24 | ColorByte(color.r) << 16 | ColorByte(color.g) << 8 |
                            ColorByte(color.b);
    const dr_batch_vertex_t corners[4] = {
        {x, y, z, packed, 0.0f, 0.0f},
        {x + w, y, z, packed, 1.0f, 0.0f},
        {x, y + h, z, packed, 0.0f, 1.0f},
        {x + w, y + h, z, packed, 1.0f, 1.0f},
    };
    dr->graphics->DR_Graphics_DrawBitmapQuad(bitmap, corners);
    return 0;
}

SQInteger DR_DrawRect_native(HSQUIRRELVM vm) {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    if (!ScriptArguments(vm).Float(&x).Float(&y).Float(&width).Float(&height).Lenient()) return 0;
    dr->graphics->DR_Graphics_DrawRect(&x, &y, &width, &height);
    return 0;
}

SQInteger DR_SetBlend_native(HSQUIRRELVM vm) {
    int mode = 0;
    if (!ScriptArguments(vm).Integer(&mode).Lenient()) return 0;
    dr->graphics->DR_Graphics_SetBlend(mode);
    return 0;
}

SQInteger DR_SetColor_native(HSQUIRRELVM vm) {
    float r = 0.0f, g = 0.0f, b = 0.0f;
    if (!ScriptArguments(vm).Float(&r).Float(&g).Float(&b).Lenient()) return 0;
    dr->graphics->DR_Graphics_SetColor(&r, &g, &b);
    return 0;
}

SQInteger DR_SetAlpha_native(HSQUIRRELVM vm) {
    float alpha = 0.0f;
    if (!ScriptArguments(vm).Float(&alpha).Lenient()) return 0;
    dr->graphics->DR_Graphics_SetAlpha(&alpha);
    return 0;
}

SQInteger DR_SetDepthDefault_native(HSQUIRRELVM vm) {
    float z = 0.0f;
    if (!ScriptArguments(vm).Float(&z).Lenient()) return 0;
    dr->graphics->DR_Graphics_SetDepthDefault(&z);
    return 0;
}

SQInteger DR_DrawLine_native(HSQUIRRELVM vm) {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    if (!ScriptArguments(vm).Float(&x0).Float(&y0).Float(&x1).Float(&y1).Lenient()) return 0;
    dr->graphics->DR_Graphics_DrawLine(&x0, &y0, &x1, &y1);
    return 0;
}

// --- Fonts and text ---

SQInteger DR_LoadFont_native(HSQUIRRELVM vm) {
    const char* name = ReadLastPath(vm, "DR_LoadFont");
    if (!name) return 0;
    return PushInteger(vm, Manager().LoadFont(name));
}

SQInteger DR_ReleaseFont_native(HSQUIRRELVM vm) {
    int handle = 0;
    if (!ReadLastHandle(vm, &handle)) return 0;
    Manager().ReleaseFontByIndex(handle);
    return 0;
}

SQInteger DR_SetTextTransform_native(HSQUIRRELVM vm) {
    float xScale = 0.0f, yScale = 0.0f, angle = 0.0f;
    if (!ScriptArguments(vm).Float(&xScale).Float(&yScale).Float(&angle).Lenient()) return 0;
    dr->graphics->DR_Graphics_SetTextTransform(&xScale, &yScale, &angle);
    return 0;
}

SQInteger DR_SetTextAlign_native(HSQUIRRELVM vm) {
    int flags = 0;
    if (!ScriptArguments(vm).Integer(&flags).Lenient()) return 0;
    dr->graphics->DR_Graphics_SetTextAlign(&flags);
    return 0;
}

// Measures the last argument as plain text with the font of the second to last. False when
// the arguments cannot be read; *found false, width and height 0, when the font is not found.
bool MeasureText(HSQUIRRELVM vm, const char* functionName, bool* found, float* width, float* height) {
    const char* text = nullptr;
    if (!ReadScriptString(vm, ScriptArgumentFromEnd(vm, 1), &text)) return false;
    dr_font_t* font = nullptr;
    if (!ReadFont(vm, ScriptArgumentFromEnd(vm, 2), functionName, &font)) return false;
    *found = font != nullptr;
    *width = 0.0f;
    *height = 0.0f;
    if (font) dr->graphics->DR_Graphics_GetTextSize(font, width, height, "%s", text);
    return true;
}

SQInteger DR_GetTextWidth_native(HSQUIRRELVM vm) {
    bool found = false;
    float width = 0.0f, height = 0.0f;
    if (!MeasureText(vm, "DR_GetTextWidth", &found, &width, &height)) return 0;
    return PushFloat(vm, width);
}

SQInteger DR_GetTextHeight_native(HSQUIRRELVM vm) {
    bool found = false;
    float width = 0.0f, height = 0.0f;
    if (!MeasureText(vm, "DR_GetTextHeight", &found, &width, &height)) return 0;
    return PushFloat(vm, height);
}

SQInteger DR_GetTextWidthAndHeight_native(HSQUIRRELVM vm) {
    bool found = false;
    float width = 0.0f, height = 0.0f;
    if (!MeasureText(vm, "DR_GetTextWidthAndHeight", &found, &width, &height)) return 0;
    if (!found) return PushFloat(vm, 0.0f);
    SquirrelManager::PushVector2(vm, width, height);
    return 1;
}

SQInteger DR_DrawText_native(HSQUIRRELVM vm) {
    float xy[2] = {};
    const char* text = nullptr;
    if (!ReadFloatsFromEnd(vm, 2, xy, 2) || !ReadScriptString(vm, ScriptArgumentFromEnd(vm, 1), &text)) return 0;
    dr_font_t* font = nullptr;
    if (!ReadFont(vm, ScriptArgumentFromEnd(vm, 4), "DR_DrawText", &font) || !font) return 0;
    dr->graphics->DR_Graphics_DrawText(font, &xy[0], &xy[1], "%s", text);
    return 0;
}

// --- Sound and music ---

SQInteger DR_LoadSound_native(HSQUIRRELVM vm) {
    const char* name = ReadLastPath(vm, "DR_LoadSound");
    if (!name) return 0;
    return PushInteger(vm, Manager().LoadSound(name));
}

SQInteger DR_ReleaseSound_native(HSQUIRRELVM vm) {
    int handle = 0;
    if (!ReadLastHandle(vm, &handle)) return 0;
    Manager().ReleaseSoundByIndex(handle);
    return 0;
}

// The volume is clamped to 0..1 and scaled by the sound-effect volume; the channel number
// comes back (0 when no channel was free).
SQInteger DR_PlaySound_native(HSQUIRRELVM vm) {
    float volume = 0.0f, pan = 0.0f, frequency = 0.0f;
    if (sq_gettop(vm) < 5) return 0;
    if (!ReadScriptFloat(vm, 3, &volume) || !ReadScriptFloat(vm, 4, &pan) || !ReadScriptFloat(vm, 5, &frequency)) {
        return 0;
    }
    dr_sound_t* sound = nullptr;
    if (!ReadSound(vm, 2, "DR_PlaySound", &sound) || !sound) return 0;
    const uint64_t channel = Audio().PlaySound(sound, volume, pan, frequency);
    return PushInteger(vm, static_cast<SQInteger>(channel));
}

// The track already playing only slides to the music volume; another one replaces it, the
// old track fading out and the new one fading in.
SQInteger DR_SwitchMusic_native(HSQUIRRELVM vm) {
    float fades[2] = {};  // fade in, fade out
    if (!ReadFloatsFromEnd(vm, 1, fades, 2)) return 0;
    const float fadeIn = fades[0];
    const float fadeOut = fades[1];
    dr_sound_t* sound = nullptr;
    if (!ReadSound(vm, ScriptArgumentFromEnd(vm, 3), "DR_SwitchMusic", &sound) || !sound) return 0;
    Audio().ChangeMusic(sound, fadeIn, fadeOut);
    return 0;
}

SQInteger DR_StopMusic_native(HSQUIRRELVM vm) {
    float fadeOut = 0.0f;
    if (!ScriptArguments(vm).Float(&fadeOut).Strict("DR_StopMusic")) return 0;
    Audio().StopMusic(fadeOut);
    return 0;
}

SQInteger DR_StopChannelWithFade_native(HSQUIRRELVM vm) {
    SQInteger channel = 0;
    float fadeOut = 0.0f;
    if (!ScriptArguments(vm).Integer64(&channel).Float(&fadeOut).Strict("DR_StopChannelWithFade")) return 0;
    dr->audio->DR_Audio_StopChannelWithFade(static_cast<uint64_t>(channel), fadeOut);
    return 0;
}

SQInteger DR_SetMusicVolume_native(HSQUIRRELVM vm) {
    float volume = 0.0f;
    if (!ScriptArguments(vm).Float(&volume).Lenient()) return 0;
    Audio().SetMusicVolume(volume, kMusicVolumeSlideSeconds);
    return 0;
}

SQInteger DR_GetMusicVolume_native(HSQUIRRELVM vm) { return PushFloat(vm, Audio().music_volume); }

SQInteger DR_SetSoundEffectVolume_native(HSQUIRRELVM vm) {
    float volume = 0.0f;
    if (!ScriptArguments(vm).Float(&volume).Lenient()) return 0;
    Audio().sound_volume = Clamp01(volume);
    return 0;
}

SQInteger DR_GetSoundEffectVolume_native(HSQUIRRELVM vm) { return PushFloat(vm, Audio().sound_volume); }

// --- Program ---

// The program's windowed flag, which the program descriptor holds.
SQInteger DR_IsWindowed_native(HSQUIRRELVM vm) {
    return PushBool(vm, DRI_Program && DRI_Program->parameters.windowed);
}

SQInteger DR_GetProgramVersionString_native(HSQUIRRELVM vm) {
    if (!DRI_Program) return 0;
    char version[sizeof(DRI_Program->version) + 1];
    memcpy(version, DRI_Program->version, sizeof(DRI_Program->version));
    version[sizeof(DRI_Program->version)] = '\0';
    return PushString(vm, version);
}

SQInteger DR_ReinitializeWithParameters_native(HSQUIRRELVM vm) {
    int width = 0, height = 0;
    bool windowed = false;
    if (!ScriptArguments(vm).Integer(&width).Integer(&height).Bool(&windowed).Lenient()) return 0;
    if (!CheckScriptProgramControl(vm, "DR_ReinitializeWithParameters")) return 0;
    if (!DRI_Program) return 0;
    dr_parameters_t parameters = DRI_Program->parameters;
    if (width > 0) parameters.width = width;
    if (height > 0) parameters.height = height;
    parameters.windowed = windowed ? 1 : 0;
    dr->DR_ReinitializeWithParameters(&parameters);
    return 0;
}

SQInteger DR_SignalShutdown_native(HSQUIRRELVM vm) {
    if (!CheckScriptProgramControl(vm, "DR_SignalShutdown")) return 0;
    dr->DR_SignalShutdown();
    return 0;
}

// Script: Feature_ProductFeatureExists(string feature) -> bool; false for anything but a string.
SQInteger sqf_Feature_ProductFeatureExists(HSQUIRRELVM vm) {
    const SQChar* name = nullptr;
    const bool exists = sq_gettop(vm) >= 2 && sq_gettype(vm, 2) == OT_STRING &&
                        SQ_SUCCEEDED(sq_getstring(vm, 2, &name)) && ProgramInfo::ProductFeatureExists(name);
    sq_pushbool(vm, exists ? SQTrue : SQFalse);
    return 1;
}

}  // namespace

void RegisterCoreScriptAPI() {
    SquirrelManager& manager = SquirrelManager::Instance();

    manager.AddFunction("Feature_ProductFeatureExists", sqf_Feature_ProductFeatureExists, "bool", "string feature",
                        "Returns true if feature exists, false otherwise.");

    manager.AddConstant("DR_BLEND_NORMAL", 1, "Normal blend mode.");
    manager.AddConstant("DR_BLEND_ADDITIVE", 2, "Additive blend mode.");
    manager.AddConstant("DR_BLEND_SUBTRACTIVE", 4,
                        "Subtractive blend mode. Source color is removed from destination color.");
    manager.AddConstant("DR_BLEND_MULTIPLY", 5,
                        "Multiply aka. modulate blend mode. Multiplies source pixel value with destination. "
                        "Ignores alpha.");
    manager.AddConstant("DR_BLEND_MULTIPLY_2X", 6,
                        "Multiply 2X aka. modulate 2x blend mode. Multiplies source pixel value with destination "
                        "twice for brighter result. Ignores alpha.");
    manager.AddConstant("DR_BLEND_MULTIPLY_ADD", 7,
                        "Multiply add blend mode. Adds source * destination pixel value to destination value. "
                        "Ignores alpha.");
    manager.AddConstant("DR_BLEND_REPLACE", 3,
                        "Replace blend mode. Skips all blending. Potentially faster than other blend modes.");
    manager.AddConstant("DR_ALIGN_LEFT", 0, "Align left.");
    manager.AddConstant("DR_ALIGN_TOP", 0, "Align top.");
    manager.AddConstant("DR_ALIGN_RIGHT", 1, "Align right.");
    manager.AddConstant("DR_ALIGN_BOTTOM", 2, "Align bottom");
    manager.AddConstant("DR_ALIGN_VCENTER", 4, "Align vertical center");
    manager.AddConstant("DR_ALIGN_HCENTER", 8, "Align horizontal center.");
    manager.AddConstant("DR_ALIGN_CENTER", 12, "Align center vertically and horizontally.");
    manager.AddConstant("K_MOUSE_BUTTON_LEFT", 510, "Key code for the left mouse button.");
    manager.AddConstant("K_MOUSE_BUTTON_RIGHT", 511, "Key code for the right mouse button.");

    // Text and numbers.
    manager.AddFunction("string_replace", string_replace, "string",
                        "string text,string to_replace,string replace_with",
                        "Returns the text with every occurrence of to_replace replaced by replace_with.");
    manager.AddFunction("string_contains_string", string_contains_string, "boolean",
                        "string text,string text_to_find", "True when the text contains text_to_find.");
    manager.AddFunction("string_starts_with", string_starts_with, "boolean", "string text,string text_to_find",
                        "True when the text begins with text_to_find.");
    manager.AddFunction("string_ends_with", string_ends_with, "boolean", "string text,string text_to_find",
                        "True when the text ends with text_to_find.");
    manager.AddFunction("string_tokenize", string_tokenize, "array[string,...]",
                        "string text_to_tokenize,(string delimiter=',')",
                        "Splits the text at each delimiter and returns the tokens as an array.");
    manager.AddFunction("string_contains_token", string_contains_token, "boolean",
                        "string text,string token,(string delimiter=',')",
                        "True when the token occurs in the text between spaces, commas, semicolons or the "
                        "text's ends.");
    manager.AddFunction("round", round_native, "integer", "float number",
                        "Rounds to the nearest integer; halves round away from zero.");

    // Engine, files, time and keys.
    manager.AddFunction("DR_IsDeveloperModeEnabled", DR_IsDeveloperModeEnabled_native, "boolean", "",
                        "True when developer mode is on.");
    manager.AddFunction("DR_Print", DR_Print_native, "", "string text",
                        "Prints the text to the log in developer mode.");
    manager.AddFunction("DR_Popup", DR_Popup_native, "", "string text", "Shows the text in a popup.");
    manager.AddFunction("DR_FileExists", DR_FileExists_native, "", "string file_path",
                        "Returns true when the file exists.");
    manager.AddFunction("DR_CallExtension", DR_CallExtension_native, "string", "string extension,string parameters",
                        "Calls ORMEL basic extension interface. Returns string value or null pointer depending on "
                        "the extension.");
    manager.AddFunction("DR_ProductFeatureExists", DR_ProductFeatureExists_native, "boolean", "string feature_id",
                        "True when the product feature is set.");
    manager.AddFunction("DR_GetTime", DR_GetTime_native, "integer", "",
                        "Milliseconds since the program started.");
    manager.AddFunction("DR_GetTimeSecondsElapsedSinceEpoch", DR_GetTimeSecondsElapsedSinceEpoch_native, "integer",
                        "", "Seconds since 1 January 1970.");
    manager.AddFunction("DR_GetKeyStatef", DR_GetKeyStatef_native, "float", "string/integer key",
                        "The state of a key, given by code or name, as a float.");
    manager.AddFunction("DR_GetKeyStatei", DR_GetKeyStatei_native, "integer", "string/integer key",
                        "The state of a key, given by code or name, as an integer.");

    // Bitmaps and 2D drawing.
    manager.AddFunction("DR_GetBitmap", DR_GetBitmap_native, "integer", "string name",
                        "Returns the handle of the named bitmap, 0 when there is none.");
    manager.AddFunction("DR_LoadBitmap", DR_LoadBitmap_native, "integer", "string name",
                        "Loads the named bitmap and returns its handle.");
    manager.AddFunction("DR_ReleaseBitmap", DR_ReleaseBitmap_native, "", "integer bitmap_handle",
                        "Releases a bitmap loaded with DR_LoadBitmap.");
    manager.AddFunction("DR_GetBitmapName", DR_GetBitmapName_native, "string", "integer bitmap_handle",
                        "The bitmap's resource name.");
    manager.AddFunction("DR_GetBitmapWidth", DR_GetBitmapWidth_native, "integer", "integer bitmap_handle",
                        "The bitmap's width in pixels.");
    manager.AddFunction("DR_GetBitmapHeight", DR_GetBitmapHeight_native, "integer", "integer bitmap_handle",
                        "The bitmap's height in pixels.");
    manager.AddFunction("DR_DrawBitmap", DR_DrawBitmap_native, "", "integer bitmap_handle,float x,float y",
                        "Draws the bitmap with its top-left corner at x, y.");
    manager.AddFunction("DR_DrawBitmapRS", DR_DrawBitmapRS_native, "",
                        "integer bitmap_handle,float x,float y,float angle,float scale",
                        "Draws the bitmap centred on x, y, rotated by angle (radians) and scaled.");
    manager.AddFunction("DR_DrawBitmapStretched", DR_DrawBitmapStretched_native, "",
                        "integer bitmap_handle,float x,float y,float w,float h,float a",
                        "Draws the bitmap stretched over the rectangle with alpha a.");
    manager.AddFunction("DR_DrawRect", DR_DrawRect_native, "", "float x,float y,float width,float height",
                        "Draws a filled rectangle in the current color.");
    manager.AddFunction("DR_SetBlend", DR_SetBlend_native, "", "integer blend_mode",
                        "Sets the blend mode (DR_BLEND_ constants).");
    manager.AddFunction("DR_SetColor", DR_SetColor_native, "", "float r,float g,float b",
                        "Sets the drawing color.");
    manager.AddFunction("DR_SetAlpha", DR_SetAlpha_native, "", "float alpha", "Sets the drawing alpha.");
    manager.AddFunction("DR_SetDepthDefault", DR_SetDepthDefault_native, "", "float z",
                        "Sets the default depth of 2D drawing.");

    // Fonts and text.
    manager.AddFunction("DR_LoadFont", DR_LoadFont_native, "integer", "string font_name",
                        "Loads the named font and returns its handle.");
    manager.AddFunction("DR_ReleaseFont", DR_ReleaseFont_native, "", "integer font_handle",
                        "Releases a font loaded with DR_LoadFont.");
    manager.AddFunction("DR_SetTextTransform", DR_SetTextTransform_native, "",
                        "float x_scale,float y_scale,float angle",
                        "Sets the text scale and rotation (radians).");
    manager.AddFunction("DR_SetTextAlign", DR_SetTextAlign_native, "", "integer align_flags",
                        "Sets the text alignment (DR_ALIGN_ constants).");
    manager.AddFunction("DR_GetTextWidth", DR_GetTextWidth_native, "float", "integer font_handle,string text",
                        "The width of the text in the font.");
    manager.AddFunction("DR_GetTextHeight", DR_GetTextHeight_native, "float", "integer font_handle,string text",
                        "The height of the text in the font.");
    manager.AddFunction("DR_GetTextWidthAndHeight", DR_GetTextWidthAndHeight_native, "float",
                        "integer font_handle,string text", "The width and height of the text as an array.");
    manager.AddFunction("DR_DrawText", DR_DrawText_native, "", "integer font_handle,float x,float y,string text",
                        "Draws the text at x, y.");
    manager.AddFunction("DR_DrawLine", DR_DrawLine_native, "", "float x0,float y0,float x1,float y1",
                        "Draws a line in the current color.");

    // Sound and music.
    manager.AddFunction("DR_LoadSound", DR_LoadSound_native, "integer", "string name",
                        "Loads the named sound and returns its handle.");
    manager.AddFunction("DR_ReleaseSound", DR_ReleaseSound_native, "", "integer sound_handle",
                        "Releases a sound loaded with DR_LoadSound.");
    manager.AddFunction("DR_PlaySound", DR_PlaySound_native, "integer",
                        "string name,float volume,float pan,float freq_mul",
                        "Plays the sound and returns its channel, 0 when no channel was free.");
    manager.AddFunction("DR_SwitchMusic", DR_SwitchMusic_native, "",
                        "string name,float fade_new_in_duration,float fade_old_out_duration",
                        "Switches to the music track, fading the old one out and the new one in.");
    manager.AddFunction("DR_StopMusic", DR_StopMusic_native, "", "float fade_out_duration",
                        "Stops the music with a fade-out.");
    manager.AddFunction("DR_StopChannelWithFade", DR_StopChannelWithFade_native, "",
                        "integer channel,float fade_out_duration", "Stops a sound channel with a fade-out.");
    manager.AddFunction("DR_SetMusicVolume", DR_SetMusicVolume_native, "", "float volume",
                        "Sets the music volume (0..1).");
    manager.AddFunction("DR_GetMusicVolume", DR_GetMusicVolume_native, "float", "", "The music volume (0..1).");
    manager.AddFunction("DR_SetSoundEffectVolume", DR_SetSoundEffectVolume_native, "", "float volume",
                        "Sets the sound effect volume (0..1).");
    manager.AddFunction("DR_GetSoundEffectVolume", DR_GetSoundEffectVolume_native, "float", "",
                        "The sound effect volume (0..1).");

    // Program.
    manager.AddFunction("DR_IsWindowed", DR_IsWindowed_native, "boolean", "", "True when running in a window.");
    manager.AddFunction("DR_GetProgramVersionString", DR_GetProgramVersionString_native, "string", "",
                        "The program's version text.");
    manager.AddFunction("DR_ReinitializeWithParameters", DR_ReinitializeWithParameters_native, "",
                        "integer width,integer height,boolean windowed",
                        "Changes the screen size (values above 0) and the windowed mode.");
    manager.AddFunction("DR_SignalShutdown", DR_SignalShutdown_native, "",
                        "",
                        "Signals shutdown. The application starts closing its systems. NOTE: app cannot be quit on "
                        "all platforms, so make sure you use this only on certain platforms such as Windows and "
                        "macOS.");
}
