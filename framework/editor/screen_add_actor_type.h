// The developer screen "AddActorType" on which a new actor type is made: its file name is typed
// (a picked model proposes one), a model and an existing actor type as a template may be
// chosen, and "Create" checks the name, builds the type, writes its file and hands it to the
// actor type editor ("ActorTypeEditor" gets the message "ActorType" with the file name), which
// opened this screen and is uncovered when it pops itself.
#pragma once

#include "engine/core/string.h"
#include "framework/screens/screen.h"

class ActorType;
class Model;

// UI file "editor/ui/AddActorType.xml": the editbox "Name", the buttons "SelectModel",
// "SelectActorTypeTemplate", "Create" and "Back", and the backdrop "fader".
class ScreenAddActorType : public Screen {
public:
    static constexpr const char* kName = "AddActorType";
    static constexpr const char* kNewFileName = "actors/new.xml";
    static constexpr const char* kModelReplyKey = "FilePickerSelectModel";
    static constexpr const char* kTemplateReplyKey = "FilePickerSelectActorTypeTemplate";
    // The screen the new type goes to, and the message that carries its file name.
    static constexpr const char* kEditorName = "ActorTypeEditor";
    static constexpr const char* kEditorMessage = "ActorType";

    ScreenAddActorType();
    // The model's reference is given back on unloading: the program unloads its screens before
    // it frees the models, and the global screen is destroyed only after that.
    ~ScreenAddActorType() override = default;

    // Outside the development environment the screen is disabled and loads nothing;
    // otherwise the UI loads and no model or template is chosen.
    bool OnLoad() override;
    // Proposes "actors/new.xml"; the model and template of an earlier visit stay chosen.
    void OnEnter() override;
    void OnLeave() override {}
    // Gives back the reference held on the chosen model; nothing stays chosen.
    void OnUnload() override;
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;
    // The pickers' answers: a model path (which also proposes the file name) or a template's
    // file name (null or empty: none).
    void OnScreenMessage(const char* key, const char* value) override;

    // "Name", "SelectModel" and "SelectActorTypeTemplate" from the state.
    void RefreshFields();
    // Reads "Name" and makes the type (see the .cpp); false when one of the three refusals
    // (invalid name, existing file, known type) stopped it with its popup.
    bool CreateActorType();
    // The model of that name becomes the chosen one, with a reference taken on it; the one held
    // on the earlier model is given back (null or empty: none chosen).
    void SetModel(const char* model_path);

    // The file name a picked model proposes: every "models/" becomes "actors/" and every
    // ".model" becomes ".xml".
    static String ProposedFileName(const char* model_path);
    // The display name of a new type: the file name with every "actors/" and ".xml" removed and
    // every "-" made a blank.
    static String NewDisplayName(const char* file_name);
    // The file made empty before a type made from a template is saved, so that the save writes
    // it beside the template: the template's file as the search paths find it, cut after the
    // scheme and its first folder (the first "/" from the eighth character on), followed by
    // the new name. Empty when the template's file was not found under "res://".
    static String FileBesideTemplate(const char* template_path, const char* new_file_name);

    String file_name;
    Model* model = nullptr;              // one reference held while chosen
    ActorType* template_type = nullptr;  // a type loaded once; not owned
};
