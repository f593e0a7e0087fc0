#include <gtest/gtest.h>

#include "engine/graphics/models/model_material.h"

namespace {

dr_bitmap_t* FakeBitmap(uintptr_t id) { return reinterpret_cast<dr_bitmap_t*>(id); }

TEST(ModelSurfaceMaterialTest, EqualsComparesTagsSidesAndBitmapsAndOnlyTheLeftExclusiveFlags) {
    struct Case {
        const char* what;
        void (*change_left)(ModelSurfaceMaterial*);
        void (*change_right)(ModelSurfaceMaterial*);
        bool equal;
    };
    const Case cases[] = {
        {"colour, blend, name differ", [](ModelSurfaceMaterial* m) { m->color[0] = 0.5f, m->blend_mode = 2, m->name = "a"; },
         [](ModelSurfaceMaterial*) {}, true},
        {"two sided differs", [](ModelSurfaceMaterial* m) { m->two_sided = true; }, [](ModelSurfaceMaterial*) {}, false},
        {"diffuse differs", [](ModelSurfaceMaterial* m) { m->textures[1].bitmap = FakeBitmap(16); },
         [](ModelSurfaceMaterial*) {}, false},
        {"left exclusive", [](ModelSurfaceMaterial* m) { m->textures[3].exclusive = true; }, [](ModelSurfaceMaterial*) {},
         false},
        {"right exclusive only", [](ModelSurfaceMaterial*) {}, [](ModelSurfaceMaterial* m) { m->textures[3].exclusive = true; },
         true},
        {"address modes differ", [](ModelSurfaceMaterial* m) { m->textures[1].address[0] = 0; }, [](ModelSurfaceMaterial*) {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelSurfaceMaterial left, right;
        left.textures[1].bitmap = right.textures[1].bitmap = FakeBitmap(32);
        c.change_left(&left);
        c.change_right(&right);
        EXPECT_EQ(c.equal, ModelSurfaceMaterial::Equals(&left, &right));
    }
    ModelSurfaceMaterial alone;
    EXPECT_FALSE(ModelSurfaceMaterial::Equals(&alone, nullptr));
    alone.textures[0].exclusive = true;
    EXPECT_FALSE(ModelSurfaceMaterial::Equals(&alone, &alone));
}

TEST(ModelSurfaceMaterialTest, TextureSlotNamesOutsideTheSixGiveZero) {
    const struct {
        const char* name;
        int slot;
    } cases[] = {{"diffuse_map", 1}, {"normal_map", 2}, {"specular_map", 3}, {"glow_map", 4}, {"sphere_map", 5},
                 {"custom_map", 6},  {"diffuse", 0},    {"", 0},             {nullptr, 0}};
    for (const auto& c : cases) EXPECT_EQ(c.slot, ModelSurfaceMaterial::GetTextureSlotByName(c.name)) << (c.name ? c.name : "null");
}

}  // namespace
