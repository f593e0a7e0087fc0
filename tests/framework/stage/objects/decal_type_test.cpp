// The decal type registry: types from "decals/" files and diffuse-only images, sizes from the
// diffuse bitmap, warnings for broken files, and lookups of unknown names through the mapping
// table, a one-time suggestion popup and a placeholder type.
#include "framework/stage/objects/decal_type.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/root_services.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "tests/project_resources.h"
#include "tests/framework/ui/ui_test_services.h"

namespace {

// Bitmaps by name: "big" names are 64 x 32, others 16 x 16; names with "missing" do not load.
std::map<std::string, std::unique_ptr<dr_bitmap_t>>& Bitmaps() {
    static std::map<std::string, std::unique_ptr<dr_bitmap_t>> bitmaps;
    return bitmaps;
}

dr_bitmap_t* FakeBitmap(const char* name) {
    if (!name || strstr(name, "missing")) return nullptr;
    std::unique_ptr<dr_bitmap_t>& slot = Bitmaps()[name];
    if (!slot) {
        slot.reset(new dr_bitmap_t());
        slot->name = strdup(name);
        const bool big = strstr(name, "big") != nullptr;
        slot->width = big ? 64 : 16;
        slot->height = big ? 32 : 16;
    }
    return slot.get();
}

dr_bitmap_t* LoadBitmap(const char* name, int) { return FakeBitmap(name); }
dr_bitmap_t* GetBitmap(const char* name) { return FakeBitmap(name); }
void SetCacheMode(dr_bitmap_t*, int) {}
void AddReference(dr_bitmap_t*, const int*) {}

// Files of the in-memory table directly in the folder whose names end in one of the
// ';'-separated "*suffix" wildcards.
dr_string_list_t* FindFiles(const char* path, const char* wildcards, bool) {
    dr_string_list_t* list = new dr_string_list_t();
    std::vector<std::string> found;
    std::stringstream patterns(wildcards);
    std::string pattern;
    std::vector<std::string> suffixes;
    while (std::getline(patterns, pattern, ';')) suffixes.push_back(pattern.substr(1));
    for (const auto& file : ui_test::UIServices::Files()) {
        const std::string& name = file.first;
        if (name.rfind(path, 0) != 0 || name.find('/', strlen(path)) != std::string::npos) continue;
        for (const std::string& suffix : suffixes) {
            if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                found.push_back(name);
                break;
            }
        }
    }
    list->count = static_cast<int>(found.size());
    list->items = new char*[found.size() + 1];
    for (size_t i = 0; i < found.size(); i++) list->items[i] = strdup(found[i].c_str());
    return list;
}

std::string Xml(const std::string& info_node) {
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root><array id=\"INFO\">" + info_node + "</array></root>";
}

class DecalTypeTest : public ::testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        services_.graphics->DR_Graphics_LoadBitmap = LoadBitmap;
        services_.graphics->DR_Graphics_GetBitmap = GetBitmap;
        services_.graphics->DR_Graphics_SetBitmapCacheMode = SetCacheMode;
        services_.graphics->DR_Graphics_IncreaseBitmapReferenceCount = AddReference;
        services_.engine->Patch(&dr_api_t::fs)->DR_FileSystem_FindFiles = FindFiles;
        Files()["cobaltfern.xml"] =
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root><array id=\"DECAL_TYPE_MAPPINGS\">"
            "<node id=\"old-blood\" to=\"blood\"/><node id=\"loop-a\" to=\"loop-b\"/>"
            "<node id=\"loop-b\" to=\"loop-a\"/></array></root>";
    }
    void TearDown() override {
        DecalType::FreeAll();
        for (auto& entry : Bitmaps()) free(entry.second->name);
        Bitmaps().clear();
        services_.Stop();
    }
    static std::map<std::string, std::string>& Files() { return ui_test::UIServices::Files(); }
    static int Popups(const std::string& text) {
        int count = 0;
        for (const test_support::RecordedMessage& message : test_support::RecordedMessageList())
            if (message.kind == test_support::MessageKind::kPopup && message.text == text) count++;
        return count;
    }

    ui_test::UIServices services_;
};

TEST_F(DecalTypeTest, TypesComeFromXmlFilesAndFromDiffuseImagesWithoutOne) {
    Files()["decals/blood.xml"] = Xml("<node type=\"BITMAP\" diffuse=\"decals/blood-big.png\" material_tags=\"WET\"/>");
    Files()["decals/sign.xml"] = Xml("<node type=\"TEXT\" font=\"fonts/default.mft\" text=\"Beware\"/>");
    Files()["decals/crack-diffuse.png"] = "png";
    Files()["decals/crack-normals.png"] = "png";
    Files()["decals/moss-diffuse.jpg"] = "jpg";
    Files()["decals/moss-specular.jpg"] = "jpg";
    // An image already used by an XML type makes no type of its own.
    Files()["decals/rune.xml"] =
        Xml("<node type=\"BITMAP\" diffuse=\"decals/glyph-diffuse.png\" width=\"10\" height=\"5\"/>");
    Files()["decals/glyph-diffuse.png"] = "png";
    DecalType::LoadAll();

    struct Case {
        const char* id;
        uint8_t kind;
        float width, height;
        bool normals, specular;
    } cases[] = {
        {"blood", DECAL_KIND_BITMAP, 64, 32, false, false}, {"sign", DECAL_KIND_TEXT, 0, 0, false, false},
        {"crack", DECAL_KIND_BITMAP, 16, 16, true, false},  {"moss", DECAL_KIND_BITMAP, 16, 16, false, true},
        {"rune", DECAL_KIND_BITMAP, 10, 5, false, false},
    };
    EXPECT_EQ(5, DecalType::GetCount());
    EXPECT_EQ(nullptr, DecalType::Find("glyph"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        DecalType* type = DecalType::Find(c.id);
        ASSERT_NE(nullptr, type);
        EXPECT_EQ(c.kind, type->kind);
        EXPECT_EQ(c.width, type->width);
        EXPECT_EQ(c.height, type->height);
        EXPECT_EQ(c.normals, type->material.textures[DecalType::kNormalsSlot].bitmap != nullptr);
        EXPECT_EQ(c.specular, type->material.textures[DecalType::kSpecularSlot].bitmap != nullptr);
        // Types read from a file carry DECAL among their material tags.
        EXPECT_EQ(c.id != std::string("crack") && c.id != std::string("moss"),
                  type->material.tags.ContainsTag("DECAL"));
        EXPECT_EQ(1, type->material.blend_mode);
    }
    EXPECT_TRUE(DecalType::Find("blood")->material.tags.ContainsTag("WET"));
    // The bitmap type's local box is its picture; the text type's the text's size.
    EXPECT_EQ(32.0f, DecalType::Find("blood")->bounds[7]);
    EXPECT_EQ(64.0f, DecalType::Find("blood")->bounds[3]);
    EXPECT_EQ(1, DecalType::Find("sign")->is_text == 0 ? 1 : 0);
}

// A MODEL type's local box and sphere are its model's; a model that does not load leaves the
// initial 8 x 8 box.
TEST_F(DecalTypeTest, ModelTypesTakeTheirModelsBounds) {
    Files()["models/cube.model"] = ProjectResource("models/cube.model");
    Files()["decals/block.xml"] = Xml("<node type=\"MODEL\" model=\"models/cube.model\"/>");
    Files()["decals/ghost.xml"] = Xml("<node type=\"MODEL\" model=\"models/none.model\"/>");
    DecalType::LoadAll();
    struct Case {
        const char* id;
        float box_min, box_max, radius;
    } cases[] = {{"block", -0.5f, 0.5f, 0.8660254f}, {"ghost", -4.0f, 4.0f, 4.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        DecalType* type = DecalType::Find(c.id);
        ASSERT_NE(nullptr, type);
        EXPECT_EQ(DECAL_KIND_MODEL, type->kind);
        EXPECT_NEAR(c.box_min, type->bounds[4], 1e-5f);
        EXPECT_NEAR(c.box_min, type->bounds[5], 1e-5f);
        EXPECT_NEAR(c.box_max, type->bounds[7], 1e-5f);
        EXPECT_NEAR(c.box_max, type->bounds[8], 1e-5f);
        EXPECT_NEAR(c.radius, type->bounds[3], 1e-4f);
    }
    DecalType::FreeAll();
    ModelManager::FreeAll();
}

TEST_F(DecalTypeTest, BrokenFilesWarnAndLeaveAnEmptyBitmapType) {
    Files()["decals/notype.xml"] = Xml("<node diffuse=\"decals/x.png\"/>");
    Files()["decals/odd.xml"] = Xml("<node type=\"PAINT\"/>");
    Files()["decals/noinfo.xml"] =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root><array id=\"OTHER\"/></root>";
    DecalType::LoadAll();
    EXPECT_EQ(1, Popups("Decal 'notype' missing 'type' parameter in xml. Not loading decal type."));
    EXPECT_EQ(1, Popups("Decal 'odd' has unknown 'type' parameter 'PAINT' xml. Not loading decal type."));
    ASSERT_NE(nullptr, DecalType::Find("notype"));
    EXPECT_EQ(nullptr, DecalType::Find("notype")->GetDiffuseBitmap());
    EXPECT_EQ(nullptr, DecalType::Find("noinfo"));
}

TEST_F(DecalTypeTest, UnknownNamesAreMappedOrGetAOneTimePopupAndAPlaceholder) {
    Files()["decals/blood-diffuse.png"] = "png";
    DecalType::LoadAll();
    DecalType* blood = DecalType::Find("blood");
    ASSERT_NE(nullptr, blood);
    struct Case {
        const char* name;
        const char* popup;  // null: none
        bool is_blood;
    } cases[] = {
        {"blood", nullptr, true},
        {"old-blood", nullptr, true},
        {"decals/blood.png", "Unknown decal type 'decals/blood.png'. Did you mean 'blood'?", false},
        {"decals/blood.png", nullptr, false},
        {"tar", "Unknown decal type 'tar'.", false},
        {"loop-a", "Unknown decal type 'loop-a'.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::ClearMessages();
        DecalType* type = DecalType::GetTypeById(c.name);
        ASSERT_NE(nullptr, type);
        EXPECT_EQ(c.is_blood, type == blood);
        if (c.popup) {
            EXPECT_EQ(1, Popups(c.popup));
            EXPECT_STREQ(c.name, type->id.c_str());
            EXPECT_EQ(DECAL_KIND_BITMAP, type->kind);
            ASSERT_NE(nullptr, type->GetDiffuseBitmap());
            EXPECT_STREQ(DecalType::kPlaceholderBitmap, type->GetDiffuseBitmap()->name);
        } else {
            EXPECT_EQ(0, Popups(std::string("Unknown decal type '") + c.name + "'."));
        }
    }
    EXPECT_EQ(nullptr, DecalType::GetTypeById(nullptr));
}

TEST_F(DecalTypeTest, TheShippedDecalFolderLoadsWithoutWarnings) {
    const std::string folder = std::string(GLOOMKIN_SOURCE_DIR) + "/res/decals/";
    for (const char* name : {"scorch.xml", "signpost-text.xml", "crack-diffuse.png", "scorch.png"}) {
        std::ifstream file(folder + name, std::ios::binary);
        ASSERT_TRUE(file.good()) << name;
        std::stringstream bytes;
        bytes << file.rdbuf();
        Files()[std::string("decals/") + name] = bytes.str();
    }
    DecalType::LoadAll();
    ASSERT_NE(nullptr, DecalType::Find("scorch"));
    EXPECT_EQ(48.0f, DecalType::Find("scorch")->width);
    ASSERT_NE(nullptr, DecalType::Find("crack"));
    ASSERT_NE(nullptr, DecalType::Find("signpost-text"));
    EXPECT_EQ(DECAL_KIND_TEXT, DecalType::Find("signpost-text")->kind);
    // scorch.png is the XML type's picture and no "-diffuse" image: no type of its own.
    EXPECT_EQ(3, DecalType::GetCount());
    // The text decal's font is made by the build, not part of the decal folder: only messages
    // about it may appear.
    for (const test_support::RecordedMessage& message : test_support::RecordedMessageList()) {
        if (message.text.find("font") != std::string::npos) continue;
        EXPECT_NE(test_support::MessageKind::kPopup, message.kind) << message.text;
    }
    EXPECT_TRUE(std::ifstream(std::string(GLOOMKIN_SOURCE_DIR) + "/res/editor/ui/gfx/tab-decals.png").good());
}

}  // namespace
