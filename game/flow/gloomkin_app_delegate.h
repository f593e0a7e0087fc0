// The game's application delegate: the game's answers to the framework subsystems' small
// questions (news, music, loading transitions) and its custom drawing of the loading and
// cloud indicators. One static instance, no state of its own.
#pragma once

#include "framework/services/app_delegate.h"

class GloomkinAppDelegate : public AppDelegate {
public:
    static GloomkinAppDelegate& Instance();

    // Stores the language as the global value "lang" and saves the global values.
    void OnLanguageChanged(const char* language) override;
    // Re-applies the profile's setting overrides, then switches to the stored language (the
    // global value "lang") when it differs, unless the product is "STEAM".
    void OnProfileActivated(Profile* profile) override;
    void OnProfileCreated(Profile* profile) override;
    // A rocking windmill, angle -0.2 cos(pi (t mod 2000) / 1000) at scale 0.75; true.
    bool DrawLoadingIndicator(float alpha) override;
    bool DrawCloudSyncIndicator() override;
    // Starts the timeline event "Loading" with transition type 3.
    void StartLoadingTransition() override;
    bool IsNewsEnabled() override { return false; }
    void OnLocalizationLoaded() override;
    void OnScreenEntered(Screen* screen) override;
    void OnScreenPopped(Screen* screen) override;
    void DrawProfileSlot(UIComp* component, const KeyValueStore* entry) override;
};
