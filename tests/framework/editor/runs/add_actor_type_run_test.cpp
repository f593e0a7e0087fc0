// The add-actor-type screen in the real program (a child process, headless, on a copy of the
// project's content): opened from the actor type editor's "AddNewActorType", the proposed name
// refused as an existing file, a model picked through the file picker proposing the actors/
// name, and "Create" making the type with a mesh collider from the model, writing its file
// (exactly what saving writes, so nothing is unsaved) and handing it to the actor type editor;
// the shared test type that marks its AI's thinking thinks in the editor's preview.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace {

using namespace editor_bench;

constexpr char kProposed[] = "actors/new.xml";
constexpr char kBarrelModel[] = "models/props/barrel.model";
constexpr char kBarrelType[] = "actors/props/barrel.xml";
constexpr char kThinker[] = "actors/test/thinker.xml";

std::vector<std::string> Click(const std::string& name) { return {"click-comp " + name, "wait 3"}; }

class AddActorTypeRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

TEST_F(AddActorTypeRunTest, ARefusalThenAModelTypeMadeSavedAndHandedToTheEditor) {
    BenchOptions options;
    // The name the screen proposes on entering is taken: the first "Create" is refused.
    options.files = {{kProposed, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root></root>\n"}};
    std::vector<std::string> script = MenuUp();
    Add(&script, {"push ActorTypeEditor", "wait-top ActorTypeEditor", "wait 4"});
    Add(&script, Click("AddNewActorType"));
    Add(&script, {"wait-top AddActorType", "wait 3", "comps open Name SelectModel SelectActorTypeTemplate Create"});
    Add(&script, Click("Create"));
    Add(&script, {"wait-top EditorPopup", "comps refused Title Text"});
    Add(&script, Click("Button_0"));
    Add(&script, {"wait-top AddActorType", "new-type-log refused " + std::string(kProposed)});
    Add(&script, Click("SelectModel"));
    Add(&script, {"pick-file " + std::string(kBarrelModel), "wait 3", "comps picked Name SelectModel"});
    Add(&script, Click("Create"));
    Add(&script, {"wait-top ActorTypeEditor", "wait 4", "new-type-log made " + std::string(kBarrelType),
                  "comps editor ActorTypeFilename ActorName"});
    // The shared test type whose AI marks its thinking, shown in the editor's preview: its
    // actor thinks there.
    Add(&script, {"message ActorTypeEditor ActorType " + std::string(kThinker), "wait 10"});

    RunDirectory directory;
    const ChildRun run = RunBenchIn(directory, script, options);
    LogOnFailure on_failure;
    on_failure.log = run.log;

    EXPECT_EQ(ReadComp(run, "open", "Name").text, kProposed);
    EXPECT_EQ(ReadComp(run, "open", "SelectModel").text, "Select Model...");
    EXPECT_EQ(ReadComp(run, "open", "SelectActorTypeTemplate").text, "Select Actor Type Template...");
    EXPECT_EQ(ReadComp(run, "refused", "Title").text, "File already exists");
    EXPECT_EQ(ReadComp(run, "refused", "Text").text, "File 'actors/new.xml' already exists. Will not overwrite.");
    EXPECT_EQ(Item(run, "refused", "new-type known"), "0") << "nothing was made";

    EXPECT_EQ(ReadComp(run, "picked", "Name").text, kBarrelType);
    EXPECT_EQ(ReadComp(run, "picked", "SelectModel").text, kBarrelModel);

    EXPECT_EQ(Item(run, "made", "new-type known"), "1");
    EXPECT_EQ(Item(run, "made", "new-type display"), "props/barrel");
    EXPECT_EQ(Item(run, "made", "new-type flags"), "7");
    EXPECT_EQ(Item(run, "made", "new-type renderer"), "Model");
    EXPECT_EQ(Item(run, "made", "new-type model"), kBarrelModel);
    const std::string collider = Item(run, "made", "new-type collider");
    EXPECT_EQ(collider.rfind("4|", 0), 0u) << "a MESH collider: " << collider;
    EXPECT_NE(collider, "4|0") << "with the outline cut from the barrel";
    EXPECT_EQ(Item(run, "made", "new-type loaded").rfind("4|", 0), 0u) << Item(run, "made", "new-type loaded");
    EXPECT_EQ(Item(run, "made", "new-type unsaved"), "0") << "the file holds what saving writes";
    EXPECT_NE(Item(run, "made", "new-type file"), "") << "the file is found through the search paths";

    // The file in the content: the model, the flags and the mesh collider.
    const std::string saved = ReadFile(directory.Res() / kBarrelType);
    EXPECT_NE(saved.find(kBarrelModel), std::string::npos) << saved;
    EXPECT_NE(saved.find("STATIC,PERMANENT,SOLID"), std::string::npos) << saved;
    EXPECT_NE(saved.find("MESH"), std::string::npos) << saved;

    // The actor type editor edits the new type.
    EXPECT_EQ(ReadComp(run, "editor", "ActorTypeFilename").text, kBarrelType);
    EXPECT_EQ(ReadComp(run, "editor", "ActorName").text, "props/barrel");
    EXPECT_GE(run.Count("Test thinker thought."), 1) << "the preview's actor ran its AI";
}

}  // namespace
