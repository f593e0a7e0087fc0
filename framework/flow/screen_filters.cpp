#include "framework/flow/screen_filters.h"

#include <cstring>

namespace {

Array<CobaltfernFilter*>& Registry() {
    static Array<CobaltfernFilter*> filters;
    return filters;
}

}  // namespace

CobaltfernFilter::CobaltfernFilter(const char* filter_name, bool enabled_by_default)
    : name(filter_name), enabled(enabled_by_default), enabled_by_default_(enabled_by_default) {}

CobaltfernFilter::~CobaltfernFilter() = default;

void CobaltfernFilter::Reset() {
    enabled = enabled_by_default_;
    parameters.Clear();
    SetDefaultParameters();
}

void CobaltfernFilter::Render(dr_bitmap_t* target, dr_bitmap_t* input, dr_bitmap_t* source) {
    (void)target, (void)input, (void)source;
    // stand-in(render): the filters' shaders and drawing are not built; a filter draws nothing.
}

void CobaltfernFilter::Register(CobaltfernFilter* filter) {
    if (filter) Registry().Add(filter);
}

CobaltfernFilter* CobaltfernFilter::Find(const char* filter_name) {
    if (!filter_name) return nullptr;
    Array<CobaltfernFilter*>& filters = Registry();
    for (int i = 0; i < filters.Count(); i++) {
        if (strcmp(filters[i]->GetName(), filter_name) == 0) return filters[i];
    }
    return nullptr;
}

const Array<CobaltfernFilter*>& CobaltfernFilter::GetAll() { return Registry(); }

void CobaltfernFilter::DeleteAll() {
    Array<CobaltfernFilter*>& filters = Registry();
    for (int i = 0; i < filters.Count(); i++) delete filters[i];
    filters.Clear();
}

void CobaltfernFilter::RegisterBuiltInFilters() {
    Register(new CobaltfernFilterPixelated());
    Register(new CobaltfernFilterBloom());
    Register(new CobaltfernFilterBlur());
    Register(new CobaltfernFilterFXAA());
    Register(new CobaltfernFilterRadialBlur());
    Register(new CobaltfernFilterChromaticAberration());
    Register(new CobaltfernFilterColorGrading());
    Register(new CobaltfernFilterNoise());
    Register(new CobaltfernFilterVignette());
    Register(new CobaltfernFilterPlayerDamage());
}

void CobaltfernFilterNoise::SetDefaultParameters() {
    parameters.SetKeyValueInteger("mode", 4);
    parameters.SetKeyValueColor("parameters", 0.1f, 1.0f, 1.0f, 1.0f);
    parameters.SetKeyValueFloat2("scale", 1.0f, 1.0f);
}

void CobaltfernFilterVignette::SetDefaultParameters() {
    parameters.SetKeyValueInteger("mode", 4);
    parameters.SetKeyValueColor("color", 1.0f, 1.0f, 1.0f, 0.25f);
}
