// The actor type editor in process: the summary texts and their cut, the time-awake rounding,
// the collider names and the "save as" names; the panel's field formats and read-back rules,
// its flag checkboxes, selector texts and replies; saving (its console line and validation
// popup), "save as", validating every type a few per frame, the unsaved-changes prompts (an
// unreadable file counts as unsaved), the sub-editors, leaving, reloading, resaving all,
// deleting, no type at all and the development check.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/root_services.h"
#include "engine/data/file_system.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/data/data_manager.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/actor_ai_null.h"
#include "framework/editor/screen_actor_type_editor.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/render/actor_renderer.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/damage_types.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/editor/generated_actor_types.h"
#include "tests/framework/editor/listed_actor_types_cleanup.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/recorded_messages.h"

namespace {

const char* const kTypeFile = "actors/test/editor-type.xml";

std::string TypeText(const std::string& attributes) {
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n"
           "<array id=\"INFO\">\n<node id=\"version\" value=\"1\"/>\n<node id=\"name\" value=\"Editor type\"/>\n"
           "</array>\n<array id=\"ATTRIBUTES\">\n" +
           attributes +
           "</array>\n<array id=\"AI_PARAMETERS\" ai=\"Null\">\n</array>\n"
           "<array id=\"RENDERER_PARAMETERS\">\n<node id=\"renderer\" value=\"Null\"/>\n</array>\n</root>\n";
}

// The game's delegate as far as validation goes: maximum hit points below 0.1 are an error.
class ValidatingDelegate : public CobaltfernDelegate {
public:
    explicit ValidatingDelegate(const char* name) : name_(name) {}
    const char* GetName() override { return name_; }
    String ValidateActorType(ActorType* type) override {
        validated.push_back(type ? type->file_name.c_str() : "");
        if (type && type->attributes.max_hit_points < 0.1f) return String("Max hit points below 0.1.");
        return String();
    }
    std::vector<std::string> validated;

private:
    const char* name_;
};

class CountingScreen : public Screen {
public:
    explicit CountingScreen(const char* screen_name) { SetName(screen_name); }
    void OnScreenMessage(const char* key, const char* value) override {
        received.push_back(std::string(key ? key : "") + "=" + (value ? value : ""));
    }
    std::vector<std::string> received;
};

// The in-memory files below a folder that match "*.xml", as the file system lists them.
dr_string_list_t* ListMemoryFiles(const char* path, const char* wildcards, bool recursive) {
    (void)wildcards, (void)recursive;
    std::string folder = path ? path : "";
    if (!folder.empty() && folder.back() != '/') folder += '/';
    Array<String> found;
    for (const auto& file : ui_test::UIServices::Files()) {
        const std::string& name = file.first;
        if (name.compare(0, folder.size(), folder) == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".xml") == 0) {
            found.Add(String(name.c_str()));
        }
    }
    return DRI_MakeStringList(found);
}
// One search path, empty: relative names are the in-memory files' names as they are.
dr_string_list_t* MemorySearchPaths() {
    Array<String> paths;
    paths.Add(String(""));
    return DRI_MakeStringList(paths);
}
// The save dialog's answer.
const char* g_dialog_answer = nullptr;
const char* AnswerDialog(const char* start, const char* wildcards, int flag) {
    (void)start, (void)wildcards, (void)flag;
    return g_dialog_answer;
}

std::vector<std::string> DebugPrints(const char* containing) {
    std::vector<std::string> lines;
    std::lock_guard<std::mutex> lock(test_support::RecordedMessagesMutex());
    for (const test_support::RecordedMessage& message : test_support::RecordedMessageList()) {
        if (message.kind == test_support::MessageKind::kDebugPrint &&
            message.text.find(containing) != std::string::npos) {
            lines.push_back(message.text);
        }
    }
    return lines;
}

TEST(ActorTypeEditorText, SummariesCountTheIdsAndAreCutPastFortyCharacters) {
    const char* const prefix = "Interactions... |#aaaaaa|";  // 25 characters
    struct Case {
        std::vector<const char*> ids;
        const char* after_prefix;
    } cases[] = {
        {{}, "(0)"},
        {{"use"}, "(1: use)"},
        {{"use", "talk"}, "(2: use, talk)"},
        // "(3: " brings the text to 29; "aaaaaaaaa, " to 40 (not past it), "b, " to 43.
        {{"aaaaaaaaa", "b", "c"}, "(3: aaaaaaaaa, b, ...)"},
        // Past 40 only with the last id: nothing is cut.
        {{"aaaaaaaaa", "bbbbbbb"}, "(2: aaaaaaaaa, bbbbbbb)"},
        // Past 40 with an id still to come.
        {{"aaaaaaaaaa", "b"}, "(2: aaaaaaaaaa, ...)"},
        {{"aaaaaaaaaaaaaaaaaaaa", "b", "c", "d"}, "(4: aaaaaaaaaaaaaaaaaaaa, ...)"},
    };
    for (const Case& c : cases) {
        Array<String> ids;
        for (const char* id : c.ids) ids.Add(String(id));
        EXPECT_EQ(std::string(ActorTypeListSummary(prefix, ids).c_str()), std::string(prefix) + c.after_prefix);
    }
}

TEST(ActorTypeEditorText, TimeAwakeSecondsRoundHalfAwayFromZero) {
    struct Case {
        double seconds;
        int32_t milliseconds;
    } cases[] = {
        {2.5, 2500}, {-0.0005, -1}, {0.0005, 1}, {0.0004, 0}, {-0.0004, 0}, {4.0, 4000}, {-2.5, -2500}, {0.0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ActorTypeTimeAwakeFromSeconds(c.seconds), c.milliseconds) << c.seconds;
}

TEST(ActorTypeEditorText, ColliderNamesAndSaveAsNames) {
    const struct {
        int type;
        const char* name;
    } colliders[] = {{0, "NULL"}, {1, "NONE"}, {2, "SPHERE"}, {3, "CYLINDER"}, {4, "MESH"},
                     {5, "CAPSULE"}, {6, "BOX"}, {7, "CONVEX_HULL"}, {8, "NULL"}, {-1, "NULL"}};
    for (const auto& c : colliders) EXPECT_STREQ(ActorTypeEditorColliderName(c.type), c.name) << c.type;

    char first[] = "res://data-hd/";
    char second[] = "res://data/";
    char* items[] = {first, second};
    const dr_string_list_t search_paths = {items, 2};
    const struct {
        const char* path;
        const char* name;
    } paths[] = {
        {"res://data/actors/new-rat.xml", "actors/new-rat.xml"},
        {"res://data-hd/actors/rat.xml", "actors/rat.xml"},
        {"user://actors/rat.xml", ""},
        {"res://dat", ""},
    };
    for (const auto& c : paths) {
        EXPECT_STREQ(ActorTypeNameOfSavePath(c.path, &search_paths).c_str(), c.name) << c.path;
    }
    EXPECT_STREQ(ActorTypeNameOfSavePath("res://data/a.xml", nullptr).c_str(), "");
}

class ActorTypeEditorTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(1280, 720));
        // The pools the framework's stages free into while it runs, as the editor checks.
        fw().stage_object_allocator = allocator_.get();
        // The stage the editor's reload commands empty: the program's current one.
        fw().main_stage = &stage_;
        fw().RegisterDamageTypes();
        ActorAI::RegisterActorAI(new ActorAINull());
        GetActorRendererRegistry().Clear();
        GetActorRendererRegistry().Register(new ActorRenderer("Null", ACTOR_RENDERER_NONE));
        game_ = new ValidatingDelegate("Game");
        fw().AddDelegate(game_);
        fw().AddDelegate(new ValidatingDelegate("Editor"));
        fw().SetActiveDelegate("Game");
        saved_fs_ = *dr->fs;
        dr->fs->DR_FileSystem_FindFiles = ListMemoryFiles;
        dr->fs->DR_FileSystem_GetSearchPaths = MemorySearchPaths;
        dr->fs->DR_FileSystem_ShowNativeFileSelectDialog = AnswerDialog;
        g_dialog_answer = nullptr;
        screen_ = std::make_unique<ScreenActorTypeEditor>();
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        ASSERT_FALSE(screen_->disabled);
    }
    void TearDown() override {
        PopScreens();
        screen_.reset();
        fw().stage_object_allocator = nullptr;
        fw().main_stage = nullptr;
        ScreenEditorValueSelector::Close();
        ScreenEditorTokenSelector::Close();
        ScreenEditorTagSelector::Close();
        ScreenFilePicker::Close();
        *dr->fs = saved_fs_;
        stage_editor_test::ReleaseListedActorTypes();
        for (ActorType* removed : RemovedActorTypes()) {
            stage_editor_test::ForgetParkedActorType(removed);
            delete removed;
        }
        RemovedActorTypes().Clear();
        // The cube the generated types name was looked up (and not found) while they were read.
        ModelManager::FreeAll();
        fw().DeleteDelegates();
        GetActorRendererRegistry().Clear();
        ActorAI::ClearActorAIs();
        ResetDamageTypes();
        CloseEditor();
    }
    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/ActorTypeEditor.xml"] =
            stage_editor_test::ReadProjectFile("res/editor/ui/ActorTypeEditor.xml");
        ui_test::UIServices::Files()[kTypeFile] = TypeText(
            "<node id=\"actor_flags\" value=\"STATIC,SOLID\"/>\n<node id=\"max_hit_points\" value=\"40\"/>\n"
            "<node id=\"mass\" value=\"1.23456789\"/>\n");
    }
    // The editor pushed, faded in, and given the type as the stage editor gives it.
    ActorType* Open(const char* file = kTypeFile) {
        manager().PushScreen(screen_.get());
        screen_->transition_phase = 1.0f;
        if (file) screen_->OnScreenMessage("ActorType", file);
        return screen_->actor_type;
    }
    std::string Text(const char* name) const { return manager().GetCompText(screen_->GetComp(name), "<none>").c_str(); }
    void Type(const char* name, const char* text) { manager().SetCompText(screen_->GetComp(name), "%s", text); }
    void Click(const char* name) {
        UIComp* comp = screen_->GetComp(name);
        ASSERT_NE(comp, nullptr) << name;
        screen_->OnClick(comp);
    }
    void Enter(const char* name) {
        UIComp* comp = screen_->GetComp(name);
        ASSERT_NE(comp, nullptr) << name;
        ASSERT_EQ(comp->type, UICOMP_EDITBOX) << name;
        screen_->OnEditboxKey(static_cast<UICompEditbox*>(comp), 13);
    }
    Screen* Top() const { return manager().GetScreenFromTop(0); }
    std::string PopupText(const char* part) const {
        return manager().GetCompText(popup_->GetComp(part), "<none>").c_str();
    }
    bool PopupShown() const { return manager().IsScreenInStack(popup_.get()); }
    // The screen's leaving completed and the screen taken off the stack, as the manager's
    // update does once its fade is over.
    void Leave(Screen* screen) {
        manager().PopScreen(screen, false);
        Array<Screen*>& stack = manager().screen_stack;
        for (int i = stack.Count() - 1; i >= 0; i--) {
            if (stack[i] == screen) stack.RemoveAt(i);
        }
    }
    void AnswerPopup(const char* label) {
        ASSERT_TRUE(PopupShown());
        popup_->chosen = String(label);
        Leave(popup_.get());
        if (Top() == screen_.get()) screen_->OnBecameTop();
    }
    int FlagCheckboxCount() const {
        int count = 0;
        for (UIComp* comp : screen_->ui_set->components) {
            if (comp && strncmp(comp->name.c_str(), "ActorFlag_", 10) == 0) count++;
        }
        return count;
    }
    // The text saving the type would write now.
    static std::string SavedText(ActorType* type) {
        DMDatabase* database = type->BuildDatabase();
        dr_buffer_t* buffer = database->SerializeToXml();
        std::string text(reinterpret_cast<const char*>(buffer->data), static_cast<size_t>(buffer->length));
        dr->DR_ReleaseBuffer(buffer);
        DataManager::GetProgramInstance().UnloadDatabase(database);
        return text;
    }

    std::unique_ptr<ScreenActorTypeEditor> screen_;
    ValidatingDelegate* game_ = nullptr;
    dr_file_system_api_t saved_fs_{};
};

TEST_F(ActorTypeEditorTest, FieldsShowTheirFormatsAndReadBackWithTheirDefaults) {
    ActorType* type = Open();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(Text("ActorTypeFilename"), kTypeFile);
    EXPECT_EQ(Text("ActorName"), "Editor type");
    EXPECT_EQ(Text("Actor_max_hit_points"), "40");
    EXPECT_EQ(Text("Actor_mass"), "1.23457");
    EXPECT_EQ(Text("Actor_time_awake_after_leaving_view_in_secs"), "4.000");

    // Applying what is only shown rounds nothing.
    Enter("Actor_max_hit_points");
    EXPECT_FLOAT_EQ(type->attributes.mass, 1.23456789f);

    struct Case {
        const char* field;
        const char* typed;
        float ActorAttributes::*value;
        float stored;
    } cases[] = {
        {"Actor_mass", "250", &ActorAttributes::mass, 250.0f},
        {"Actor_mass", "", &ActorAttributes::mass, 100.0f},
        {"Actor_mass", "  12.5kg", &ActorAttributes::mass, 12.5f},
        {"Actor_mass", "heavy", &ActorAttributes::mass, 0.0f},
        {"Actor_turn_speed", "", &ActorAttributes::turn_speed, 10.0f},
        {"Actor_move_acceleration", "", &ActorAttributes::move_acceleration, 1000.0f},
        {"Actor_max_move_speed", "", &ActorAttributes::max_move_speed, 500.0f},
        {"Actor_restitution_coefficient", "", &ActorAttributes::restitution_coefficient, 0.5f},
        {"Actor_dampening_factor_on_air", "", &ActorAttributes::dampening_in_air, 0.0f},
        {"Actor_damage", "", &ActorAttributes::damage, 1.0f},
        {"Actor_initial_scale", "0", &ActorAttributes::initial_scale, 1.0f},
        {"Actor_initial_scale", "-3", &ActorAttributes::initial_scale, 1.0f},
        {"Actor_initial_scale", "2.5", &ActorAttributes::initial_scale, 2.5f},
        {"Actor_initial_scale", "", &ActorAttributes::initial_scale, 1.0f},
    };
    for (const Case& c : cases) {
        Type(c.field, c.typed);
        Enter(c.field);
        EXPECT_FLOAT_EQ(type->attributes.*c.value, c.stored) << c.field << " '" << c.typed << "'";
    }
    const struct {
        const char* typed;
        int32_t ms;
    } times[] = {{"2.5", 2500}, {"-0.0005", -1}, {"", 4000}, {"0.0004", 0}, {"1.5x", 1500}};
    for (const auto& c : times) {
        Type("Actor_time_awake_after_leaving_view_in_secs", c.typed);
        Enter("Actor_time_awake_after_leaving_view_in_secs");
        EXPECT_EQ(type->attributes.time_awake_after_leaving_view_ms, c.ms) << "'" << c.typed << "'";
    }
    Type("ActorName", "Renamed");
    manager().SetCheckboxValue(screen_->GetComp("Actor_localize_name"), true);
    manager().SetCheckboxValue(screen_->GetComp("Actor_copy_key_values_to_actor_on_allocate"), true);
    screen_->OnCompFocusLost(&manager().pointers[0], screen_->GetComp("ActorName"));
    EXPECT_STREQ(type->display_name.c_str(), "Renamed");
    EXPECT_TRUE(type->name_is_localized);
    EXPECT_TRUE(type->copy_key_values_to_actor_on_allocate);

    // A key other than Enter marks the editbox as pending; applying clears every mark.
    UIComp* mass = screen_->GetComp("Actor_mass");
    screen_->OnEditboxKey(static_cast<UICompEditbox*>(mass), '7');
    EXPECT_FLOAT_EQ(mass->color[0], 0.2f);
    EXPECT_FLOAT_EQ(mass->color[2], 0.3f);
    Enter("Actor_range");
    EXPECT_FLOAT_EQ(mass->color[0], 1.0f);
    EXPECT_FLOAT_EQ(mass->color[2], 1.0f);
}

TEST_F(ActorTypeEditorTest, OneFlagCheckboxPerNamedFlagNeverDoubledFollowingAndTogglingItsBit) {
    ActorType* type = Open();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(FlagCheckboxCount(), 25);
    for (const char* absent : {"ActorFlag_PERMANENT", "ActorFlag_PROP", "ActorFlag_ALIVE"}) {
        EXPECT_EQ(screen_->GetComp(absent), nullptr) << absent;
    }
    UIComp* solid = screen_->GetComp("ActorFlag_SOLID");
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->parent, screen_->GetComp("AlignerFlags"));
    EXPECT_STREQ(manager().GetCompText(solid, "").c_str(), "SOLID");
    EXPECT_TRUE(manager().GetCheckboxValue(solid, false));
    EXPECT_TRUE(manager().GetCheckboxValue(screen_->GetComp("ActorFlag_STATIC"), false));
    EXPECT_FALSE(manager().GetCheckboxValue(screen_->GetComp("ActorFlag_DOOR"), true));

    const struct {
        const char* box;
        uint32_t after;
    } clicks[] = {
        {"ActorFlag_SOLID", ACTOR_FLAG_STATIC},
        {"ActorFlag_DOOR", ACTOR_FLAG_STATIC | ACTOR_FLAG_DOOR},
        {"ActorFlag_STATIC", ACTOR_FLAG_DOOR},
        {"ActorFlag_DOOR", 0},
    };
    for (const auto& c : clicks) {
        Click(c.box);
        EXPECT_EQ(type->attributes.actor_flags, c.after) << c.box;
    }

    // Leaving and entering again sets the boxes up anew without making more.
    Leave(screen_.get());
    type->attributes.actor_flags = ACTOR_FLAG_WALL | ACTOR_FLAG_PERMANENT;
    Open(nullptr);
    EXPECT_EQ(FlagCheckboxCount(), 25);
    EXPECT_TRUE(manager().GetCheckboxValue(screen_->GetComp("ActorFlag_WALL"), false));
    EXPECT_FALSE(manager().GetCheckboxValue(screen_->GetComp("ActorFlag_SOLID"), true));
}

TEST_F(ActorTypeEditorTest, SummariesAndSelectorTextsShowTheTypesValues) {
    ActorType* type = Open();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(Text("Interactions"), "Interactions... |#aaaaaa|(0)");
    EXPECT_EQ(Text("Renderables"), "Renderables... |#aaaaaa|(0)");
    EXPECT_EQ(Text("Animations"), "Animations... |#aaaaaa|(0)");
    EXPECT_EQ(Text("Props"), "Props... |#aaaaaa|(0)");
    EXPECT_EQ(Text("AIProperties"), "AI... |#aaaaaa|(Null)");
    EXPECT_EQ(Text("RendererProperties"), "Renderer... |#aaaaaa|(Null)");
    EXPECT_EQ(Text("ColliderProperties"), "Collider... |#aaaaaa|(NONE)");
    EXPECT_EQ(Text("PhysicsMaterial"), "<select>");
    EXPECT_EQ(Text("Actor_friend_group"), "<select>");
    EXPECT_EQ(Text("Actor_tags"), "(NO TAGS)");
    EXPECT_EQ(Text("Actor_persistency_flags"), "(none)");
    EXPECT_EQ(Text("Actor_damage_type_accept_mask"), "*");
    EXPECT_EQ(Text("Actor_damage_type"), "UNSPECIFIED");

    for (const char* id : {"use", "talk"}) {
        ActorInteraction* interaction = new ActorInteraction;
        interaction->id = id;
        type->interactions.Add(interaction);
    }
    const struct {
        int32_t damage_type;
        int32_t mask;
        uint32_t persistency;
        const char* damage_text;
        const char* mask_text;
        const char* persistency_text;
    } cases[] = {
        {6, 0x1fff, 0x1 | 0x80, "COLD", "*", "PERMANENT_DEATH_STATE,TEMPORARY_KEY_VALUES"},
        {13, 0x2 | 0x8, 0x4, "UNSPECIFIED", "FIRE,ACID", "PERMANENT_ATTRIBUTES"},
        {12, 0, 0, "RADIANT", "", "(none)"},
    };
    for (const auto& c : cases) {
        type->attributes.damage_type = c.damage_type;
        type->attributes.damage_type_accept_mask = c.mask;
        type->attributes.persistency_flags = c.persistency;
        screen_->RefreshPanel();
        EXPECT_EQ(Text("Actor_damage_type"), c.damage_text);
        EXPECT_EQ(Text("Actor_damage_type_accept_mask"), c.mask_text);
        EXPECT_EQ(Text("Actor_persistency_flags"), c.persistency_text);
    }
    EXPECT_EQ(Text("Interactions"), "Interactions... |#aaaaaa|(2: use, talk)");
}

TEST_F(ActorTypeEditorTest, SelectorsAreAskedWithTheTypesValuesAndTheirRepliesSetThem) {
    ActorType* type = Open();
    ASSERT_NE(type, nullptr);
    type->attributes.damage_type = 3;
    Click("Actor_damage_type");
    {
        const ScreenEditorValueSelectorRequest& request = ScreenEditorValueSelector::GetRequest();
        EXPECT_STREQ(request.title.c_str(), "Select DamageType this Actor Deals");
        EXPECT_STREQ(request.reply_key.c_str(), "SelectedDamageType");
        ASSERT_EQ(request.values.Count(), 13);
        EXPECT_STREQ(request.values[12].c_str(), "RADIANT");
        EXPECT_STREQ(request.selected_value.c_str(), "ACID");
    }
    ScreenEditorValueSelector::Close();
    const struct {
        int32_t mask;
        int preselected;
        const char* first;
    } masks[] = {{-1, 13, "UNSPECIFIED"}, {0x1fff, 13, "UNSPECIFIED"}, {0x2 | 0x40, 2, "FIRE"}, {0, 0, ""}};
    for (const auto& c : masks) {
        type->attributes.damage_type_accept_mask = c.mask;
        Click("Actor_damage_type_accept_mask");
        const ScreenEditorTokenSelectorRequest& request = ScreenEditorTokenSelector::GetRequest();
        EXPECT_STREQ(request.title.c_str(), "Accepted Damage Types");
        EXPECT_EQ(request.tokens.Count(), 13);
        ASSERT_EQ(request.preselected.Count(), c.preselected) << c.mask;
        if (c.preselected > 0) {
            EXPECT_STREQ(request.preselected[0].c_str(), c.first);
        }
        ScreenEditorTokenSelector::Close();
    }
    type->attributes.persistency_flags = 0x2 | 0x20;
    Click("Actor_persistency_flags");
    {
        const ScreenEditorTokenSelectorRequest& request = ScreenEditorTokenSelector::GetRequest();
        EXPECT_STREQ(request.title.c_str(), "Persistency Flags");
        EXPECT_EQ(request.tokens.Count(), 8);
        ASSERT_EQ(request.preselected.Count(), 2);
        EXPECT_STREQ(request.preselected[0].c_str(), "PERMANENT_TRANSFORM");
        EXPECT_STREQ(request.preselected[1].c_str(), "TEMPORARY_TRANSFORM");
        ASSERT_NE(request.callback, nullptr);
        request.callback("PERMANENT_KEY_VALUES,TEMPORARY_DEATH_STATE", request.callback_data);
    }
    EXPECT_EQ(type->attributes.persistency_flags, 0x8u | 0x10u);
    EXPECT_EQ(Text("Actor_persistency_flags"), "PERMANENT_KEY_VALUES,TEMPORARY_DEATH_STATE");
    ScreenEditorTokenSelector::Close();
    Click("Actor_tags");
    EXPECT_EQ(ScreenEditorTagSelector::GetRequest().tags, &type->tags);
    EXPECT_STREQ(ScreenEditorTagSelector::GetRequest().reply_key.c_str(), "Tags");

    type->attributes.damage_type_accept_mask = -1;
    const struct {
        const char* key;
        const char* value;
        int32_t damage_type;
        int32_t mask;
    } replies[] = {
        {"SelectedDamageType", "COLD", 6, -1},
        {"SelectedDamageType", "NO_SUCH_TYPE", 0, -1},
        {"SelectedDamageType", nullptr, 0, -1},
        {"AcceptedDamageAcceptTypes", "FIRE,ACID", 0, 0x2 | 0x8},
        {"AcceptedDamageAcceptTypes", "*", 0, -1},
    };
    for (const auto& c : replies) {
        screen_->OnScreenMessage(c.key, c.value);
        EXPECT_EQ(type->attributes.damage_type, c.damage_type) << c.key << " " << (c.value ? c.value : "null");
        EXPECT_EQ(type->attributes.damage_type_accept_mask, c.mask) << c.key << " " << (c.value ? c.value : "null");
    }
    EXPECT_EQ(Text("Actor_damage_type_accept_mask"), "*");
    screen_->OnScreenMessage("SelectedPhysicsMaterial", "NO_SUCH_MATERIAL");
    EXPECT_EQ(type->attributes.physics_material, nullptr);
    screen_->OnScreenMessage("SelectedFriendGroup", "NO_SUCH_GROUP");
    EXPECT_EQ(type->attributes.friend_group.group, nullptr);
    EXPECT_EQ(Text("Actor_friend_group"), "<select>");
}

// The in-memory files take no database writes (the whole-program run shows the written file):
// here the save is announced and the validation errors are shown, and saving goes on after them.
TEST_F(ActorTypeEditorTest, SavingAnnouncesItselfAndShowsTheValidationErrors) {
    ActorType* type = Open();
    ASSERT_NE(type, nullptr);
    EXPECT_FALSE(PopupShown());
    Type("Actor_max_hit_points", "0");
    Enter("Actor_max_hit_points");
    Click("SaveActorType");
    ASSERT_TRUE(PopupShown());
    EXPECT_EQ(PopupText("Title"), "Validation Error");
    EXPECT_EQ(PopupText("Text"), std::string("Validation errors '") + kTypeFile + "':\nMax hit points below 0.1.");
    bool console = false;
    for (int i = 0; i < fw().console.messages.Count(); i++) {
        console = console || strcmp(fw().console.messages[i]->text.c_str(), "Saving actor type...") == 0;
    }
    EXPECT_TRUE(console);
    EXPECT_FALSE(DebugPrints("Saving actor type 'actors/test/editor-type.xml'").empty());
}

TEST_F(ActorTypeEditorTest, ValidatingAllWorksElevenTypesAFrameStopsAtTheFirstInvalidOneAndOnEscape) {
    ui_test::UIServices::Files().erase(kTypeFile);
    for (const auto& file : generated_actor_types::Files(30)) ui_test::UIServices::Files()[file.first] = file.second;
    ui_test::UIServices::Files()["actors/generated/animation-sets/biped.xml"] = TypeText("");
    Open(nullptr);
    game_->validated.clear();
    Click("ValidateAllActorTypes");
    EXPECT_EQ(screen_->validation_queue.Count(), 30);
    const int per_frame[3] = {11, 22, 30};
    for (int frame = 0; frame < 3; frame++) {
        EXPECT_FALSE(PopupShown());
        screen_->OnUpdate(0.016f);
        EXPECT_EQ(static_cast<int>(game_->validated.size()), per_frame[frame]) << frame;
    }
    EXPECT_EQ(game_->validated.front(), generated_actor_types::FileName(29));
    EXPECT_EQ(game_->validated.back(), generated_actor_types::FileName(0));
    ASSERT_TRUE(PopupShown());
    EXPECT_EQ(PopupText("Title"), "Success");
    EXPECT_EQ(PopupText("Text"), "All Actor types validated OK.");
    EXPECT_EQ(DebugPrints("Validating actor type 'actors/generated/type-").size(), 30u);
    AnswerPopup("OK");

    // Not the top screen: nothing is worked.
    // A loaded type is validated as it is in memory.
    ActorType* edited = ActorType::GetActorType(generated_actor_types::FileName(20).c_str());
    edited->AddReference();
    edited->attributes.max_hit_points = 0.0f;
    Click("ValidateAllActorTypes");
    CountingScreen cover("Cover");
    manager().screen_stack.Add(&cover);
    game_->validated.clear();
    screen_->OnUpdate(0.016f);
    EXPECT_TRUE(game_->validated.empty());
    manager().screen_stack.RemoveAt(manager().screen_stack.Count() - 1);

    // The invalid type stops the work and is opened with the red suffix.
    screen_->OnUpdate(0.016f);
    EXPECT_EQ(screen_->validation_queue.Count(), 0);
    ASSERT_NE(screen_->actor_type, nullptr);
    EXPECT_EQ(std::string(screen_->actor_type->file_name.c_str()), generated_actor_types::FileName(20));
    EXPECT_EQ(Text("ActorTypeFilename"), generated_actor_types::FileName(20));
    ASSERT_TRUE(PopupShown());
    EXPECT_EQ(PopupText("Title"), "Validation Error");
    const std::string text = PopupText("Text");
    EXPECT_NE(text.find("Max hit points below 0.1."), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - strlen(ScreenActorTypeEditor::kValidationStopped)),
              ScreenActorTypeEditor::kValidationStopped);
    EXPECT_EQ(game_->validated.size(), 10u);

    // Escape held: the work stops after the type in hand, with no popup.
    AnswerPopup("OK");
    services_.engine->Set(&dr_api_t::DR_GetKeyStatei, [](int key) { return key == 27 ? 1 : 0; });
    Click("ValidateAllActorTypes");
    game_->validated.clear();
    screen_->OnUpdate(0.016f);
    EXPECT_EQ(game_->validated.size(), 1u);
    EXPECT_EQ(screen_->validation_queue.Count(), 0);
    EXPECT_FALSE(PopupShown());
}

TEST_F(ActorTypeEditorTest, UnsavedChangesAreAskedAboutAndAnUnreadableFileCounts) {
    ActorType* type = Open();
    ASSERT_NE(type, nullptr);
    ui_test::UIServices::Files()[kTypeFile] = SavedText(type);
    EXPECT_FALSE(screen_->HasUnsavedChanges());
    Click("Back");
    EXPECT_FALSE(PopupShown());
    EXPECT_TRUE(screen_->leaving);

    // Edited: Back asks; Cancel stays, Exit leaves without saving.
    Leave(screen_.get());
    Open(nullptr);
    Type("Actor_mass", "77");
    Click("Back");
    ASSERT_TRUE(PopupShown());
    EXPECT_EQ(PopupText("Title"), "Unsaved changes");
    EXPECT_EQ(PopupText("Text"), std::string("Actor type '") + kTypeFile +
                                     "' has unsaved changes.\n\nSave changes before leaving?");
    AnswerPopup("Cancel");
    EXPECT_FALSE(screen_->leaving);
    const std::string before = ui_test::UIServices::Files()[kTypeFile];
    Click("Back");
    AnswerPopup("Exit");
    EXPECT_TRUE(screen_->leaving);
    EXPECT_EQ(ui_test::UIServices::Files()[kTypeFile], before);
    EXPECT_FLOAT_EQ(type->attributes.mass, 77.0f);

    // Selecting another type: "Don't Save Yet" opens the picker without saving.
    Leave(screen_.get());
    Open(nullptr);
    Click("SelectActorType");
    EXPECT_EQ(PopupText("Text"), std::string("Actor type '") + kTypeFile +
                                     "' has unsaved changes.\n\nSave changes before selecting new actor type?");
    AnswerPopup("Don't Save Yet");
    EXPECT_TRUE(ScreenFilePicker::GetRequest().shown);
    EXPECT_STREQ(ScreenFilePicker::GetRequest().reply_key.c_str(), "FilePickerLoadActorType");
    EXPECT_EQ(ui_test::UIServices::Files()[kTypeFile], before);
    ScreenFilePicker::Close();

    // A file that cannot be read holds none of the edits: leaving asks, and Save writes it.
    ui_test::UIServices::Files().erase(kTypeFile);
    EXPECT_FALSE(type->HasUnsavedChanges());
    EXPECT_TRUE(screen_->HasUnsavedChanges());
    Click("Back");
    ASSERT_TRUE(PopupShown());
    AnswerPopup("Save");
    EXPECT_TRUE(screen_->leaving);
    EXPECT_FALSE(DebugPrints("Saving actor type 'actors/test/editor-type.xml'").empty());
}

TEST_F(ActorTypeEditorTest, SubEditorsAreToldTheTypeAndLeavingRestoresDelegateAndStage) {
    CountingScreen renderables("ActorTypeRenderables");
    CountingScreen stage_editor("StageEditor");
    editor_.reset();  // the counting screen stands for the stage editor
    ActorType* type = Open();
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(fw().GetActiveDelegate()->GetName(), "Editor");
    Click("Renderables");
    EXPECT_EQ(Top(), &renderables);
    ASSERT_FALSE(renderables.received.empty());
    EXPECT_EQ(renderables.received.back(), std::string("SetActorType=") + kTypeFile);
    // Covered, the preview is released; on top again it is rebuilt and the panel refreshed.
    EXPECT_EQ(screen_->preview.GetStage(), nullptr);
    type->attributes.max_hit_points = 55.0f;
    Leave(&renderables);
    screen_->OnBecameTop();
    EXPECT_EQ(Text("Actor_max_hit_points"), "55");

    // The stage editor below the editor, as when it opened it.
    Array<Screen*>& stack = manager().screen_stack;
    stack.Add(stack[stack.Count() - 1]);
    stack[stack.Count() - 2] = &stage_editor;
    ui_test::UIServices::Files()[kTypeFile] = SavedText(type);
    Leave(screen_.get());
    EXPECT_STREQ(fw().GetActiveDelegate()->GetName(), "Game");
    ASSERT_FALSE(stage_editor.received.empty());
    EXPECT_EQ(stage_editor.received.back(), "SetStageFromTopUndoState=");
    manager().screen_stack.Clear();
}

TEST_F(ActorTypeEditorTest, ResavingAllListsEveryFileAndDeletingAsksThenRemovesTheFile) {
    ui_test::UIServices::Files()["actors/test/animation-sets/biped.xml"] = TypeText("");
    ui_test::UIServices::Files()["actors/test/second.xml"] = TypeText("<node id=\"mass\" value=\"5\"/>\n");
    ActorType* type = Open();
    ASSERT_NE(type, nullptr);
    Type("Actor_mass", "321");
    Enter("Actor_mass");
    Click("ReloadAndSaveAllActorTypes");
    const std::vector<std::string> processing = DebugPrints("Processing (");
    const std::vector<std::string> skipping = DebugPrints("Skipping (");
    ASSERT_EQ(processing.size(), 2u);
    ASSERT_EQ(skipping.size(), 1u);
    EXPECT_EQ(skipping[0], "Skipping (1/3): 'actors/test/animation-sets/biped.xml' (animation set)");
    EXPECT_EQ(processing[0], "Processing (2/3): 'actors/test/editor-type.xml'");
    EXPECT_EQ(processing[1], "Processing (3/3): 'actors/test/second.xml'");
    EXPECT_EQ(screen_->actor_type, type);

    Click("DeleteActorSource");
    ASSERT_TRUE(PopupShown());
    EXPECT_EQ(PopupText("Title"), "Confirm Delete");
    EXPECT_EQ(PopupText("Text"), std::string("Really delete file '") + kTypeFile + "' from disk?");
    AnswerPopup("Cancel");
    EXPECT_EQ(ActorType::FindActorType(kTypeFile), type);
    EXPECT_EQ(ui_test::UIServices::Files().count(kTypeFile), 1u);
    Click("DeleteActorSource");
    AnswerPopup("Yes");
    EXPECT_EQ(ActorType::FindActorType(kTypeFile), nullptr);
    EXPECT_EQ(ui_test::UIServices::Files().count(kTypeFile), 0u);
    ASSERT_NE(screen_->actor_type, nullptr);
    EXPECT_NE(screen_->actor_type, type);
    EXPECT_EQ(Text("ActorTypeFilename"), std::string(screen_->actor_type->file_name.c_str()));
    // Entering again kept the delegate to restore.
    Leave(screen_.get());
    EXPECT_STREQ(fw().GetActiveDelegate()->GetName(), "Game");
}

// A path from the dialog gets ".xml"; a file that could not be written (the in-memory files
// take no database writes) is not opened as the edited type; no answer writes nothing.
TEST_F(ActorTypeEditorTest, SaveAsAppendsXmlAndEditsOnlyAFileThatWasWritten) {
    ActorType* type = Open();
    ASSERT_NE(type, nullptr);
    const int before = ActorType::GetActorTypeCount();
    const size_t popups = test_support::Texts(test_support::MessageKind::kPopup).size();
    Click("SaveActorTypeAs");
    EXPECT_EQ(screen_->actor_type, type);
    EXPECT_EQ(test_support::Texts(test_support::MessageKind::kPopup).size(), popups);
    g_dialog_answer = "actors/test/copy";
    Click("SaveActorTypeAs");
    EXPECT_EQ(screen_->actor_type, type);
    EXPECT_EQ(ActorType::GetActorTypeCount(), before);
    bool refused = false;
    for (const std::string& popup : test_support::Texts(test_support::MessageKind::kPopup)) {
        refused = refused || popup.find("'actors/test/copy.xml'") != std::string::npos;
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(Text("ActorTypeFilename"), kTypeFile);
}

TEST_F(ActorTypeEditorTest, ReloadingReadsTheFilesAgainAndEmptiesTheCurrentStage) {
    ui_test::UIServices::Files()["actors/test/second.xml"] = TypeText("<node id=\"mass\" value=\"5\"/>\n");
    ActorType* type = Open();
    ASSERT_NE(type, nullptr);
    ActorType* second = ActorType::GetActorType("actors/test/second.xml");
    second->LoadAssets(false);
    ASSERT_EQ(second->GetReferenceCount(), 0);
    const struct {
        const char* command;
        float second_mass;  // an unreferenced type is read again only by "reload all"
    } cases[] = {{"ReloadActorType", 9.0f}, {"ReloadAllActorTypes", 5.0f}};
    for (const auto& c : cases) {
        type->attributes.mass = 77.0f;
        second->attributes.mass = 9.0f;
        stage_.Initialize(16, 16, false, 2);
        Click(c.command);
        EXPECT_FLOAT_EQ(type->attributes.mass, 1.23456789f) << c.command;
        EXPECT_FLOAT_EQ(second->attributes.mass, c.second_mass) << c.command;
        EXPECT_EQ(Text("Actor_mass"), "1.23457") << c.command;
        EXPECT_EQ(stage_.width_units, 8 * 60) << c.command;
        EXPECT_NE(screen_->preview.GetStage(), nullptr) << c.command;
    }
}

TEST_F(ActorTypeEditorTest, WithoutAnyKnownTypeThePanelIsHiddenAndTheCommandsDoNothing) {
    ASSERT_EQ(ActorType::GetActorTypeCount(), 0);
    Open(nullptr);
    EXPECT_EQ(screen_->actor_type, nullptr);
    for (const char* name : {"TF", "SaveActorType", "SaveActorTypeAs", "ReloadAllActorTypes", "ActorTypeInfo"}) {
        EXPECT_FALSE(screen_->GetComp(name)->visible) << name;
    }
    EXPECT_NE(screen_->preview.GetStage(), nullptr);
    EXPECT_EQ(screen_->preview.GetFocusActor(), nullptr);
    for (const char* name : {"SaveActorType", "SaveActorTypeAs", "ReloadActorType", "DeleteActorSource", "Actor_tags",
                             "PhysicsMaterial", "Renderables", "ActorFlag_SOLID"}) {
        Click(name);
        EXPECT_FALSE(PopupShown()) << name;
        EXPECT_EQ(Top(), screen_.get()) << name;
    }
    EXPECT_FALSE(ScreenEditorValueSelector::GetRequest().shown);
    Click("Back");
    EXPECT_TRUE(screen_->leaving);
}

TEST_F(ActorTypeEditorTest, OutsideTheDevelopmentEnvironmentTheScreenStaysDisabled) {
    services_.engine->Set(&dr_api_t::DR_ProductFeatureExists, [](const char*) { return false; });
    ScreenActorTypeEditor outside;
    ASSERT_TRUE(Screen::Preload(&outside));
    EXPECT_TRUE(outside.disabled);
    EXPECT_EQ(outside.GetComp("ActorTypeInfo"), nullptr);
}

}  // namespace
