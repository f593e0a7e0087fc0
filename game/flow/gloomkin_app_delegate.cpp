#include "game/flow/gloomkin_app_delegate.h"

#include <math.h>
#include <string.h>

#include "engine/core/dr_api.h"
#include "engine/data/key_value_store.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/timeline.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp.h"
#include "game/modules/gloomkin_game.h"
#include "game/saves/profile_manager.h"
#include "game/screens/screen_profiles.h"

namespace {
const float kPi = 3.14159265f;
const char kWindmill[] = "ui/gfx/windmill.png";
}  // namespace

GloomkinAppDelegate& GloomkinAppDelegate::Instance() {
    static GloomkinAppDelegate app_delegate;
    return app_delegate;
}

void GloomkinAppDelegate::OnLanguageChanged(const char* language) {
    GloomkinGame::Instance().OnLanguageChanged(language);
    ProfileManager& profiles = ProfileManager::Instance();
    profiles.SetGlobalValue("lang", language);
    profiles.SaveGlobalValues();
}

void GloomkinAppDelegate::OnProfileActivated(Profile* profile) {
    CobaltfernFramework::Instance().LoadSettingOverrides();
    // The game's modules keep no key values of the profile; they read the current profile.
    GloomkinGame::Instance().OnProfileActivated(nullptr);
    if (ProgramInfo::ProductFeatureExists("STEAM") || !profile) return;
    const char* language = ProfileManager::Instance().GetGlobalValue("lang");
    LocalizationManager& localization = LocalizationManager::Instance();
    if (language && *language && strcmp(language, localization.GetCurrentLanguage()) != 0) {
        localization.SetLanguage(language, false);
    }
}

void GloomkinAppDelegate::OnProfileCreated(Profile* profile) {
    (void)profile;
    GloomkinGame::Instance().OnProfileCreated();
}

bool GloomkinAppDelegate::DrawLoadingIndicator(float alpha) {
    (void)alpha;
    if (!dr || !dr->graphics) return true;
    const dr_graphics_api_t* g = dr->graphics;
    // A bitmap asked for by name holds one reference for its whole life: it is not released
    // after each frame.
    dr_bitmap_t* windmill = g->DR_Graphics_GetBitmap ? g->DR_Graphics_GetBitmap(kWindmill) : nullptr;
    if (!windmill) return true;
    const float t = static_cast<float>(dr->DR_GetTime() % 2000);
    const float angle = -0.2f * cosf(kPi * t / 1000.0f);
    const float zero = 0.0f, scale = 0.75f, one = 1.0f;
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(1);
    g->DR_Graphics_DrawBitmapRS(windmill, &zero, &zero, &angle, &scale);
    return true;
}

bool GloomkinAppDelegate::DrawCloudSyncIndicator() {
    // The profile manager's cloud progress: 1 when a save or a cloud change starts, falling to 0.
    const float progress = ProfileManager::Instance().cloud_indicator;
    if (!(progress > 0.0f) || !ProgramInfo::ProductFeatureExists("CLOUD")) return true;
    if (!dr || !dr->graphics || !dr->graphics->DR_Graphics_DrawBitmapRS) return true;
    const dr_graphics_api_t* g = dr->graphics;
    const GloomkinResourceCache& resources = GloomkinGame::Instance().resources;
    const ScreenManager& screens = ScreenManager::Instance();
    // In over the first 5 percent, out over the last 20.
    float amount = 0.0f;
    if (progress < 0.05f) {
        amount = progress / 0.05f;
    } else if (progress < 0.8f) {
        amount = 1.0f;
    } else if (progress < 1.0f) {
        amount = (1.0f - progress) / 0.2f;
    }
    const float scale = amount * screens.ui_scale;
    const float x = 0.5f * static_cast<float>(screens.virtual_width);
    const float y = 0.5f * static_cast<float>(screens.virtual_height);
    const float still = 0.0f;
    const float turn = kPi * static_cast<float>(dr->DR_GetTime() % 2000) / 1000.0f;
    const float one = 1.0f;
    if (g->DR_Graphics_SetColor) g->DR_Graphics_SetColor(&one, &one, &one);
    if (resources.bitmap_cloud) g->DR_Graphics_DrawBitmapRS(resources.bitmap_cloud, &x, &y, &still, &scale);
    if (resources.bitmap_cloud_sync) g->DR_Graphics_DrawBitmapRS(resources.bitmap_cloud_sync, &x, &y, &turn, &scale);
    return true;
}

void GloomkinAppDelegate::StartLoadingTransition() {
    TimelineEventOptions options;
    options.transition_type = 3;
    Timeline::StartEvent("Loading", options);
}

void GloomkinAppDelegate::OnLocalizationLoaded() { GloomkinGame::Instance().CollectLocalizedTexts(); }

void GloomkinAppDelegate::OnScreenEntered(Screen* screen) { GloomkinGame::Instance().OnScreenEntered(screen); }

void GloomkinAppDelegate::OnScreenPopped(Screen* screen) { GloomkinGame::Instance().OnScreenPopped(screen); }

void GloomkinAppDelegate::DrawProfileSlot(UIComp* component, const KeyValueStore* entry) {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!component || !g || !g->DR_Graphics_DrawText) return;
    component->PushTransform();
    const int align = UI_ALIGN_VCENTER | UI_ALIGN_HCENTER;
    if (g->DR_Graphics_SetTextAlign) g->DR_Graphics_SetTextAlign(&align);
    const float x = 0.5f * component->width_before_scaling, y = 0.5f * component->height_before_scaling;
    const String text = ScreenProfiles::SlotTextOf(entry);
    g->DR_Graphics_DrawText(GloomkinGame::Instance().resources.font_medium, &x, &y, "%s", text.c_str());
    component->PopTransform();
}
