// The actor type property screens in the real program (a child process, headless, on a copy of
// the project's content with test types written into it): the collider chosen and shaped with
// the preview's model wireframe; props added, given a type, refused when they would carry the
// edited type, and mounted on a skinned model's bones; the renderer's clamps, swatch, blend mode,
// decal type and the incompatible-renderer warning, with the preview taking the colour while the
// colour picker edits it; and renderables added twice with their help text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace {

using namespace editor_bench;

constexpr char kRigid[] = "actors/test/props-rigid.xml";
constexpr char kSkinned[] = "actors/test/props-skinned.xml";
constexpr char kProp[] = "actors/test/props-hat.xml";
constexpr char kBitmap[] = "actors/test/props-bitmap.xml";
constexpr char kDecal[] = "decals/test-props-puddle.xml";

std::string TypeFile(const std::string& renderer) {
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n"
           "<array id=\"INFO\"><node id=\"version\" value=\"1\"/></array>\n"
           "<array id=\"ATTRIBUTES\"><node id=\"actor_flags\" value=\"STATIC\"/></array>\n"
           "<array id=\"RENDERER_PARAMETERS\">" + renderer + "</array>\n"
           "<array id=\"RENDERABLES\"></array>\n<array id=\"AI_PARAMETERS\" ai=\"Null\"></array>\n"
           "<array id=\"SCRIPTS\"></array>\n"
           "<array id=\"COLLIDER\"><node id=\"type\" value=\"NONE\"/></array>\n</root>\n";
}

std::vector<std::string> Click(const std::string& name) { return {"click-comp " + name, "wait 3"}; }
std::vector<std::string> Open(const std::string& screen, const std::string& type) {
    return {"message " + screen + " SetActorType " + type, "push " + screen, "wait-top " + screen, "wait 4"};
}

class ActorPropertiesRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

TEST_F(ActorPropertiesRunTest, ColliderPropsRendererAndRenderables) {
    BenchOptions options;
    options.files = {
        {kRigid, TypeFile("<node id=\"renderer\" value=\"Model\"/><node id=\"model\" value=\"models/cube.xml\"/>")},
        {kSkinned,
         TypeFile("<node id=\"renderer\" value=\"ModelSkinned\"/><node id=\"model\" value=\"models/figure.xml\"/>")},
        {kProp, TypeFile("<node id=\"renderer\" value=\"Model\"/><node id=\"model\" value=\"models/cube.xml\"/>")},
        {kBitmap, TypeFile("<node id=\"renderer\" value=\"Bitmap\"/>"
                           "<node id=\"initial_bitmap_a\" value=\"decals/scorch.png\"/>")},
        {kDecal, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root><array id=\"INFO\">"
                 "<node type=\"BITMAP\" diffuse=\"decals/scorch.png\" width=\"32\" height=\"32\"/></array></root>\n"},
    };
    const std::string rigid = kRigid, skinned = kSkinned, prop = kProp, bitmap = kBitmap;
    std::vector<std::string> script = MenuUp();
    // Collider: a BOX sized from the cube, moved onto the ground, then a mesh slice and the hull.
    Add(&script, Open("ActorTypeColliderProperties", rigid));
    Add(&script, {"comps col-open ColliderType MESH_edge_list_slice_generation_z"});
    Add(&script, Click("ColliderType"));
    Add(&script, {"message ActorTypeColliderProperties SelectedColliderType BOX", "wait 3"});
    // The value selector the click opened goes without an answer of its own.
    Add(&script, {"keys Escape", "wait-top ActorTypeColliderProperties"});
    Add(&script, Click("BOX_MoveToGround"));
    Add(&script, {"comps col-box ColliderType Properties_BOX Properties_MESH BOX_size_z BOX_offset_z",
                  "props-log col-box " + rigid, "props-wireframe col-box"});
    Add(&script, {"message ActorTypeColliderProperties SelectedColliderType MESH", "wait 3"});
    Add(&script, Click("GenerateEdgeListToEncloseModel"));
    Add(&script, {"comps col-mesh MESH_EdgeListDetails Properties_MESH", "props-log col-mesh " + rigid});
    Add(&script, Click("Back"));
    Add(&script, {"wait-top MainMenu"});
    // Props: added on the skinned type, given the hat type, then the edited type refused.
    Add(&script, Open("ActorTypePropsEditor", skinned));
    Add(&script, {"comps props-open panel_prop RemoveSelectedProp"});
    Add(&script, Click("AddProp"));
    Add(&script, Click("AddProp"));
    Add(&script, {"comps props-added Props panel_prop RemoveSelectedProp Prop_id SetSelectedPropMountBoneId"});
    Add(&script, Click("SetSelectedPropMountBoneId"));
    Add(&script, {"actor-log props-bones " + skinned, "message ActorTypePropsEditor SelectedPropMountBoneId spine",
                  "message ActorTypePropsEditor SelectedPropActorType " + prop,
                  "message ActorTypePropsEditor SelectedPropActorType " + skinned, "wait 3",
                  "comps props-typed SetSelectedPropActorType SetSelectedPropMountBoneId",
                  "actor-console props-self infinite", "props-log props " + skinned});
    Add(&script, {"keys Escape", "wait-top ActorTypePropsEditor"});
    Add(&script, Click("Back"));
    Add(&script, {"wait-top MainMenu"});
    // Renderer: clamps, blend mode, decal, incompatible renderer, the colour live in the preview.
    Add(&script, Open("ActorTypeRendererProperties", bitmap));
    Add(&script, {"comps ren-open ActorRenderer ActorBitmapOptions ActorModelOptions DecalType BlendMode"});
    Add(&script, {"click-comp Actor_shadow_alpha", "wait 2"});
    for (int i = 0; i < 4; i++) Add(&script, Keys("Backspace"));
    Add(&script, {"type 2", "wait 3"});
    Add(&script, Click("Actor_cast_shadows"));
    Add(&script, {"message ActorTypeRendererProperties SelectedBlendMode ADDITIVE",
                  "message ActorTypeRendererProperties SelectedDecalType test-props-puddle",
                  "message ActorTypeRendererProperties SelectedActorRenderer Model", "wait 3",
                  "comps ren-set Actor_shadow_alpha BlendMode DecalType ActorBitmapOptions ActorModelOptions",
                  "actor-console ren-warn compatible"});
    Add(&script, Click("ShadowBitmap"));
    Add(&script, {"pick-file shadows/blob.png", "wait 3", "comps ren-shadow ShadowBitmap", "log ren-shadow"});
    Add(&script, Click("ActorColor"));
    Add(&script, {"actor-color 1,0.5,0,1", "wait 4", "props-preview ren-color ActorTypeRendererProperties",
                  "message ActorTypeRendererProperties SelectedColor 1,0.5,0,1", "wait 3", "comps ren-color ActorColor",
                  "props-log ren " + bitmap});
    Add(&script, Click("Back"));
    Add(&script, {"wait-top MainMenu"});
    // Renderables: HealthBar twice, the help text of the selected one.
    Add(&script, Open("ActorTypeRenderables", rigid));
    Add(&script, {"comps rnd-open Renderables HelpText"});
    Add(&script, Click("AddRenderable"));
    Add(&script, {"message ActorTypeRenderables SelectedRenderable HealthBar",
                  "message ActorTypeRenderables SelectedRenderable HealthBar", "wait 3"});
    Add(&script, {"keys Escape", "wait-top ActorTypeRenderables"});
    Add(&script, {"click-comp Renderables 1", "wait 3", "comps rnd-added Renderables HelpText",
                  "props-log rnd " + rigid});
    Add(&script, Click("Back"));
    Add(&script, {"wait-top MainMenu"});

    const ChildRun run = RunBench(script, options);
    LogOnFailure on_failure;
    on_failure.log = run.log;

    // Collider.
    EXPECT_EQ(ReadComp(run, "col-open", "ColliderType").text, "NONE");
    EXPECT_EQ(ReadComp(run, "col-open", "MESH_edge_list_slice_generation_z").text, "-20");
    EXPECT_EQ(ReadComp(run, "col-box", "ColliderType").text, "BOX");
    EXPECT_TRUE(ReadComp(run, "col-box", "Properties_BOX").own);
    EXPECT_FALSE(ReadComp(run, "col-box", "Properties_MESH").own);
    const std::string box = Item(run, "col-box", "prop collider");
    EXPECT_EQ(box.rfind("BOX|", 0), 0u) << box;
    EXPECT_NE(Item(run, "col-box", "prop lines"), "0") << "the preview shows the model's wireframe";
    EXPECT_NE(Item(run, "col-box", "prop lines"), "(missing)");
    EXPECT_TRUE(ReadComp(run, "col-mesh", "Properties_MESH").own);
    EXPECT_NE(ReadComp(run, "col-mesh", "MESH_EdgeListDetails").text, "0 edges");
    EXPECT_EQ(Item(run, "col-mesh", "prop collider").rfind("MESH|", 0), 0u);

    // Props.
    EXPECT_FALSE(ReadComp(run, "props-open", "panel_prop").own);
    EXPECT_FALSE(ReadComp(run, "props-open", "RemoveSelectedProp").active);
    EXPECT_EQ(Item(run, "props-added", "lines Props").substr(0, 4), "1|2") << Item(run, "props-added", "lines Props");
    EXPECT_TRUE(ReadComp(run, "props-added", "panel_prop").own);
    EXPECT_TRUE(ReadComp(run, "props-added", "RemoveSelectedProp").active);
    EXPECT_EQ(ReadComp(run, "props-added", "SetSelectedPropMountBoneId").text, "root");
    EXPECT_EQ(Item(run, "props-bones", "actor selector"), "Select Mount Bone Id");
    EXPECT_EQ(Item(run, "props-bones", "actor choices"), "root,hip-root,spine") << "the skinned model's bones";
    EXPECT_EQ(ReadComp(run, "props-typed", "SetSelectedPropActorType").text, "test/props-hat");
    EXPECT_EQ(ReadComp(run, "props-typed", "SetSelectedPropMountBoneId").text, "spine");
    EXPECT_EQ(Item(run, "props-self", "actor console"),
              "Can't add the actor type self as prop. Would result in infinite loop.");
    const std::vector<std::string> props = Items(run, "props", "prop prop");
    ASSERT_EQ(props.size(), 2u);
    EXPECT_EQ(props[0], "new|root||1");
    EXPECT_EQ(props[1].rfind("new_", 0), 0u) << props[1];
    EXPECT_NE(props[1].find("|spine|" + prop + "|1"), std::string::npos) << props[1];

    // Renderer.
    EXPECT_EQ(ReadComp(run, "ren-open", "ActorRenderer").text, "Bitmap");
    EXPECT_TRUE(ReadComp(run, "ren-open", "ActorBitmapOptions").own);
    EXPECT_FALSE(ReadComp(run, "ren-open", "ActorModelOptions").own);
    EXPECT_EQ(ReadComp(run, "ren-open", "DecalType").text, "<none>");
    EXPECT_EQ(ReadComp(run, "ren-open", "BlendMode").text, "NORMAL");
    EXPECT_EQ(ReadComp(run, "ren-set", "Actor_shadow_alpha").text, "1");
    EXPECT_EQ(ReadComp(run, "ren-set", "BlendMode").text, "ADDITIVE");
    EXPECT_EQ(ReadComp(run, "ren-set", "DecalType").text, "test-props-puddle");
    EXPECT_FALSE(ReadComp(run, "ren-set", "ActorBitmapOptions").own);
    EXPECT_TRUE(ReadComp(run, "ren-set", "ActorModelOptions").own);
    EXPECT_EQ(Item(run, "ren-warn", "actor console"),
              "Actor renderer 'Model' is not compatible with actor type '" + bitmap + "'!");
    EXPECT_EQ(ReadComp(run, "ren-shadow", "ShadowBitmap").text, "shadows/blob.png");
    EXPECT_EQ(Item(run, "ren-color", "prop preview"), "1|1,0.5,0,1") << "the preview takes the colour being picked";
    EXPECT_EQ(ReadComp(run, "ren-color", "ActorColor").text,
              "Color|#ff7f00ff||img src='editor/ui/gfx/tab-decals.png'|");
    const std::string renderer = Item(run, "ren", "prop renderer");
    EXPECT_EQ(renderer, "Model|2|1|1|1,0.5,0,1|test-props-puddle");

    // Renderables.
    EXPECT_EQ(ReadComp(run, "rnd-open", "HelpText").text,
              "Stage Object Renderables can draw additional stuff related to the actor.");
    EXPECT_EQ(Items(run, "rnd-added", "line Renderables"), (std::vector<std::string>{"HealthBar", "HealthBar"}));
    EXPECT_EQ(ReadComp(run, "rnd-added", "HelpText").text, "HealthBar: Simple health bar indicator for actors.");
    EXPECT_EQ(Item(run, "rnd", "prop renderables"), "HealthBar,HealthBar");
}

}  // namespace
