// The developer screen "ActorTypeAIProperties": the AI of one actor type set up in place — the
// AI class, the AI's key values, the data-defined behaviours with their key values, and the
// embedded script that scriptable AI classes run. The embedded script can also be edited
// outside the program through a cache file, taken over whenever the application becomes active
// again and when the screen is left.
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/screens/screen.h"

class AIBehavior;
class ActorAI;
class ActorType;

// The embedded script's cache file of a type file name: "cache://", the name with
// "-embedded-script.nut" appended, every '/' of it made '_'.
String GetEmbeddedScriptCacheFile(const char* type_file_name);
// The preview text of an embedded script: a line break, the script with '|' doubled and every
// "function" shown green; longer than 1024 characters, its first 1014 and a magenta "...".
String FormatEmbeddedScriptPreview(const char* script);
// The text with leading and trailing tabs, line feeds, carriage returns and spaces cut.
String TrimScriptText(const char* text);

// UI file "editor/ui/ActorTypeAIProperties.xml": the buttons "ActorAI", "EditAIKeyValues",
// "EditBehaviorKeyValues", "AddAIBehavior", "RemoveSelectedAIBehavior", "ActorAIScript" and
// "Back", the list "AIBehaviors", the text "script_preview", the panels "panel_behaviors" and
// "panel_embedded_script" and the backdrop "fader".
class ScreenActorTypeAIProperties : public Screen {
public:
    static constexpr const char* kName = "ActorTypeAIProperties";

    ScreenActorTypeAIProperties();
    // Deletes the behaviours taken out of types while it existed.
    ~ScreenActorTypeAIProperties() override;

    bool OnLoad() override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction() override;
    void OnBecameTop() override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;

    void RefreshPanel();
    // The cache file, when it exists, becomes the embedded script; then deleted when asked.
    void LoadScriptCacheFile(bool delete_after);
    void DeleteScriptCacheFile();
    // The type's AI replaced by a fresh copy of the prototype; live actors sharing the old AI
    // object are pointed at the new one before the old one is deleted.
    void ReplaceAI(const ActorAI* prototype);

    ActorType* actor_type = nullptr;  // not owned

private:
    int GetValidBehaviorSelection() const;
    // Behaviours taken out of a type: a stateless one is still shared by the type's live actors,
    // so they are kept until the screen goes.
    Array<AIBehavior*> removed_behaviors_;
};
