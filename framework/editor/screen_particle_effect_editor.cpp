// The particle effect editor: loading, the preview stage and its spawning, the detail levels,
// the component list and its actions, opening, saving and reloading effects, keys and drawing.
#include "framework/editor/editor_entry_points.h"
#include "framework/editor/editor_host.h"
#include "framework/editor/screen_particle_effect_editor.h"
#include "framework/editor/editor_prompts.h"
#include "framework/editor/editor_value_steps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/file_text.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "engine/data/path_rules.h"
#include "engine/data/search_paths.h"
#include "engine/graphics/draw_values.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/particle_effect.h"
#include "framework/render/particles/particle_effect_component.h"
#include "framework/render/particles/particle_system.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_comp_touchfield.h"

namespace {

const float kTransitionSpeed = 4.0f;
const char* const kLevelIds[3] = {"DEFAULT", "MEDIUM", "LOW"};
const float kSpawnHeight = -60.0f;
const float kMoveSpeed = 100.0f;  // stage units per second
const int kVelocitySamples = 100;
const int kKeyEnter = 13;
const int kKeyEscape = 27;
const int kKeySpace = 32;
const int kKeyControl = 17;
const int kKeyAlt = 18;
const int kMouseButton = 510;

ScreenParticleEffectEditor* g_instance = nullptr;

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

// The last '/'-separated part of a list's first ';'-separated entry.
String FirstEntryFileName(const String& list_text, bool* more) {
    std::string text = list_text.c_str() ? list_text.c_str() : "";
    const size_t separator = text.find(';');
    *more = separator != std::string::npos && separator + 1 < text.size();
    std::string first = text.substr(0, separator);
    const size_t slash = first.rfind('/');
    if (slash != std::string::npos) first = first.substr(slash + 1);
    return String(first.c_str());
}

bool KeyHeld(int key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

bool AnyEditboxFocused() {
    for (const ScreenPointer& pointer : Screens().pointers) {
        if (pointer.active && pointer.focus && pointer.focus->type == UICOMP_EDITBOX) return true;
    }
    return false;
}

uint32_t PackColour(float alpha) {
    const uint32_t a = static_cast<uint32_t>(alpha * 255.0f + 0.5f);
    return a << 24 | 0x00FFFFFFu;
}

}  // namespace

// ---- Free helpers. ----

bool WriteParticleEffectFile(const ParticleEffect* effect, const char* path) {
    if (!effect || !path || !*path) return false;
    // The project's content is read-only to the file system; in a development environment the
    // editor writes effect files there all the same (a new one as well), as the other content
    // editors do: the file is replaced once the whole new text is made.
    const int scheme = DRI_GetPathScheme(path);
    bool resource = scheme == DRI_SCHEME_RES;
    if (scheme == DRI_SCHEME_RELATIVE) {
        int index = -1;
        const String native = DRI_FindInSearchPaths(path, &index);
        resource = native.IsEmpty() || index == DRI_SCHEME_RES;
    }
    const bool development =
        dr && dr->DR_ProductFeatureExists && dr->DR_ProductFeatureExists("COBALTFERN_DEVELOPMENT_ENVIRONMENT");
    if (!resource || !development || effect->reference_count == 0) return effect->SaveToFile(path);
    DMDatabase database;
    effect->WriteToDatabase(&database);
    dr_buffer_t* text = database.SerializeToXml();
    const bool written =
        text && DRI_ReplaceGeneratedResource(DRI_GetPathRest(path), text->data, static_cast<size_t>(text->length));
    if (text) DR_ReleaseBuffer(text);
    return written;
}

String DescribeParticleEffectComponent(int index, const ParticleEffectComponent* component, bool* has_sounds) {
    if (has_sounds) *has_sounds = false;
    if (!component) return String();
    String line = String::Format("#%d: %s%s", index, component->enabled->value ? "" : "[OFF] ",
                                 component->particle_class->ToString().c_str());
    for (const ParticleEffectParameter* list : {static_cast<const ParticleEffectParameter*>(component->bitmaps),
                                                static_cast<const ParticleEffectParameter*>(component->models)}) {
        const String text = list->ToString();
        if (text.IsEmpty()) continue;
        bool more = false;
        const String name = FirstEntryFileName(text, &more);
        line.AppendFormat(" %s", name.c_str());
        if (more) line.AppendFormat(" ...");
    }
    if (has_sounds)
        *has_sounds = component->sounds->sounds.Count() > 0 || component->sound_event->event.sounds.Count() > 0;
    return line;
}

String ParticleEffectNameOfSavePath(const char* path) {
    if (!path) return String();
    const char* const kPrefix = "res://data";
    if (strncmp(path, kPrefix, strlen(kPrefix)) != 0) return String(path);
    const char* rest = path + strlen(kPrefix);
    const char* slash = strchr(rest, '/');
    return String(slash ? slash + 1 : "");
}

// ---- The screen. ----

ScreenParticleEffectEditor::ScreenParticleEffectEditor() {
    SetName(kName);
    if (!g_instance) g_instance = this;
}

ScreenParticleEffectEditor::~ScreenParticleEffectEditor() {
    ReleasePreview();
    delete defaults_component;
    defaults_component = nullptr;
    if (g_instance == this) g_instance = nullptr;
}

ScreenParticleEffectEditor* ScreenParticleEffectEditor::Get() { return g_instance; }

bool ScreenParticleEffectEditor::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    detail_level = 0;
    LoadUI("editor/ui");
    opaque = true;
    effect = nullptr;
    selected_component = nullptr;
    delete defaults_component;
    defaults_component = new ParticleEffectComponent;
    spawn_position[0] = 0.0f;
    spawn_position[1] = 0.0f;
    spawn_position[2] = -120.0f;
    preview.paused = false;
    saved_delegate = String();
    // Tab focus navigation, as on the other editor screens: TAB walks the components, and the
    // arrow keys are the value boxes', not a selector's that Return would then click.
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    Screens().SetCompVisible(GetComp("EffectSaved"), false);
    Screens().SetCompVisible(GetComp("EffectPanel"), false);
    Screens().SetCompVisible(GetComp("SaveEffect"), false);
    return true;
}

void ScreenParticleEffectEditor::OnUnload() {
    if (selected_component == defaults_component) selected_component = nullptr;
    delete defaults_component;
    defaults_component = nullptr;
}

Array<ParticleEffectComponent*>* ScreenParticleEffectEditor::GetCurrentList() const {
    return effect ? effect->GetList(detail_level) : nullptr;
}

int ScreenParticleEffectEditor::ClampedSelection() const {
    const Array<ParticleEffectComponent*>* list = GetCurrentList();
    const int count = list ? list->Count() : 0;
    if (count == 0) return -1;
    const UICompListbox* listbox = GetComp<UICompListbox>("EffectComponents");
    int index = listbox ? listbox->GetSelectedIndex() : 0;
    if (index < 0) index = 0;
    if (index > count - 1) index = count - 1;
    return index;
}

void ScreenParticleEffectEditor::SelectComponentLine(int index) {
    if (UICompListbox* listbox = GetComp<UICompListbox>("EffectComponents")) listbox->SetSelectedIndex(index);
}

void ScreenParticleEffectEditor::ReleasePreview() { preview.Release(); }

void ScreenParticleEffectEditor::ReleaseParticlesOf(const ParticleEffect* of) {
    if (!of) return;
    // The preview only ever shows the edited effects: all of it goes.
    if (Stage* stage = preview.GetStage()) {
        if (stage->particle_system) stage->particle_system->Clear();
    }
    if (Stage* main = FrameworkServices::Instance().main_stage) {
        if (main->particle_system) main->particle_system->ClearParticlesOf(of);
    }
    ParticleEffectManager::ClearParticlesOfEffect(of);
}

void ScreenParticleEffectEditor::ReleaseAllParticles() {
    if (Stage* stage = preview.GetStage()) {
        if (stage->particle_system) stage->particle_system->Clear();
    }
    if (Stage* main = FrameworkServices::Instance().main_stage) {
        if (main->particle_system) main->particle_system->Clear();
    }
    ParticleEffectManager::ClearParticlesOfEffect(nullptr);
}

// ---- Spawning and the preview. ----

void ScreenParticleEffectEditor::SpawnPreviewEffect() {
    if (!effect) return;
    ApplyParameterRows(false);
    Stage* stage = preview.GetStage();
    if (!stage) return;
    const int32_t previous_level = ParticleEffectManager::GetDetailLevel();
    Stage* previous_stage = Stage::GetActive();
    ParticleEffectManager::SetDetailLevel(detail_level);
    Stage::SetActive(stage);
    ParticleEffectManager::SpawnEffect(effect, stage->particle_system, spawn_position, 0.0f, 0.0f, 0.0f, 0.0f, nullptr,
                                       true);
    ParticleEffectManager::SetDetailLevel(previous_level);
    Stage::SetActive(previous_stage);
}

void ScreenParticleEffectEditor::ResetSpawnPosition() {
    Stage* stage = preview.GetStage();
    spawn_position[0] = stage ? stage->width_units * 0.5f : 0.0f;
    spawn_position[1] = stage ? stage->height_units * 0.5f : 0.0f;
    spawn_position[2] = kSpawnHeight;
}

void ScreenParticleEffectEditor::DrawMarkers() {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g) return;
    if (g->DR_Graphics_SetTextTransform) draw_values::TextTransform(1.0f, 1.0f, 0.0f);
    if (g->DR_Graphics_SetTextAlign) draw_values::TextAlign(0);
    if (g->DR_Graphics_SetAlpha) draw_values::Alpha(1.0f);
    if (g->DR_Graphics_SetColor) draw_values::Color(1.0f, 1.0f, 1.0f);
    if (g->DR_Graphics_SetBlend) g->DR_Graphics_SetBlend(1);
    if (g->DR_Graphics_SetDepthDefault) g->DR_Graphics_SetDepthDefault(&spawn_position[2]);
    if (g->DR_Graphics_DrawRect) draw_values::Rect(spawn_position[0] - 1.5f, spawn_position[1] - 1.5f, 3.0f, 3.0f);
    const UIComp* visualize = GetComp("VisualizeVelocity");
    const Array<ParticleEffectComponent*>* list = GetCurrentList();
    if (!visualize || !Screens().GetCheckboxValue(visualize, false) || !list || list->Count() == 0) return;
    if (!g->DR_Graphics_DrawLine3D) return;
    const ParticleEffectComponent* first = (*list)[0];
    for (int i = 0; i < kVelocitySamples; i++) {
        float velocity[3];
        first->GetSampleVelocity(velocity);
        const dr_batch_vertex_t line[2] = {
            {spawn_position[0], spawn_position[1], spawn_position[2], PackColour(127.0f / 255.0f), 0.0f, 0.0f},
            {spawn_position[0] + velocity[0], spawn_position[1] + velocity[1], spawn_position[2] + velocity[2],
             PackColour(102.0f / 255.0f), 0.0f, 0.0f}};
        g->DR_Graphics_DrawLine3D(line);
    }
}

void ScreenParticleEffectEditor::OnDraw() {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (g && g->DR_Graphics_ClearRGB) g->DR_Graphics_ClearRGB(0.1f, 0.1f, 0.1f);
    DrawComponents();
    if (!g) return;
    if (g->DR_Graphics_SetAlpha) draw_values::Alpha(1.0f);
    if (g->DR_Graphics_SetColor) draw_values::Color(1.0f, 1.0f, 1.0f);
    if (g->DR_Graphics_SetBlend) g->DR_Graphics_SetBlend(1);
}

void ScreenParticleEffectEditor::OnDrawComp(UIComp* comp) {
    if (!comp || !Is(comp->name.c_str(), "Preview")) return;
    float x = 0.0f, y = 0.0f;
    comp->GetScreenPosition(&x, &y);
    const float scale = comp->final_scale > 0.0f ? comp->final_scale : 1.0f;
    float width = x / scale - 20.0f;
    if (width < 1.0f) width = 1.0f;
    comp->SetSize(width, comp->height_before_scaling);
    preview.DrawToComp(comp, false, 2.0f);
}

void ScreenParticleEffectEditor::MoveSpawnPosition(float dt) {
    if (AnyEditboxFocused()) return;
    const float step = kMoveSpeed * dt;
    if (KeyHeld('A')) spawn_position[0] -= step;
    if (KeyHeld('D')) spawn_position[0] += step;
    if (KeyHeld('W')) spawn_position[1] -= step;
    if (KeyHeld('S')) spawn_position[1] += step;
    if (KeyHeld('R')) spawn_position[2] -= step;
    if (KeyHeld('F')) spawn_position[2] += step;
}

void ScreenParticleEffectEditor::OnUpdate(float dt) {
    CheckParameterFilter();
    preview.Update(dt);
    UpdateTooltip();
    if (Screens().GetScreenFromTop(0) != this) return;
    if (Stage* stage = preview.GetStage()) {
        if (SOCamera* camera = preview.GetStageCamera()) {
            Stage* previous = Stage::GetActive();
            Stage::SetActive(stage);
            SetCameraViewFromStageObject(stage, camera, 100.0f, 150.0f);
            Stage::SetActive(previous);
        }
    }
    const UIComp* automatic = GetComp("SpawnAutomatically");
    const String interval = Screens().GetCompText(GetComp("SpawnInterval"), "");
    if (automatic && Screens().GetCheckboxValue(automatic, false) && !interval.IsEmpty() &&
        Screens().IsIntervalElapsed(static_cast<float>(atof(interval.c_str()))) && effect) {
        SpawnPreviewEffect();
    }
    MoveSpawnPosition(dt);
}

void ScreenParticleEffectEditor::OnEnter() {
    remembered_filter = kFilterReset;
    FrameworkServices& framework = FrameworkServices::Instance();
    CobaltfernDelegate* active = framework.GetActiveDelegate();
    saved_delegate = active ? active->GetName() : "";
    framework.SetActiveDelegate("Editor");
    preview.LoadStage(kPreviewStage, nullptr, this);
    // The orbit frames the spawn point from about 40 degrees above the ground, close enough
    // that a hit-sized effect fills a good part of the view: the pitch is the orbit's height
    // factor (height = distance x (4 x pitch + 0.3)), and the pan lifts the target from the
    // ground to the spawn height.
    preview.target_distance = 280.0f;
    preview.yaw = 1.5707964f;
    preview.pitch = 0.15f;
    preview.pan = vec3_t{0.0f, 0.0f, kSpawnHeight};
    if (!selected_component) selected_component = defaults_component;
    BuildParameterRows();
    RefreshComponentList();
    UpdateParameterRows(false);
    ResetSpawnPosition();
    if (UICompTouchField* field = GetComp<UICompTouchField>("TF")) field->SetValueY(0.0f);
}

void ScreenParticleEffectEditor::OnLeave() {
    if (effect) ApplyParameterRows(false);
    if (Screens().IsNamedScreenInStack("StageEditor")) {
        Screens().SendScreenMessageByName("StageEditor", "SetStageFromTopUndoState", "");
    }
    ReleasePreview();
    if (!saved_delegate.IsEmpty()) FrameworkServices::Instance().SetActiveDelegate(saved_delegate.c_str());
}

// ---- The effect, its levels and its components. ----

void ScreenParticleEffectEditor::SetEffect(ParticleEffect* chosen) {
    if (!chosen) return;
    effect = chosen;
    FillDetailLevelList();
    ApplyDetailLevelSelection();
    Screens().FadeCompVisible(GetComp("EffectPanel"), true);
    Array<ParticleEffectComponent*>* list = GetCurrentList();
    if (!list || list->Count() == 0) return;
    selected_component = (*list)[0];
    RefreshComponentList();
    SelectComponentLine(0);
    UpdateParameterRows(false);
    ApplyDetailLevelSelection();
    UpdateParameterRows(false);
    Screens().SetCompText(GetComp("EffectFilename"), "%s", effect->file_name.c_str());
}

void ScreenParticleEffectEditor::FillDetailLevelList() {
    QuietLists quiet(&quiet_lists_);
    UICompDropDownList* levels = GetComp<UICompDropDownList>("DetailLevel");
    if (!levels) return;
    levels->RemoveAllLines();
    if (effect) {
        for (int level = 0; level < 3; level++) {
            const String text =
                effect->GetList(level) ? String(kLevelIds[level]) : String::Format("Add %s", kLevelIds[level]);
            levels->AddLine(kLevelIds[level], text.c_str());
        }
    }
    levels->SetSelectedIndex(0);
    Screens().SetCompVisible(GetComp("RemoveDetailLevel"), levels->GetSelectedIndex() > 0);
}

void ScreenParticleEffectEditor::ApplyDetailLevelSelection() {
    QuietLists quiet(&quiet_lists_);
    UICompDropDownList* levels = GetComp<UICompDropDownList>("DetailLevel");
    if (!levels || !effect) return;
    const UICompDropDownList::Line* line = levels->GetSelectedLine();
    if (!line) return;
    int level = 0;
    for (int i = 0; i < 3; i++) {
        if (Is(line->id.c_str(), kLevelIds[i])) level = i;
    }
    detail_level = level;
    Array<ParticleEffectComponent*>* list = effect->GetList(level);
    if (list && list->Count() > 0 && (*list)[0]->derived) {
        // A copy made by an earlier spawn; its particles go with it.
        ReleaseParticlesOf(effect);
        if (selected_component && list->Contains(selected_component)) selected_component = nullptr;
        effect->ClearDetailLevel(level);
    }
    if (!effect->GetList(level)) {
        const int selected = levels->GetSelectedIndex();
        effect->CopyDefaultToDetailLevel(level);
        if (!effect->GetList(level)) effect->lists[level] = new Array<ParticleEffectComponent*>;
        FillDetailLevelList();
        levels->SetSelectedIndex(selected);
    }
    Screens().SetCompVisible(GetComp("RemoveDetailLevel"), levels->GetSelectedIndex() > 0);
}

void ScreenParticleEffectEditor::RefreshComponentList() {
    remembered_filter = kFilterReset;
    ApplyDetailLevelSelection();
    Screens().SetCompVisible(GetComp("SaveEffect"), effect != nullptr);
    UICompListbox* listbox = GetComp<UICompListbox>("EffectComponents");
    if (!listbox) return;
    const int remembered = listbox->GetSelectedIndex();
    listbox->RemoveAllLines();
    listbox->SetSelectedIndex(0);
    const Array<ParticleEffectComponent*>* list = GetCurrentList();
    if (list) {
        for (int i = 0; i < list->Count(); i++) {
            bool sounds = false;
            const String text = DescribeParticleEffectComponent(i, (*list)[i], &sounds);
            const int line = listbox->AddLine(nullptr, "%s", text.c_str());
            if (sounds) listbox->SetLineRightText(line, "%s", "sfx");
        }
    }
    listbox->SetSelectedIndex(remembered);
}

void ScreenParticleEffectEditor::AddComponent() {
    Array<ParticleEffectComponent*>* list = GetCurrentList();
    if (!list) return;
    list->Add(new ParticleEffectComponent);
    RefreshComponentList();
}

void ScreenParticleEffectEditor::DuplicateComponent() {
    Array<ParticleEffectComponent*>* list = GetCurrentList();
    const int i = ClampedSelection();
    if (!list || i < 0) return;
    DataManager& data = DataManager::GetProgramInstance();
    DMDatabase* database = data.CreateDatabase("ParticleEditorTempDatabase");
    if (!database) return;
    DMArray* array = database->AddArray("temp");
    DMNode* node = array ? array->AppendNode() : nullptr;
    if (node) {
        (*list)[i]->Save(node);
        ParticleEffectComponent* copy = new ParticleEffectComponent;
        copy->Load(database, node);
        list->Add(copy);
    }
    data.UnloadDatabase(database);
    RefreshComponentList();
    SelectComponentLine(std::min(i + 1, list->Count() - 1));
    UpdateParameterRows(false);
    RefreshComponentList();
}

void ScreenParticleEffectEditor::RemoveComponent() {
    Array<ParticleEffectComponent*>* list = GetCurrentList();
    const int i = ClampedSelection();
    if (!list || i < 0 || i >= list->Count() || list->Count() <= 1) return;
    ParticleEffectComponent* removed = (*list)[i];
    // Live particles borrow the component's curves.
    ReleaseParticlesOf(effect);
    list->RemoveAt(i);
    if (selected_component == removed) selected_component = nullptr;
    delete removed;
    RefreshComponentList();
    SelectComponentLine(std::min(std::max(i - 1, 0), list->Count() - 1));
    UpdateParameterRows(false);
    RefreshComponentList();
}

// ---- Files. ----

void ScreenParticleEffectEditor::NewEffect() {
    if (ParticleEffectManager::EffectExists(kNewEffectName)) {
        ParticleEffect* old = ParticleEffectManager::GetEffect(kNewEffectName);
        ReleaseParticlesOf(old);
        if (effect == old) {
            effect = nullptr;
            selected_component = defaults_component;
        }
        ParticleEffectManager::RemoveEffect(old);
    }
    SetEffect(ParticleEffectManager::CreateEffect(kNewEffectName));
}

void ScreenParticleEffectEditor::SaveEffect() {
    if (!effect) return;
    const String path = FindFileInSearchPaths(effect->file_name.c_str());
    if (path.IsEmpty()) {
        OnClick(GetComp("SaveEffectAs"));
        return;
    }
    // Reported only once the file is written.
    if (WriteParticleEffectFile(effect, path.c_str())) {
        EditorConsolePrintf(3, "Effect '%s' saved.", path.c_str());
    } else {
        EditorConsolePrintf(1, "Effect '%s' could not be saved.", path.c_str());
    }
}

void ScreenParticleEffectEditor::SaveEffectAs() {
    if (!effect) return;
    EditorChooseFile("res://data/effects/", "*.xml", 1, nullptr, [this](const char* answer) {
        if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("Selected '%s'\n", answer);
        if (!effect || !*answer) return;
        String path(answer);
        const size_t length = strlen(path.c_str());
        if (length < 4 || strcmp(path.c_str() + length - 4, ".xml") != 0) path.AppendFormat("%s", ".xml");
        if (!WriteParticleEffectFile(effect, path.c_str())) {
            EditorConsolePrintf(1, "Effect '%s' could not be saved.", path.c_str());
            return;
        }
        RefreshComponentList();
        UpdateParameterRows(false);
        const String name = ParticleEffectNameOfSavePath(path.c_str());
        ParticleEffect* saved = ParticleEffectManager::GetEffect(name.c_str());
        if (!saved) return;
        effect = saved;
        ReloadEffect();
        Screens().SetCompText(GetComp("EffectFilename"), "%s", effect->file_name.c_str());
    });
}

void ScreenParticleEffectEditor::ReloadEffect() {
    if (!effect) return;
    const int selection = ClampedSelection();
    ReleaseParticlesOf(effect);
    selected_component = defaults_component;
    effect->Reload();
    RefreshComponentList();
    SelectComponentLine(selection);
    UpdateParameterRows(false);
}

void ScreenParticleEffectEditor::ReloadEffects() {
    const int selection = ClampedSelection();
    if (KeyHeld(kKeyControl)) {
        const int answer = dr && dr->DR_Popup ? dr->DR_Popup(1, "Load and save all effects on disk? (Timestamp %d)",
                                                             dr->DR_GetTime ? static_cast<int>(dr->DR_GetTime()) : 0)
                                              : 0;
        if (answer == 1) {
            ReleaseAllParticles();
            selected_component = defaults_component;
            ParticleEffectManager::ResaveAllEffects();
        }
    } else {
        ReleaseAllParticles();
        selected_component = defaults_component;
        ParticleEffectManager::ReloadAllEffects();
    }
    RefreshComponentList();
    SelectComponentLine(selection);
    UpdateParameterRows(false);
}

// ---- Input. ----

bool ScreenParticleEffectEditor::OnClick(UIComp* comp) {
    if (!comp) return false;
    const char* name = comp->name.c_str();
    if (HandleRowClick(comp)) return true;
    if (Is(name, "DetailLevel")) {
        ApplyDetailLevelSelection();
        RefreshComponentList();
        UpdateParameterRows(false);
    } else if (Is(name, "RemoveDetailLevel")) {
        if (!effect) return true;
        ReleaseParticlesOf(effect);
        Array<ParticleEffectComponent*>* list = GetCurrentList();
        if (list && selected_component && list->Contains(selected_component)) selected_component = defaults_component;
        effect->ClearDetailLevel(detail_level);
        FillDetailLevelList();
        ApplyDetailLevelSelection();
        RefreshComponentList();
        UpdateParameterRows(false);
    } else if (Is(name, "EffectComponents")) {
        UpdateParameterRows(false);
    } else if (Is(name, "Effects")) {
        RefreshComponentList();
        UpdateParameterRows(false);
    } else if (Is(name, "AddComponent")) {
        AddComponent();
    } else if (Is(name, "DuplicateComponent")) {
        DuplicateComponent();
    } else if (Is(name, "RemoveComponent")) {
        RemoveComponent();
    } else if (Is(name, "NewEffect")) {
        NewEffect();
    } else if (Is(name, "OpenEffect")) {
        ScreenFilePicker::Show("effects", "*.xml", false, "FilePickerSelectedEffect", false);
    } else if (Is(name, "SaveEffect")) {
        SaveEffect();
    } else if (Is(name, "SaveEffectAs")) {
        SaveEffectAs();
    } else if (Is(name, "ReloadEffect")) {
        ReloadEffect();
    } else if (Is(name, "ReloadEffects")) {
        ReloadEffects();
    } else if (Is(name, "SpawnTest")) {
        SpawnPreviewEffect();
    } else if (Is(name, "Reset")) {
        ResetSpawnPosition();
        preview.Reload();
    } else if (Is(name, "Back")) {
        Screens().PopScreen(this, true);
    } else {
        return false;
    }
    return true;
}

void ScreenParticleEffectEditor::OnDropDownSelectionChanged(UICompDropDownList* list, int previous_index) {
    (void)previous_index;
    if (!list || quiet_lists_ > 0) return;
    const char* name = list->name.c_str();
    if (Is(name, "DetailLevel") || strncmp(name, "VALUE_", 6) == 0) OnClick(list);
}

bool ScreenParticleEffectEditor::OnDoubleClick(UIComp* comp) {
    if (comp && effect && Is(comp->name.c_str(), "EffectFilename")) {
        editor_entry_points::OpenPath(effect->file_name.c_str());
        return true;
    }
    return false;
}

bool ScreenParticleEffectEditor::OnEvent(const dr_event_t* event) {
    if (!event) return false;
    preview.HandleEvent(event);
    // Up and Down step the number of a focused value box, which then lands as Enter lands it.
    static const char* const kValueBoxes[] = {"VALUE_", nullptr};
    if (UICompEditbox* stepped = StepFocusedValueBox(this, event, nullptr, kValueBoxes)) {
        OnEditboxKey(stepped, kKeyEnter);
        return true;
    }
    if (event->type == DR_EVENT_KEY_DOWN) {
        const int key = event->key.key;
        if (key == kKeyEscape) {
            Screens().PopScreen(this, true);
        } else if (key == kKeySpace || key == kKeyControl) {
            SpawnPreviewEffect();
        } else if (key == kKeyAlt) {
            preview.Reload();
        }
    } else if (event->type == DR_EVENT_POINTER_DOWN && event->pointer.button_key == kMouseButton && effect) {
        UIComp* preview_comp = GetComp("Preview");
        if (preview_comp && Screens().GetCompAtPoint(this, static_cast<float>(event->pointer.x),
                                                     static_cast<float>(event->pointer.y)) == preview_comp) {
            SpawnPreviewEffect();
        }
    }
    return true;
}

void ScreenParticleEffectEditor::OnScreenMessage(const char* key, const char* value) {
    if (!key) return;
    if (Is(key, "DrawMarkers")) {
        DrawMarkers();
    } else if (Is(key, "FilePickerSelectedEffect") || Is(key, "SelectEffect")) {
        if (value && *value) SetEffect(ParticleEffectManager::GetEffect(value));
    } else if (strncmp(key, "Parm,", 5) == 0) {
        AnswerParameter(key, value, false);
    } else if (strncmp(key, "AddParm,", 8) == 0) {
        AnswerParameter(key, value, true);
    }
}
