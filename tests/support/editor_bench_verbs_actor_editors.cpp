// The actor-type sub-editors' steps on the editor bench (AI properties, interactions, material
// overrides):
//   actor-log LABEL TYPE      the type as the editors left it: "actor ai: NAME", "actor
//                             behaviors: A,B", "actor script: TEXT", one "actor kv:
//                             KEY|TYPE|FLAGS|TEXT" per custom key value, one "actor
//                             interaction: ID|TRIGGER|TEXT|RADIUS" per interaction, and what
//                             the value selector was asked ("actor selector: TITLE",
//                             "actor choices: A,B", "actor descriptions: A|B")
//   actor-interactions TYPE   opens the interactions editor on the type as its opener does
//   actor-marks LABEL         the preview marks of the interactions editor on the stack: their
//                             count, then "actor box: HALF|CX,CY,CZ" per box and "actor
//                             text: TEXT|X,Y,Z|SCALE|R,G,B,A"
//   actor-console LABEL WORD  the console lines holding the word ("actor console: TEXT")
//   actor-cache TYPE TEXT     writes the type's embedded-script cache file (TEXT unescaped)
//   actor-cache-log LABEL TYPE  whether the cache file exists ("actor cache: 1" or "0")
//   actor-focus               the window loses and regains the focus (SDL window events)
//   actor-color R,G,B,A       the open colour picker takes the colour as the user's choice
#include <SDL.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "engine/core/dr_api.h"
#include "engine/data/key_value_store.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/actor_ai.h"
#include "framework/actors/ai_behavior.h"
#include "framework/editor/editor_entry_points.h"
#include "framework/editor/screen_actor_interactions.h"
#include "framework/editor/screen_actor_type_ai_properties.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/editor/screen_color_picker.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/debug_helpers.h"
#include "framework/stage/stage.h"
#include "tests/support/editor_bench_verbs.h"

namespace {

// The first word of the step and the rest after it.
bool Split(const char* rest, std::string* first, std::string* tail) {
    const std::string text = rest ? rest : "";
    const size_t space = text.find(' ');
    *first = text.substr(0, space);
    *tail = space == std::string::npos ? "" : text.substr(space + 1);
    return !first->empty();
}

ActorType* LoadedType(const std::string& name) {
    return name.empty() ? nullptr : ActorType::LoadActorTypeOnce(name.c_str());
}

std::string LogType(const char* rest) {
    std::string label, name;
    if (!Split(rest, &label, &name) || name.empty()) return "it needs a label and an actor type";
    ActorType* type = LoadedType(name);
    if (!type) return "no such actor type";
    BenchLog("Editor host [%s] actor ai: %s", label.c_str(), type->ai ? type->ai->GetName() : "(none)");
    std::string behaviors;
    for (const AIBehavior* behavior : type->attributes.behaviors) {
        behaviors += std::string(behaviors.empty() ? "" : ",") + (behavior ? behavior->GetName() : "");
    }
    BenchLog("Editor host [%s] actor behaviors: %s", label.c_str(), behaviors.c_str());
    BenchLog("Editor host [%s] actor script: %s", label.c_str(),
             BenchOneLine(type->embedded_ai_script.c_str()).c_str());
    for (int i = 0; i < type->custom_key_values.GetCount(); i++) {
        const KeyValue* value = type->custom_key_values.GetKeyValueAt(i);
        BenchLog("Editor host [%s] actor kv: %s|%d|%u|%s", label.c_str(), value->GetName(),
                 static_cast<int>(value->type), value->flags, BenchOneLine(value->ToString().c_str()).c_str());
    }
    for (const ActorInteraction* interaction : type->interactions) {
        BenchLog("Editor host [%s] actor interaction: %s|%s|%s|%g", label.c_str(), interaction->id.c_str(),
                 ActorInteraction::TriggerToString(interaction->trigger), interaction->text.c_str(),
                 interaction->radius);
    }
    const ScreenEditorValueSelectorRequest& request = ScreenEditorValueSelector::GetRequest();
    if (request.shown) {
        std::string choices, descriptions;
        for (const String& value : request.values) choices += std::string(choices.empty() ? "" : ",") + value.c_str();
        for (const String& value : request.second_values) {
            descriptions += std::string(descriptions.empty() ? "" : "|") + value.c_str();
        }
        BenchLog("Editor host [%s] actor selector: %s", label.c_str(), request.title.c_str());
        BenchLog("Editor host [%s] actor choices: %s", label.c_str(), choices.c_str());
        BenchLog("Editor host [%s] actor descriptions: %s", label.c_str(), descriptions.c_str());
    }
    return "";
}

std::string OpenInteractions(const char* rest) {
    ActorType* type = LoadedType(rest ? rest : "");
    if (!type) return "no such actor type";
    editor_entry_points::OpenActorTypeInteractions(type);
    return "";
}

std::string LogMarks(const char* rest) {
    const char* label = rest && *rest ? rest : "marks";
    ScreenActorInteractions* screen =
        static_cast<ScreenActorInteractions*>(Screen::GetScreen(ScreenActorInteractions::kName));
    Stage* stage = screen ? screen->preview.GetStage() : nullptr;
    if (!stage) return "the interactions editor has no preview stage";
    BenchLog("Editor host [%s] actor marks: %d", label, stage->debug_helpers.Count());
    for (int i = 0; i < stage->debug_helpers.Count(); i++) {
        const DebugHelper* helper = stage->debug_helpers.Get(i);
        if (const DebugHelperBox* box = dynamic_cast<const DebugHelperBox*>(helper)) {
            BenchLog("Editor host [%s] actor box: %.3f|%.3f,%.3f,%.3f", label,
                     (box->maximum[0] - box->minimum[0]) / 2.0f, (box->minimum[0] + box->maximum[0]) / 2.0f,
                     (box->minimum[1] + box->maximum[1]) / 2.0f, (box->minimum[2] + box->maximum[2]) / 2.0f);
        } else if (const DebugHelperText* text = dynamic_cast<const DebugHelperText*>(helper)) {
            BenchLog("Editor host [%s] actor text: %s|%.3f,%.3f,%.3f|%.2f|%.2f,%.2f,%.2f,%.2f", label,
                     text->text.c_str(), text->position[0], text->position[1], text->position[2], text->scale,
                     text->color[0], text->color[1], text->color[2], text->color[3]);
        }
    }
    return "";
}

std::string LogConsole(const char* rest) {
    std::string label, word;
    if (!Split(rest, &label, &word) || word.empty()) return "it needs a label and a word";
    for (const CobaltfernConsoleMessage* message : CobaltfernFramework::Instance().console.messages) {
        if (message && strstr(message->text.c_str(), word.c_str())) {
            BenchLog("Editor host [%s] actor console: %s", label.c_str(), BenchOneLine(message->text.c_str()).c_str());
        }
    }
    return "";
}

std::string WriteCache(const char* rest) {
    std::string name, text;
    if (!Split(rest, &name, &text)) return "it needs an actor type and a text";
    const String path = GetEmbeddedScriptCacheFile(name.c_str());
    const std::string bytes = BenchUnescape(text.c_str());
    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(path.c_str(), "wb");
    if (!file) return "the cache file cannot be written";
    dr->fs->DR_FileSystem_WriteFile(bytes.data(), bytes.size(), file);
    dr->fs->DR_FileSystem_CloseFile(file);
    return "";
}

std::string LogCache(const char* rest) {
    std::string label, name;
    if (!Split(rest, &label, &name) || name.empty()) return "it needs a label and an actor type";
    const String path = GetEmbeddedScriptCacheFile(name.c_str());
    BenchLog("Editor host [%s] actor cache: %d", label.c_str(), dr->fs->DR_FileSystem_FileExists(path.c_str()) ? 1 : 0);
    return "";
}

std::string Focus(const char*) {
    for (Uint8 change :
         {static_cast<Uint8>(SDL_WINDOWEVENT_FOCUS_LOST), static_cast<Uint8>(SDL_WINDOWEVENT_FOCUS_GAINED)}) {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_WINDOWEVENT;
        event.window.event = change;
        if (SDL_PushEvent(&event) < 0) return "the window event cannot be queued";
    }
    return "";
}

std::string SetColor(const char* rest) {
    float rgba[4];
    if (!rest || sscanf(rest, "%f,%f,%f,%f", &rgba[0], &rgba[1], &rgba[2], &rgba[3]) != 4) return "it needs R,G,B,A";
    float* edited = ScreenColorPicker::GetRequest().edited_color;
    if (!ScreenColorPicker::GetRequest().shown || !edited) return "the colour picker is not open";
    // The picker's screen takes the colour as the user's and answers; without it the edited
    // colour is written directly.
    if (ScreenColorPicker::Find()) {
        ScreenColorPicker::Choose(rgba);
        return "";
    }
    for (int i = 0; i < 4; i++) edited[i] = rgba[i];
    return "";
}

const BenchVerbRegistration kLogType("actor-log", LogType);
const BenchVerbRegistration kOpenInteractions("actor-interactions", OpenInteractions);
const BenchVerbRegistration kLogMarks("actor-marks", LogMarks);
const BenchVerbRegistration kLogConsole("actor-console", LogConsole);
const BenchVerbRegistration kWriteCache("actor-cache", WriteCache);
const BenchVerbRegistration kLogCache("actor-cache-log", LogCache);
const BenchVerbRegistration kFocus("actor-focus", Focus);
const BenchVerbRegistration kSetColor("actor-color", SetColor);

}  // namespace
