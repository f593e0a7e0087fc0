#include "framework/flow/account_manager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <squirrel.h>

#include "engine/core/dr_event.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/app_delegate.h"
#include "framework/services/program_info.h"

namespace {

const char* const kDefaultPresence = "Default";
// Key codes of controller 0; each further controller is 64 codes on.
const int kControllerKeyBase = 800;
const int kControllerButtonA = 826;
const int kControllerKeyStride = 64;
const int kTextAlignCentre = 12;

const char* Call(const char* command, const char* parameter) {
    return dr && dr->DR_Call ? dr->DR_Call(command, parameter) : nullptr;
}

// The localised text with its one "%s" replaced by value. The translation is data, so it is
// never used as a format.
String LocalizeWith(const char* source, const char* value) {
    String translated = LocalizationManager::Localize(source);
    String text = translated.text ? translated : String(source);
    const char* mark = strstr(text.c_str(), "%s");
    if (!mark) return text;
    return String::Format("%.*s%s%s", static_cast<int>(mark - text.c_str()), text.c_str(), value ? value : "",
                            mark + 2);
}

SQInteger sqf_SignOutPrimaryUser(HSQUIRRELVM vm) {
    (void)vm;
    AccountManager::Instance().SignOutPrimaryUser();
    return 0;
}

}  // namespace

AccountManager& AccountManager::Instance() {
    static AccountManager instance;
    return instance;
}

void AccountManager::Initialize() {
    enabled_ = ProgramInfo::ProductFeatureExists("ACCOUNT_MANAGEMENT");
    if (enabled_) {
        pairing_mode_ = ScreenManager::Instance().active_control_interface == PROGRAM_INTERFACE_GAMEPAD;
        interaction_allowed_ = !ProgramInfo::ProductFeatureExists("ACCOUNT_MANAGEMENT_NO_INTERACTION");
        if (!banner_) banner_ = new Notice();
        if (!prompt_) prompt_ = new Notice();
    }
    SquirrelManager::Instance().AddFunction("SignOutPrimaryUser", sqf_SignOutPrimaryUser, "", "",
                                            "Signs out the primary user.");
}

void AccountManager::Shutdown() {
    delete banner_;
    delete prompt_;
    banner_ = nullptr;
    prompt_ = nullptr;
    presence_text_ = nullptr;
    banner_duration_ = 4.0f;
    primary_controller_ = -1;
    banner_time_ = 0.0f;
    banner_showing_ = false;
    enabled_ = false;
    pairing_mode_ = false;
    controller_present_ = true;
    interaction_allowed_ = true;
    return_to_title_pending_ = false;
    SetGamePaused(false);
    pairing_requests_ = 0;
}

void AccountManager::SetBannerStyle(dr_font_t* font, const dr_color_t& box_color, const dr_color_t& text_color,
                                    float text_scale, float duration) {
    if (!enabled_ || !banner_) return;
    banner_->font = font;
    banner_->box_color = box_color;
    banner_->text_color = text_color;
    banner_->text_scale = text_scale;
    banner_duration_ = duration;
}

void AccountManager::SetReconnectPrompt(dr_font_t* font, const dr_color_t& box_color, const dr_color_t& text_color,
                                        const char* button_name, float text_scale) {
    if (!enabled_ || !prompt_) return;
    prompt_->font = font;
    prompt_->box_color = box_color;
    prompt_->text_color = text_color;
    prompt_->text_scale = text_scale;
    prompt_->text = LocalizeWith("Reconnect controller and press %s to continue", button_name);
}

void AccountManager::PairGamepad(int32_t controller) {
    if (!enabled_) return;
    char parameter[32];
    snprintf(parameter, sizeof parameter, "PairGamepad,%i", controller);
    Call("Accounts", parameter);
    pairing_requests_++;
}

void AccountManager::SignOutPrimaryUser() {
    if (!enabled_ || primary_controller_ < 0) return;
    char parameter[32];
    snprintf(parameter, sizeof parameter, "UnpairGamepad,%i", primary_controller_);
    Call("Accounts", parameter);
}

void AccountManager::SetGamePaused(bool paused) {
    game_paused_for_controller_ = paused;
    // The screen manager holds input while the game waits for the controller.
    ScreenManager::Instance().account_hold = paused;
}

void AccountManager::CountOffPairingRequest() {
    if (pairing_requests_ > 0) pairing_requests_--;
}

void AccountManager::RestartBanner(const String& text) {
    if (banner_) banner_->text = text;
    banner_time_ = 0.0f;
    banner_showing_ = true;
}

void AccountManager::ShowGreeting(int32_t controller) {
    if (controller == -1) {
        RestartBanner(LocalizeWith("You have signed out", nullptr));
        return;
    }
    char parameter[16];
    snprintf(parameter, sizeof parameter, "%i", controller);
    const char* name = Call("GetPlayerOnlineName", parameter);
    RestartBanner(LocalizeWith("Welcome %s", name ? name : "Player"));
}

bool AccountManager::HandleEvent(const dr_event_t* event) {
    if (!enabled_ || !event) return false;
    if (event->type == DR_EVENT_KEY_DOWN || event->type == DR_EVENT_KEY_UP) {
        if (pairing_mode_ && !controller_present_ && primary_controller_ >= 0 && event->type == DR_EVENT_KEY_UP &&
            event->key.key == kControllerButtonA + kControllerKeyStride * primary_controller_) {
            SetGamePaused(false);
            controller_present_ = true;
            return true;
        }
        return false;
    }
    if (event->type == DR_EVENT_ACCOUNT) {
        const dr_account_event_t& account = event->account;
        if (account.signed_in == 1) {
            if (account.primary_user) {
                primary_controller_ = account.controller;
                presence_text_ = nullptr;
                char parameter[64];
                snprintf(parameter, sizeof parameter, "0,%s", kDefaultPresence);
                Call("UpdateRichPresence", parameter);
                presence_text_ = kDefaultPresence;
            }
            ShowGreeting(account.controller);
        } else if (account.signed_in == 0) {
            if (account.primary_user) {
                primary_controller_ = -1;
                return_to_title_pending_ = true;
            }
            RestartBanner(LocalizeWith("You have signed out", nullptr));
        }
        if (account.signed_in <= 1) CountOffPairingRequest();
        // The loading screens watch account events too, so they are passed on.
        return false;
    }
    return false;
}

void AccountManager::Update(float dt) {
    if (!enabled_) return;
    ScreenManager& screens = ScreenManager::Instance();
    if (!startup_loading_finished_) return;

    if (pairing_mode_) {
        if (primary_controller_ < 0) {
            controller_present_ = true;
        } else if (controller_present_ && dr && dr->DR_GetKeyStatei &&
                   dr->DR_GetKeyStatei(kControllerKeyBase + kControllerKeyStride * primary_controller_) == 0) {
            SetGamePaused(true);
            controller_present_ = false;
        }
    }

    if (return_to_title_pending_ && pairing_requests_ == 0) {
        const int count = screens.screen_stack.Count();
        Screen* top = count > 0 ? screens.screen_stack[count - 1] : nullptr;
        const bool settled = !top || (top->leaving ? top->transition_phase <= 0.0f : top->transition_phase >= 1.0f);
        if (settled) {
            if (AppDelegate* app_delegate = GetAppDelegate()) app_delegate->OnPrimaryUserSignedOut();
            return_to_title_pending_ = false;
        }
    }

    if (banner_showing_) {
        banner_time_ += dt;
        if (banner_time_ >= banner_duration_) banner_showing_ = false;
    }
}

void AccountManager::Draw() {
    if (!enabled_ || !dr || !dr->graphics) return;
    dr_graphics_api_t* graphics = dr->graphics;
    ScreenManager& screens = ScreenManager::Instance();
    const float width = static_cast<float>(screens.virtual_width);
    const float height = static_cast<float>(screens.virtual_height);
    const float scale_unit = screens.ui_scale;
    const float centre_x = width * 0.5f;
    const int align = kTextAlignCentre;
    if (graphics->DR_Graphics_SetTextAlign) graphics->DR_Graphics_SetTextAlign(&align);

    auto draw_notice = [&](const Notice& notice, float x, float y, float box_width, float box_height, float text_y) {
        if (graphics->DR_Graphics_SetColorWithAlpha) graphics->DR_Graphics_SetColorWithAlpha(&notice.box_color);
        if (graphics->DR_Graphics_DrawRect) graphics->DR_Graphics_DrawRect(&x, &y, &box_width, &box_height);
        if (graphics->DR_Graphics_SetColorWithAlpha) graphics->DR_Graphics_SetColorWithAlpha(&notice.text_color);
        const float text_scale = notice.text_scale * scale_unit;
        const float angle = 0.0f;
        if (graphics->DR_Graphics_SetTextTransform) {
            graphics->DR_Graphics_SetTextTransform(&text_scale, &text_scale, &angle);
        }
        if (graphics->DR_Graphics_DrawText && notice.font) {
            graphics->DR_Graphics_DrawText(notice.font, &centre_x, &text_y, "%s", notice.text.c_str());
        }
        const float one = 1.0f;
        if (graphics->DR_Graphics_SetTextTransform) graphics->DR_Graphics_SetTextTransform(&one, &one, &angle);
    };

    if (banner_ && banner_showing_ && banner_duration_ > 0.0f) {
        float t = (banner_time_ > 0.9f * banner_duration_ ? banner_duration_ - banner_time_ : banner_time_) /
                  (0.1f * banner_duration_);
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const float top = (sinf(t * static_cast<float>(M_PI) * 0.5f) - 1.0f) * 0.1f * height;
        draw_notice(*banner_, 0.0f, top, width, 0.1f * height, top + 0.05f * height);
    }
    if (prompt_ && !controller_present_) {
        draw_notice(*prompt_, 0.2f * width, 0.45f * height, 0.6f * width, 0.1f * height, height * 0.5f);
    }

    const float white = 1.0f;
    if (graphics->DR_Graphics_SetColor) graphics->DR_Graphics_SetColor(&white, &white, &white);
    if (graphics->DR_Graphics_SetAlpha) graphics->DR_Graphics_SetAlpha(&white);
}
