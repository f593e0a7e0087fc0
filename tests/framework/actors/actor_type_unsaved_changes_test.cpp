// Whether an actor type has unsaved changes: its file's bytes against the text saving would
// write now, and no changes when the file cannot be read.
#include <string>

#include "framework/render/actor_renderer.h"
#include "tests/framework/actors/actor_test_services.h"

namespace actor_test {

class ActorTypeUnsavedChangesTest : public ActorTest {
protected:
    void SetUp() override {
        ActorTest::SetUp();
        ActorAI::RegisterActorAI(new ActorAINull());
        GetActorRendererRegistry().Register(new ActorRenderer("Null", ACTOR_RENDERER_NONE));
    }

    // The text saving would write now (what the save puts into the file byte for byte).
    static std::string SavedText(ActorType* type) {
        DMDatabase* database = type->BuildDatabase();
        dr_buffer_t* buffer = database->SerializeToXml();
        std::string text(reinterpret_cast<const char*>(buffer->data), static_cast<size_t>(buffer->length));
        dr->DR_ReleaseBuffer(buffer);
        DataManager::GetProgramInstance().UnloadDatabase(database);
        return text;
    }
};

TEST_F(ActorTypeUnsavedChangesTest, TheFileAgainstWhatSavingWouldWrite) {
    const std::string name = "actors/test/unsaved.xml";
    File(name, TypeFile("<node id=\"max_hit_points\" value=\"30\"/>"));
    ActorType* type = ActorType::GetActorType(name.c_str());
    type->LoadAssets(false);
    const std::string saved = SavedText(type);
    ASSERT_GT(saved.size(), 10u);
    std::string one_byte_changed = saved;
    one_byte_changed[saved.size() / 2] = one_byte_changed[saved.size() / 2] == 'x' ? 'y' : 'x';

    const struct {
        const char* what;
        bool file_exists;
        std::string file;
        float max_hit_points;
        bool unsaved;
    } cases[] = {
        {"the file as saving writes it", true, saved, 30.0f, false},
        {"the hand-written file, other in form", true, ui_test::UIServices::Files()[name], 30.0f, true},
        {"one byte more", true, saved + " ", 30.0f, true},
        {"one byte less", true, saved.substr(0, saved.size() - 1), 30.0f, true},
        {"the same length, one byte other", true, one_byte_changed, 30.0f, true},
        {"an empty file", true, "", 30.0f, true},
        {"a value edited after the save", true, saved, 31.0f, true},
        {"no file (never saved)", false, "", 31.0f, false},
    };
    for (const auto& c : cases) {
        if (c.file_exists) {
            ui_test::UIServices::Files()[name] = c.file;
        } else {
            ui_test::UIServices::Files().erase(name);
        }
        type->attributes.max_hit_points = c.max_hit_points;
        EXPECT_EQ(c.unsaved, type->HasUnsavedChanges()) << c.what;
        EXPECT_EQ(c.unsaved, type->IsModified()) << c.what << " (the older name)";
    }
    ActorType::RemoveFromList(type, true);
}

// Where types are edited, a file in another form than the writer's (written by hand) counts
// no changes right after it is read, and counts them after an edit and until the edit is undone
// or saved; a file changed on disk since the read is compared byte for byte again.
TEST_F(ActorTypeUnsavedChangesTest, AHandWrittenFileCountsChangesOnlyAfterAnEdit) {
    DRI_ReadCommandLineOptions("--features COBALTFERN_DEVELOPMENT_ENVIRONMENT");
    const std::string name = "actors/test/hand-written.xml";
    File(name, "<root>\n  <array id=\"INFO\"> <node id=\"version\" value=\"1\"/> </array>\n"
               "  <array id=\"ATTRIBUTES\"> <node id=\"max_hit_points\" value=\"30\"/> </array>\n"
               "  <array id=\"AI_PARAMETERS\" ai=\"Null\"/>\n"
               "  <array id=\"RENDERER_PARAMETERS\"> <node id=\"renderer\" value=\"Null\"/> </array>\n</root>\n");
    const std::string hand_written = ui_test::UIServices::Files()[name];
    ActorType* type = ActorType::GetActorType(name.c_str());
    type->LoadAssets(false);
    ASSERT_NE(SavedText(type), hand_written) << "the fixture must differ in form from what saving writes";

    const struct {
        const char* what;
        std::string file;  // empty: the file as it is
        float max_hit_points;
        bool unsaved;
    } steps[] = {
        {"just read", "", 30.0f, false},
        {"a value edited", "", 31.0f, true},
        {"the edit undone", "", 30.0f, false},
        {"the file changed on disk since the read", hand_written + " ", 30.0f, true},
        {"the file read from back as it was", hand_written, 30.0f, false},
        {"edited again", hand_written, 12.0f, true},
        {"saved", "(saved)", 12.0f, false},
    };
    for (const auto& step : steps) {
        type->attributes.max_hit_points = step.max_hit_points;
        if (step.file == "(saved)") {
            ui_test::UIServices::Files()[name] = SavedText(type);
        } else if (!step.file.empty()) {
            ui_test::UIServices::Files()[name] = step.file;
        }
        EXPECT_EQ(step.unsaved, type->HasUnsavedChanges()) << step.what;
    }
    ActorType::RemoveFromList(type, true);
}

}  // namespace actor_test
