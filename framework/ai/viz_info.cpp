#include "framework/ai/viz_info.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_store.h"
#include "framework/services/key_value_templates.h"
#include "framework/services/particle_effect_service.h"
#include "framework/stage/objects/decal_type.h"

namespace {

Array<VizInfo*>& Records() {
    static Array<VizInfo*> records;
    return records;
}

// Until a "DEFAULT" node is read: opacity 0.5, area opacity 0.5, white.
void ResetDefault(VizInfo* record) {
    *record = VizInfo();
    record->opacity = 0.5f;
}

VizInfo& DefaultRecord() {
    static VizInfo record = [] {
        VizInfo fresh;
        fresh.opacity = 0.5f;
        return fresh;
    }();
    return record;
}

void ReadNumbers(const char* text, Array<float>* out) {
    out->Clear();
    while (text && *text) {
        char* end = nullptr;
        const float value = strtof(text, &end);
        out->Add(std::isfinite(value) ? value : 0.0f);
        const char* comma = strchr(text, ',');
        if (!comma) break;
        text = comma + 1;
    }
}

}  // namespace

void VizInfo::ReadFromNode(const DMNode* node) {
    name = String(node->GetId() ? node->GetId() : "");
    const char* value = nullptr;
    if ((value = node->GetValue("speed_multipliers"))) ReadNumbers(value, &speed_multipliers);
    if ((value = node->GetValue("shake_strengths"))) ReadNumbers(value, &shake_strengths);
    while (shake_strengths.Count() < speed_multipliers.Count()) shake_strengths.Add(0.0f);
    if ((value = node->GetValue("area_fx"))) area_effect = ParticleEffects().GetEffect(value);
    if ((value = node->GetValue("border_fx"))) border_effect = ParticleEffects().GetEffect(value);
    if ((value = node->GetValue("impact_fx"))) impact_effect = ParticleEffects().GetEffect(value);
    if ((value = node->GetValue("impact_decal"))) impact_decal = DecalType::GetTypeById(value);
    if ((value = node->GetValue("ring_bm")) && dr && dr->graphics && dr->graphics->DR_Graphics_GetBitmap) {
        ring_bitmap = dr->graphics->DR_Graphics_GetBitmap(value);
    }
    if ((value = node->GetValue("stroke_thickness"))) stroke_thickness = strtof(value, nullptr);
    if ((value = node->GetValue("opacity"))) opacity = strtof(value, nullptr);
    if ((value = node->GetValue("area_opacity"))) area_opacity = strtof(value, nullptr);
    if ((value = node->GetValue("color"))) {
        color_t parsed = {1, 1, 1, 1};
        ParseColorFloats(&parsed, value);
        color[0] = parsed.r, color[1] = parsed.g, color[2] = parsed.b, color[3] = parsed.a;
        has_color = 1;
    }
    if ((value = node->GetValue("dashed"))) {
        dashed = strcmp(value, "1") == 0 || strcmp(value, "true") == 0 || strcmp(value, "TRUE") == 0;
    }
}

void VizInfo::LoadVizInfos() {
    const DMArray* array = DataManager::GetProgramInstance().GetArray("viz-infos.xml", "a");
    KeyValueStore names;
    for (int i = 0; array && i < array->GetNodeCount(); i++) {
        const DMNode* node = array->GetNodeAt(i);
        if (!node || !node->GetId()) continue;
        if (strcmp(node->GetId(), "DEFAULT") == 0) {
            VizInfo& record = DefaultRecord();
            record = VizInfo();
            record.ReadFromNode(node);
        } else {
            VizInfo* record = new VizInfo();
            record->ReadFromNode(node);
            Records().Add(record);
        }
        names.CreateKeyValue(node->GetId(), KEY_VALUE_TYPE_STRING, node->GetId());
    }
    // The key-value editor offers the entries' names for "attack_viz_info" keys.
    AddKeyValueTemplate("attack_viz_info", &names);
}

VizInfo* VizInfo::GetVizInfo(const char* viz_name) {
    if (viz_name) {
        for (VizInfo* record : Records()) {
            if (strcmp(record->name.c_str(), viz_name) == 0) return record;
        }
    }
    return &DefaultRecord();
}

VizInfo* VizInfo::GetDefault() { return &DefaultRecord(); }

int VizInfo::GetCount() { return Records().Count(); }

void VizInfo::Clear() {
    for (VizInfo* record : Records()) delete record;
    Records().Clear();
    ResetDefault(&DefaultRecord());
}

AttackVizInfo VizInfo::ToAttackVizInfo(const VizInfo* viz) {
    AttackVizInfo out;
    if (!viz) return out;
    out.has_color = viz->has_color != 0;
    for (int i = 0; i < 4; i++) out.color[i] = viz->color[i];
    out.stroke_thickness = viz->stroke_thickness;
    out.speed_multipliers = viz->speed_multipliers;
    out.shake_strengths = viz->shake_strengths;
    out.ring_bm = viz->ring_bitmap;
    out.opacity = viz->opacity;
    out.area_opacity = viz->area_opacity;
    out.dashed = viz->dashed;
    return out;
}
