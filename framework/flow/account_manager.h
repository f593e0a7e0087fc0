// Console-style user accounts bound to gamepads: pairs the primary user's controller, reacts to
// sign-in and sign-out, greets the user, holds the game while the primary controller is away
// and asks for it back, and keeps the platform's rich presence text. Does nothing without the
// product feature "ACCOUNT_MANAGEMENT"; the platform is reached through the engine's string
// commands "Accounts", "UpdateRichPresence" and "GetPlayerOnlineName".
#pragma once

#include <cstdint>

#include "engine/core/dr_api.h"
#include "engine/core/string.h"

struct dr_event_t;
struct dr_font_t;

class AccountManager {
public:
    static AccountManager& Instance();

    // A banner or prompt: its text and how it is drawn.
    struct Notice {
        String text;
        dr_font_t* font = nullptr;
        dr_color_t box_color = {0.0f, 0.0f, 0.0f, 1.0f};
        dr_color_t text_color = {1.0f, 1.0f, 1.0f, 1.0f};
        float text_scale = 1.0f;
    };

    // Reads the features; when enabled sets the pairing mode (the active control interface is
    // GAMEPAD) and the interaction flag and creates the banner and prompt. Always registers the
    // script function SignOutPrimaryUser.
    void Initialize();
    // Frees the banner and prompt and returns to the state before Initialize.
    void Shutdown();

    // Both do nothing when disabled. The prompt reads "Reconnect controller and press %s to
    // continue" with the button's name.
    void SetBannerStyle(dr_font_t* font, const dr_color_t& box_color, const dr_color_t& text_color, float text_scale,
                        float duration);
    void SetReconnectPrompt(dr_font_t* font, const dr_color_t& box_color, const dr_color_t& text_color,
                            const char* button_name, float text_scale);

    // Asks the platform to pair the controller ("Accounts" "PairGamepad,%i") and counts one
    // pairing request in flight.
    void PairGamepad(int32_t controller);
    // Asks the platform to unpair the primary user's controller, when there is one.
    void SignOutPrimaryUser();

    // True when the event was consumed: only the key-up that brings the primary controller back.
    bool HandleEvent(const dr_event_t* event);
    // Nothing until the loading screen has finished the start-up (it says so here).
    void Update(float dt);
    void SetStartupLoadingFinished(bool finished) { startup_loading_finished_ = finished; }
    bool IsStartupLoadingFinished() const { return startup_loading_finished_; }
    void Draw();

    bool IsEnabled() const { return enabled_; }
    bool IsInteractionAllowed() const { return interaction_allowed_; }
    // False while the game waits for the primary controller (the frame then stands still).
    bool IsControllerPresent() const { return controller_present_; }
    bool IsGamePausedForController() const { return game_paused_for_controller_; }
    int32_t GetPrimaryController() const { return primary_controller_; }
    int32_t GetPairingRequestsInFlight() const { return pairing_requests_; }
    const char* GetPresenceText() const { return presence_text_; }
    const Notice* GetBanner() const { return banner_; }
    const Notice* GetPrompt() const { return prompt_; }
    bool IsBannerShowing() const { return banner_showing_; }
    bool IsReturnToTitlePending() const { return return_to_title_pending_; }

private:
    AccountManager() = default;
    void ShowGreeting(int32_t controller);
    void RestartBanner(const String& text);
    void SetGamePaused(bool paused);
    void CountOffPairingRequest();

    const char* presence_text_ = nullptr;
    Notice* banner_ = nullptr;
    Notice* prompt_ = nullptr;
    float banner_duration_ = 4.0f;
    int32_t primary_controller_ = -1;
    float banner_time_ = 0.0f;
    bool banner_showing_ = false;
    bool startup_loading_finished_ = false;
    bool enabled_ = false;
    bool pairing_mode_ = false;
    bool controller_present_ = true;
    bool interaction_allowed_ = true;
    bool return_to_title_pending_ = false;
    bool game_paused_for_controller_ = false;
    int32_t pairing_requests_ = 0;
};
