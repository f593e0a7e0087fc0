// The achievement definitions and the current profile's unlocks: unlocking with its report,
// sound and notification, the platform's log-in and report results, re-reporting to the
// platform, the notification queue with its slide-in panel, the texts for translation and the
// four script functions.
#include "game/saves/achievement_manager.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "engine/graphics/fonts/text_layout.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/script_arguments.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/program_info.h"
#include "game/modules/hud_drawing.h"
#include "game/saves/analytics.h"

namespace {

using namespace hud_drawing;

const char kUnlockSound[] = "sfx/achievement-unlock";
const char kTimeUnlocked[] = "time_unlocked";
const char kAck[] = "game_center_ack";
const char kGoal[] = "goal_amount";
const char kViewScreen[] = "Achievements";
const float kPi = 3.14159265f;
// The cache mode of textures kept while referenced.
const int kTextureCacheMode = 4;
// Slide-in and slide-out times of a notification, seconds.
const float kSlideIn = 0.35f;
const float kSlideOutStart = 2.15f;
const float kSlideOut = 0.7f;
const float kIconGap = 10.0f;
const float kPanelPadding = 8.0f;
const float kPanelAlpha = 0.6f;

bool Developer() { return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }

float Clamp01(float value) { return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value; }

float SmoothStep(float k) { return k * k * (3.0f - 2.0f * k); }

bool IsSet(const char* text) { return text && *text; }

dr_achievements_api_t* Achievements() { return dr ? dr->achievements : nullptr; }

// ---- Script functions. ----

SQInteger sqf_Achievements_UnlockAchievement(HSQUIRRELVM vm) {
    const char* id = nullptr;
    if (!ScriptArguments(vm).String(&id).Strict()) return 0;
    AchievementManager::Instance().UnlockAchievement(id);
    return 0;
}

SQInteger sqf_Achievements_IsAchievementUnlocked(HSQUIRRELVM vm) {
    const char* id = nullptr;
    if (!ScriptArguments(vm).String(&id).Strict()) id = nullptr;
    sq_pushbool(vm, AchievementManager::Instance().IsAchievementUnlocked(id) ? SQTrue : SQFalse);
    return 1;
}

SQInteger sqf_Achievements_GetAchievementGoalAmount(HSQUIRRELVM vm) {
    const char* id = nullptr;
    if (!ScriptArguments(vm).String(&id).Strict()) id = nullptr;
    sq_pushinteger(vm, AchievementManager::Instance().GetAchievementGoalAmount(id));
    return 1;
}

SQInteger sqf_Achievements_ShowAchievementsView(HSQUIRRELVM vm) {
    (void)vm;
    AchievementManager::Instance().ShowAchievementsView();
    return 0;
}

void RegisterScriptFunctions() {
    dr_threading_api_t* threading = dr ? dr->threading : nullptr;
    if (threading && threading->DR_Threading_LockMainThreadAccess) threading->DR_Threading_LockMainThreadAccess();
    SquirrelManager& scripts = SquirrelManager::Instance();
    scripts.AddFunction("Achievements_UnlockAchievement", sqf_Achievements_UnlockAchievement, "", "string id",
                        "Unlocks achievement with given id.");
    scripts.AddFunction("Achievements_IsAchievementUnlocked", sqf_Achievements_IsAchievementUnlocked, "boolean",
                        "string id", "Returns true if achievement with given id is unlocked.");
    scripts.AddFunction("Achievements_GetAchievementGoalAmount", sqf_Achievements_GetAchievementGoalAmount,
                        "integer", "string id", "Returns achievement goal amount or 0 if id is invalid.");
    scripts.AddFunction("Achievements_ShowAchievementsView", sqf_Achievements_ShowAchievementsView, "", "",
                        "Opens achievements view. This can be either native platform achievement view, or "
                        "framework Achievements screen.");
    if (threading && threading->DR_Threading_UnlockMainThreadAccess) threading->DR_Threading_UnlockMainThreadAccess();
}

}  // namespace

// ---- Notifications. ----

void AchievementNotification::Init(const DMNode* definition, const char* id) {
    const char* source = definition ? definition->GetValue("name") : nullptr;
    name = source ? LocalizationManager::Localize(source) : String();
    if (name.c_str()[0] == '\0' && source) name = source;
    time = 0.0f;
    icon = nullptr;
    icon_referenced = false;
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    const char* named = definition ? definition->GetValue("icon") : nullptr;
    String path;
    if (IsSet(named)) {
        path = named;
    } else if (IsSet(id)) {
        path = String::Format("achievements/%s.png", id);
    }
    if (!path.IsEmpty() && g->DR_Graphics_LoadBitmap) {
        icon = g->DR_Graphics_LoadBitmap(path.c_str(), kTextureCacheMode);
        icon_referenced = icon != nullptr;
    }
    if (!icon && g->DR_Graphics_GetBitmap) icon = g->DR_Graphics_GetBitmap("!NONE");
}

void AchievementNotification::Release() {
    dr_graphics_api_t* g = Graphics();
    if (icon && icon_referenced && g && g->DR_Graphics_ReleaseBitmap) g->DR_Graphics_ReleaseBitmap(icon);
    icon = nullptr;
    icon_referenced = false;
}

void AchievementNotification::Draw(dr_font_t* font) const {
    dr_graphics_api_t* g = Graphics();
    if (!g || !font) return;
    const ScreenManager& screens = ScreenManager::Instance();
    const float width = static_cast<float>(screens.virtual_width);
    const float height = static_cast<float>(screens.virtual_height);
    const float s = screens.ui_scale;
    float k = 1.0f;
    float offset = 0.0f;
    if (time < kSlideIn) {
        k = Clamp01(time / kSlideIn);
        offset = -(1.0f - SmoothStep(k)) * width;
    } else if (time > kSlideOutStart) {
        k = Clamp01(1.0f - (time - kSlideOutStart) / kSlideOut);
        offset = (1.0f - SmoothStep(k)) * width;
    }
    // The virtual screen has no inset safe area: its origin is the screen's.
    const float cx = 0.5f * width + offset;
    const float cy = 0.9f * height;

    SetTextStyle(DR_ALIGN_VCENTER, s);
    float text_w = 0.0f, text_h = 0.0f;
    if (g->DR_Graphics_GetTextSize) g->DR_Graphics_GetTextSize(font, &text_w, &text_h, "%s", name.c_str());
    const float icon_w = icon ? static_cast<float>(icon->width) * s : 0.0f;
    const float icon_h = icon ? static_cast<float>(icon->height) * s : 0.0f;
    const float gap = kIconGap * s;
    const float row_w = icon_w + gap + text_w;
    const float row_h = icon_h > text_h ? icon_h : text_h;
    const float left = cx - 0.5f * row_w;
    const float pad = kPanelPadding * s;

    SetColour(0.0f, 0.0f, 0.0f);
    SetAlpha(kPanelAlpha * k);
    const float panel_x = left - pad, panel_y = cy - 0.5f * row_h - pad;
    const float panel_w = row_w + 2.0f * pad, panel_h = row_h + 2.0f * pad;
    if (g->DR_Graphics_DrawRect) g->DR_Graphics_DrawRect(&panel_x, &panel_y, &panel_w, &panel_h);

    SetColour(1.0f, 1.0f, 1.0f);
    SetAlpha(k);
    // One swell of the icon in the two thirds of a second after it arrived.
    const float pulse = 0.2f * sinf(kPi * Clamp01((time - kSlideIn) * 1.5f));
    DrawBitmapAt(icon, left + 0.5f * icon_w, cy, 0.0f, s + pulse);
    DrawPlainText(font, left + icon_w + gap, cy, name.c_str());

    SetAlpha(1.0f);
    SetTextStyle(DR_ALIGN_LEFT, 1.0f);
}

// ---- The manager. ----

AchievementManager& AchievementManager::Instance() {
    static AchievementManager manager;
    return manager;
}

bool AchievementManager::Init() {
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("AchievementManager Initializing.");
    if (initialized) return true;
    DMDatabase* loaded = DataManager::GetProgramInstance().GetDatabase(kDefinitionFile);
    DMArray* array = loaded ? loaded->FindArray(kArray) : nullptr;
    if (!array) return false;
    database = loaded;
    definitions = array;
    RegisterScriptFunctions();
    const char* tag = ProgramInfo::GetProductValue("gamecenter_tag");
    platform_id_key = IsSet(tag) ? tag : "id";
    show_notifications = !ProgramInfo::ProductFeatureExists("HIDE_ACHIEVEMENT_NOTIFICATIONS");
    dr_audio_api_t* audio = dr ? dr->audio : nullptr;
    unlock_sound = audio && audio->DR_Audio_GetSound ? audio->DR_Audio_GetSound(kUnlockSound) : nullptr;
    initialized = true;
    return true;
}

void AchievementManager::Shutdown() {
    for (AchievementNotification* notification : notifications) {
        notification->Release();
        delete notification;
    }
    notifications.Reset();
    platform_id_key = String();
    database = nullptr;
    definitions = nullptr;
    unlock_sound = nullptr;
    show_notifications = false;
    initialized = false;
}

const DMNode* AchievementManager::FindDefinition(const char* id) const {
    if (!definitions || !id) return nullptr;
    for (int i = 0; i < definitions->GetNodeCount(); i++) {
        const DMNode* node = definitions->GetNodeAt(i);
        const char* node_id = node ? node->GetValue("id") : nullptr;
        if (node_id && strcmp(node_id, id) == 0) return node;
    }
    return nullptr;
}

const char* AchievementManager::GetPlatformId(const DMNode* definition) const {
    if (!definition) return nullptr;
    const char* platform_id = definition->GetValue(platform_id_key.c_str());
    // A definition without the product's key is known to the platform by its game id.
    return IsSet(platform_id) ? platform_id : definition->GetValue("id");
}

const char* AchievementManager::FindIdOfPlatformId(const char* platform_id) const {
    if (!IsSet(platform_id)) return nullptr;
    if (const DMNode* own = FindDefinition(platform_id)) return own->GetValue("id");
    for (int i = 0; definitions && i < definitions->GetNodeCount(); i++) {
        const DMNode* node = definitions->GetNodeAt(i);
        const char* value = node ? node->GetValue(platform_id_key.c_str()) : nullptr;
        if (value && strcmp(value, platform_id) == 0) return node->GetValue("id");
    }
    return nullptr;
}

void AchievementManager::Report(const DMNode* definition) const {
    const char* platform_id = GetPlatformId(definition);
    dr_achievements_api_t* api = Achievements();
    if (IsSet(platform_id) && api && api->DR_Achievements_UnlockAchievement) {
        api->DR_Achievements_UnlockAchievement(0, platform_id);
    }
}

void AchievementManager::UnlockAchievement(const char* id) {
    if (!initialized || !id) return;
    const DMNode* definition = FindDefinition(id);
    if (!definition) {
        if (Developer() && dr->DR_Popup) {
            dr->DR_Popup(1, "AchievementManager::UnlockAchievement: Unknown Achievement id '%s'", id);
        }
        return;
    }
    Profile* profile = Profile::GetCurrent();
    if (!profile) return;
    const bool already = profile->HasNode(kArray, id);
    profile->SetValue(kArray, id, kAck, "0");
    if (already) {
        if (ProgramInfo::ProductFeatureExists("SEND_ACHIEVEMENTS_MULTIPLE_TIMES")) Report(definition);
        return;
    }
    Report(definition);
    profile->SetTagged(kArray, id);
    profile->SetValueFormat(kArray, id, kTimeUnlocked, "%d", static_cast<int>(profile->time_active));
    // The first unlock in this profile is one analytics event.
    Analytics::LogEventWithValue("ACHIEVEMENT", "id", id);
    if (!show_notifications) return;
    if (unlock_sound) AudioManager::Get().PlaySound(unlock_sound, 1.0f, 0.0f, 1.0f);
    AchievementNotification* notification = new AchievementNotification;
    notification->Init(definition, id);
    notifications.Add(notification);
}

bool AchievementManager::IsAchievementUnlocked(const char* id) const {
    const Profile* profile = Profile::GetCurrent();
    return initialized && id && profile && profile->HasNode(kArray, id);
}

int32_t AchievementManager::GetAchievementGoalAmount(const char* id) const {
    const DMNode* definition = initialized ? FindDefinition(id) : nullptr;
    const char* goal = definition ? definition->GetValue(kGoal) : nullptr;
    if (!goal) {
        if (dr && dr->DR_Popup) dr->DR_Popup(1, "Missing achievement goal value for '%s'!", id ? id : "");
        return 0;
    }
    return static_cast<int32_t>(strtol(goal, nullptr, 10));
}

void AchievementManager::ShowAchievementsView() {
    dr_achievements_api_t* api = Achievements();
    if (api && api->DR_Achievements_CanShowAchievements && api->DR_Achievements_CanShowAchievements()) {
        if (api->DR_Achievements_ShowAchievements) api->DR_Achievements_ShowAchievements(0);
        return;
    }
    Screen* screen = Screen::FindScreen(kViewScreen);
    if (!screen) {
        if (dr && dr->DR_Log) dr->DR_Log(2, "AchievementManager: no \"%s\" screen to show.", kViewScreen);
        return;
    }
    ScreenManager& screens = ScreenManager::Instance();
    if (!screens.IsScreenInStack(screen)) screens.PushScreen(screen);
}

bool AchievementManager::HandleEvent(const dr_event_t* event) {
    if (!initialized || !event) return false;
    if (event->type == DR_EVENT_PLAYER_LOGIN) {
        dr_player_login_event_t login;
        memcpy(&login, event, sizeof login);
        Profile* profile = Profile::GetCurrent();
        if (login.logged_in && profile && login.player_id) {
            profile->SetValue("GAME_CENTER", "profile", "uid", login.player_id);
        }
        if (!ProgramInfo::ProductFeatureExists("NO_ACHIEVEMENT_SYNCING_ON_AUTHENTICATION")) SyncWithPlatform(true);
        return true;
    }
    if (event->type == DR_EVENT_BLOCK_18) {
        AchievementReportEvent report;
        static_assert(sizeof(AchievementReportEvent) <= sizeof(dr_event_t), "the report lies within the event");
        memcpy(&report, event, sizeof report);
        if (!report.success) return true;
        const char* id = FindIdOfPlatformId(report.platform_id);
        Profile* profile = Profile::GetCurrent();
        if (id && profile) {
            profile->SetTagged(kArray, id);
            profile->SetValue(kArray, id, kAck, "1");
        }
        return true;
    }
    return false;
}

void AchievementManager::SyncWithPlatform(bool only_unacknowledged) {
    const Profile* profile = Profile::GetCurrent();
    if (!initialized || !profile) return;
    const int count = profile->GetNodeCount(kArray);
    for (int i = 0; i < count; i++) {
        const char* ack = profile->GetValueAt(kArray, i, kAck);
        if (only_unacknowledged && ack && ack[0] == '1') continue;
        Report(FindDefinition(profile->GetNodeIdAt(kArray, i)));
    }
}

void AchievementManager::UpdateNotifications(float seconds) {
    if (notifications.Count() == 0) return;
    AchievementNotification* first = notifications[0];
    first->time += seconds;
    if (first->time <= kNotificationSeconds) return;
    notifications.RemoveAt(0);
    first->Release();
    delete first;
}

void AchievementManager::DrawNotification() {
    if (notifications.Count() == 0) return;
    notifications[0]->Draw(ScreenManager::Instance().small_font);
}

void AchievementManager::CollectTexts() {
    DMDatabase* loaded = DataManager::GetProgramInstance().GetDatabase(kDefinitionFile);
    const DMArray* array = loaded ? loaded->FindArray(kArray) : nullptr;
    if (!array) return;
    LocalizationManager& localization = LocalizationManager::Instance();
    localization.AddNewStringsBlankLine();
    localization.AddNewStringsComment("Achievement texts");
    for (int i = 0; i < array->GetNodeCount(); i++) {
        const DMNode* node = array->GetNodeAt(i);
        const char* name = node ? node->GetValue("name") : nullptr;
        const char* description = node ? node->GetValue("desc_pre") : nullptr;
        if (name) LocalizationManager::Localize(name);
        if (description) LocalizationManager::Localize(description);
    }
    localization.AddNewStringsBlankLine();
}
