// The entry points the editors and development screens share: the key-value and interaction
// editors opened with their parameters, the game delegate's tool buttons and clicks, opening
// files with the system and the batch re-save of the actor types.
#pragma once

#include <cstdint>

#include "engine/core/array.h"

class ActorType;
class EditorTool;
class KeyValueStore;
class SOActor;
class Screen;
class StageObject;
class UIComp;
struct EditorToolClickContext;

namespace editor_entry_points {

// The first of "KeyValueStoreEditor", "KeyValueStoreEditorSublevel1" and
// "KeyValueStoreEditorSublevel2" not in the screen stack; with all three stacked a popup and null.
Screen* GetFreeKeyValueStoreEditor();
// Opens the free key-value editor on a store (null store: nothing, null) and pushes it on top;
// the editor is told the store, its texts, the caller screen and its permissions.
Screen* OpenKeyValueStoreEditor(KeyValueStore* store, const char* help_text, const char* return_message,
                                bool allow_adding_and_editing_keys, bool allow_editing_values);
// The same for a stage object's key values (the editor is given the object).
Screen* OpenStageObjectKeyValueEditor(StageObject* object, const char* help_text, const char* return_message,
                                      bool allow_adding_and_editing_keys, bool allow_editing_values);
// Pushes "ActorInteractions" on an actor's interactions, or on an actor type's.
void OpenActorInteractions(SOActor* actor);
void OpenActorTypeInteractions(ActorType* type);
// The first delegate's tools of that category, in its order. The tools stay the delegate's; the
// caller owns only the list.
Array<EditorTool*> GetEditorTools(int32_t category);
// Fills the screen's buttons "<prefix>0".."<prefix>9" (stopping at the first missing one) with
// the category's tools; without tools button 0 says so.
void FillEditorToolButtons(Screen* screen, int32_t category, const char* prefix);
// The first delegate's tool named by the component's action, given the click context and
// handed to the delegate; null for an empty action or an unknown tool.
EditorTool* ClickEditorTool(UIComp* comp, const EditorToolClickContext& context);
// Opens a file or folder with the system, found through the search paths.
void OpenPath(const char* path);
// Loads and saves every actor type under "actors/" (animation sets left out), so each file takes
// the current format; each save replaces its file only once the new text is written.
void LoadAndSaveAllActorTypes();

}  // namespace editor_entry_points
