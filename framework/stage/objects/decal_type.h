// Decal types: what a decal shows (a bitmap with its material, a text in a font, or a model)
// and how big it is. One process-wide registry, filled from "decals/" at start-up and with
// placeholders for names stage content still uses; types are never removed.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/tags.h"
#include "engine/graphics/models/model_material.h"

class DMNode;
class Model;
struct dr_bitmap_t;
struct dr_font_t;

enum DecalKind : uint8_t {
    DECAL_KIND_BITMAP = 0,
    DECAL_KIND_TEXT = 1,
    DECAL_KIND_MODEL = 2,
};

class DecalType {
public:
    // Texture slots of the material.
    static const int kDiffuseSlot = 1;
    static const int kNormalsSlot = 2;
    static const int kSpecularSlot = 3;
    static const int kGlowSlot = 4;
    // Bitmap of the placeholder type made for an unknown name.
    static constexpr const char* kPlaceholderBitmap = "editor/ui/gfx/tab-decals.png";

    DecalType();

    // Every "decals/*.xml" type, then every "-diffuse" image without one. Start-up calls it once.
    static void LoadAll();
    // The type of that id; mapped through DECAL_TYPE_MAPPINGS; otherwise a popup (suggesting
    // the bare name when one exists) and a placeholder type that later lookups find silently.
    // Null only for a null name.
    static DecalType* GetTypeById(const char* name);
    // Exact, case-sensitive; null when absent.
    static DecalType* Find(const char* id);
    // A new BITMAP type without textures at the end of the registry.
    static DecalType* Create(const char* id);
    static void FinishAllMaterials();
    static int GetCount();
    static DecalType* GetAt(int index);
    // Tags every decal material gets besides DECAL and its own.
    static Tags& GlobalMaterialTags();
    // Deletes every type; the process end and tests only (stages keep pointers to types).
    static void FreeAll();

    // Reads the type from the first node of its file (see the "decals/" file form).
    void ReadFromNode(const DMNode* node);
    // A BITMAP type from one diffuse image, with its "-normals." and "-specular." neighbours.
    void SetDiffuseBitmap(const char* name);
    // Material settings, shader selection and the size from the diffuse bitmap when unset.
    void FinishMaterial();

    dr_bitmap_t* GetDiffuseBitmap() const { return material.textures[kDiffuseSlot].bitmap; }

    String id;
    int32_t index = 0;
    float width = 0.0f;   // stage units; 0 = the diffuse bitmap's width
    float height = 0.0f;
    uint8_t kind = DECAL_KIND_BITMAP;
    ModelSurfaceMaterial material;
    Tags own_material_tags;  // from "material_tags", with DECAL
    Model* model = nullptr;
    dr_font_t* font = nullptr;
    String text;
    uint8_t is_text = 0;
    float bounds[10];  // centre x y z, radius, box min x y z, box max x y z (local)

private:
    void FinishTextures();
    void SetLocalBox(float w, float h, float z_half, float radius);
};
