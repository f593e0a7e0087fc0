// The publishing screen "PublishMod": a local mod's description, its validation and the chosen
// visibility; it finds out whether the mod was published before, then hands it to the upload.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/flow/mod_manager.h"
#include "framework/screens/screen.h"

class UIComp;

// A popup shown by the mod creation and publishing screens (title and text; it has its default
// button and sends no answer).
struct ModPublishPopup {
    String title;
    String text;
};

// The popup is kept in the list (when given) and its title and text go to the editor popup of
// the data exports, or to the engine popup while that is empty.
void ShowModPublishPopup(Array<ModPublishPopup>* shown, const char* title, const char* text);

// Whether a path lies inside the mods folder (that folder itself included): the folder's text
// followed by nothing or a '/', and no ".." part anywhere.
bool IsInsideModsFolder(const char* path);

class ScreenPublishMod : public Screen {
public:
    static constexpr const char* kName = "PublishMod";
    // The screen that uploads; it takes a copy of the record as the screen pointer "ModInfo".
    static constexpr const char* kPublishingScreen = "PublishingMod";
    static constexpr const char* kModInfoPointer = "ModInfo";

    // Named "PublishMod"; the UI is loaded from "editor/ui/PublishMod.xml".
    ScreenPublishMod();

    // The UI, and the three lines of `Visibility` ("PUBLIC", "FRIENDS_ONLY", "PRIVATE") with the
    // record's visibility selected.
    bool OnLoad() override;
    void OnUpdate(float dt) override;
    // Looks for a subscribed item of the same title: its id makes the upload an update
    // ("Update Item"); otherwise the id is cleared ("Publish").
    void OnEnter() override;
    void OnLeave() override;
    // "Publish", "Refresh", "OpenModFolder", "Validate", "Back".
    bool OnClick(UIComp* comp) override;
    // Always 1.
    bool OnEvent(const dr_event_t* event) override;
    // "ModFolder" (the mod's folder): the mod is read again from it, and that folder is the
    // content the upload copies.
    void OnScreenMessage(const char* key, const char* value) override;

    // The texts, the preview and whether `Publish` is enabled (a source folder of more than 4
    // characters).
    void Refresh();
    // "Mod validation Result": "OK", or the validation messages one a line.
    void ShowValidation();
    // Validates, reads the visibility and the subscribe box, and pushes the upload screen with a
    // copy of the record.
    void Publish();

    // ---- Fields, in order. ----
    ModInfo mod;  // the mod to publish; its id is the item id when it was published before
    Array<ModPublishPopup> popups_shown;

private:
    // The mod's mod-info.xml in the folder, with the folder as the content to upload.
    void ReadMod(const char* folder);
    void FindEarlierPublication();
    void Close();
};
