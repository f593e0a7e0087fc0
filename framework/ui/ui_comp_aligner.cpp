// The aligner component: an invisible container that places its visible children in a grid of
// equal cells or one after another in a row or column, every update and every draw.
#include "framework/ui/ui_comp_aligner.h"

#include <math.h>

#include "framework/ui/ui_host.h"
#include "framework/ui/ui_value.h"

namespace {

// The component's own scale: scale multiplier x scale x UI scale factor.
float OwnScale(const UIComp* comp) { return comp->scale_multiplier * comp->scale * comp->GetUIScaleFactor(); }

}  // namespace

UICompAligner::UICompAligner() {
    type = kType;
    interactive = false;
    align = UI_ALIGN_VCENTER | UI_ALIGN_HCENTER;
}

UICompAligner::~UICompAligner() = default;

void UICompAligner::BuildProperties(UICompPropertyList* list) {
    using A = UICompAligner;
    using R = UICompPropertyRegistry;
    const int32_t s = UIVALUE_SAVED;
    R::Append(list, "aligner.layout", new UIValueEnumeration(UI_MEMBER(A, layout), s, "GRID,STACK"));
    R::Append(list, "aligner.area_width", new UIValueFloat(UI_MEMBER(A, area_width), s));
    R::Append(list, "aligner.area_height", new UIValueFloat(UI_MEMBER(A, area_height), s));
    R::Append(list, "aligner.automatic_area_width", new UIValueBoolean(UI_MEMBER(A, automatic_area_width), s));
    R::Append(list, "aligner.automatic_area_height", new UIValueBoolean(UI_MEMBER(A, automatic_area_height), s));
    R::Append(list, "aligner.fixed_num_rows", new UIValueInteger(UI_MEMBER(A, fixed_num_rows), s));
    R::Append(list, "aligner.fixed_num_columns", new UIValueInteger(UI_MEMBER(A, fixed_num_columns), s));
    R::Append(list, "aligner.center_last_row_in_grid_layout",
              new UIValueBoolean(UI_MEMBER(A, center_last_row_in_grid_layout), s));
    R::Append(list, "aligner.min_padding", new UIValueFloat(UI_MEMBER(A, min_padding), s));
    R::Append(list, "aligner.align_x_axis", new UIValueBoolean(UI_MEMBER(A, align_x_axis), s));
    R::Append(list, "aligner.align_y_axis", new UIValueBoolean(UI_MEMBER(A, align_y_axis), s));
}

UIComp* UICompAligner::Clone(const char* new_name) {
    UICompAligner* copy = new UICompAligner;
    InitClone(copy, new_name);
    copy->area_width = area_width;
    copy->area_height = area_height;
    return copy;
}

void UICompAligner::SetSize(float new_width, float new_height) {
    if (new_width > 0.0f) area_width = new_width;
    if (new_height > 0.0f) area_height = new_height;
    UpdateLayout();
    MarkForRelayout();
    MarkAncestorsForRelayout();
    MarkDescendantsForRelayout();
}

void UICompAligner::ResizeToDesignerPointer(float) {
    if (final_scale == 0.0f) return;
    const UIHost& sm = UIHost::Instance();
    float sx, sy;
    GetScreenPosition(&sx, &sy);
    float w = fabsf(sm.mouse_x - sx) / final_scale;
    float h = fabsf(sm.mouse_y - sy) / final_scale;
    if (align & UI_ALIGN_HCENTER) w *= 2.0f;
    if (align & UI_ALIGN_VCENTER) h *= 2.0f;
    area_width = fmaxf(w, 2.0f);
    area_height = fmaxf(h, 2.0f);
    UpdateLayout();
}

bool UICompAligner::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    const UICompAligner* source = dynamic_cast<const UICompAligner*>(template_comp_in);
    if (source) {
        fixed_num_rows = source->fixed_num_rows;
        fixed_num_columns = source->fixed_num_columns;
        automatic_area_width = source->automatic_area_width;
        automatic_area_height = source->automatic_area_height;
        layout = source->layout;
        min_padding = source->min_padding;
        center_last_row_in_grid_layout = source->center_last_row_in_grid_layout;
        align_x_axis = source->align_x_axis;
        align_y_axis = source->align_y_axis;
    }
    UpdateLayout();
    return true;
}

void UICompAligner::CollectVisibleChildren() {
    work.Clear();
    for (UIComp* child : children) {
        if (child->IsVisible()) work.Add(child);
    }
}

void UICompAligner::UpdateLayout() {
    CollectVisibleChildren();
    const int n = work.Count();
    const float p = min_padding;
    float wmax = 1.0f, hmax = 1.0f;
    for (UIComp* child : work) {
        wmax = fmaxf(wmax, child->width);
        hmax = fmaxf(hmax, child->height);
    }
    UpdateScale();
    const float fs = final_scale != 0.0f ? final_scale : 1.0f;
    if (layout == LAYOUT_GRID) {
        if (automatic_area_width && fixed_num_rows >= 1) {
            if (automatic_area_height) area_height = hmax * fixed_num_rows * (1.0f + p) / fs;
            area_width = wmax * (1.0f + p) * static_cast<float>((n - 1) / fixed_num_rows + 1) / fs;
        }
        if (automatic_area_height && fixed_num_columns >= 1) {
            if (automatic_area_width) area_width = wmax * fixed_num_columns * (1.0f + p) / fs;
            area_height = hmax * (1.0f + p) * static_cast<float>((n - 1) / fixed_num_columns + 1) / fs;
        }
    } else if (layout == LAYOUT_STACK) {
        if (automatic_area_height) {
            if (automatic_area_width) area_width = wmax / fs;
            if (n >= 1) {
                float sum = 0.0f;
                for (UIComp* child : work) sum += child->height_before_scaling * OwnScale(child);
                area_height = sum + p * static_cast<float>(n - 1);
            }
        } else if (automatic_area_width && n >= 1) {
            float sum = 0.0f;
            for (UIComp* child : work) sum += child->width_before_scaling * OwnScale(child);
            area_width = sum + p * static_cast<float>(n - 1);
        }
    }
    if (area_width < 1.0f) area_width = 1.0f;
    if (area_height < 1.0f) area_height = 1.0f;
    width_before_scaling = area_width;
    height_before_scaling = area_height;
    UpdateScale();
    width = area_width * final_scale;
    height = area_height * final_scale;
    if (scale_type == UI_SCALE_STRETCH_TO_COVER_SCREEN) {
        const UIHost& sm = UIHost::Instance();
        width = static_cast<float>(sm.virtual_width);
        height = static_cast<float>(sm.virtual_height);
    }
}

void UICompAligner::Update(float) {
    CollectVisibleChildren();
    if (work.Count() == 0) return;
    if (layout == LAYOUT_GRID) {
        ArrangeGrid();
    } else if (layout == LAYOUT_STACK) {
        if (align_y_axis) {
            ArrangeStack(true);
        } else if (align_x_axis) {
            ArrangeStack(false);
        }
    }
}

void UICompAligner::ArrangeGrid() {
    const int n = work.Count();
    const float p = min_padding;
    float wmax = 1.0f, hmax = 1.0f;
    for (UIComp* child : work) {
        wmax = fmaxf(wmax, child->width);
        hmax = fmaxf(hmax, child->height);
    }
    const float cw = (1.0f + p) * wmax, ch = (1.0f + p) * hmax;
    // A width from a UI file (or a padding of -1) can give a quotient beyond any int.
    int k = ch <= height ? UITruncateToInt(floorf(width / cw)) : n;
    if (width < cw) k = 1;
    int cols;
    if (fixed_num_columns >= 1) {
        cols = fixed_num_columns;
    } else {
        cols = k < 1 ? 1 : (k > n ? n : k);
    }
    int rows;
    if (fixed_num_rows >= 1) {
        rows = fixed_num_rows;
        cols = static_cast<int>(floorf(static_cast<float>(n) / rows + 0.999f));
        if (cols < 1) cols = 1;
    } else {
        rows = static_cast<int>(floorf(static_cast<float>(n) / cols + 0.999f));
        if (rows < 1) rows = 1;
        if (rows > n) rows = n;
    }
    const int u = n - (n / cols) * cols;
    const bool centred = align == (UI_ALIGN_VCENTER | UI_ALIGN_HCENTER);
    for (int i = 0; i < n; i++) {
        UIComp* child = work[i];
        const int row = i / cols;
        const int column = i - row * cols;
        if (align_x_axis) {
            float x = (column + 0.5f) / cols - 0.5f;
            if (center_last_row_in_grid_layout && i >= n - u) x += static_cast<float>(cols - u) / (2.0f * cols);
            if (!centred) {
                x += 0.5f;
                if (align & UI_ALIGN_HCENTER) x -= 0.5f;
                if (align & UI_ALIGN_RIGHT) x -= 1.0f;
            }
            child->position_x = x;
        }
        if (align_y_axis) {
            float y = (row + 0.5f) / rows - 0.5f;
            if (!centred) {
                y += 0.5f;
                if (align & UI_ALIGN_VCENTER) y -= 0.5f;
                if (align & UI_ALIGN_BOTTOM) y -= 1.0f;
            }
            child->position_y = y;
        }
    }
}

void UICompAligner::ArrangeStack(bool vertical) {
    const int n = work.Count();
    const int32_t end_flag = vertical ? UI_ALIGN_BOTTOM : UI_ALIGN_RIGHT;
    const int32_t centre_flag = vertical ? UI_ALIGN_VCENTER : UI_ALIGN_HCENTER;
    const int32_t cross_end = vertical ? UI_ALIGN_RIGHT : UI_ALIGN_BOTTOM;
    const int32_t cross_centre = vertical ? UI_ALIGN_HCENTER : UI_ALIGN_VCENTER;
    const float size = vertical ? height : width;                             // H or W
    const float size_unscaled = vertical ? height_before_scaling : width_before_scaling;  // Hb or Wb
    const float area = vertical ? area_height : area_width;
    if (size_unscaled == 0.0f || size == 0.0f) return;
    float total = 0.0f;
    for (UIComp* child : work) {
        total += (vertical ? child->height_before_scaling : child->width_before_scaling) * child->scale;
    }
    const float free_space = area - total;
    const float gap = n >= 2 ? free_space / static_cast<float>(n - 1) : 0.0f;
    const UIComp* first = work[0];
    float along = ((vertical ? first->height : first->width) / size) *
                  (((align & end_flag) ? 1.0f : 0.0f) + ((align & centre_flag) ? 0.5f : 0.0f));
    if (n == 1 && vertical) along += free_space / (2.0f * size_unscaled);
    float previous_share = 0.0f;
    for (int i = 0; i < n; i++) {
        UIComp* child = work[i];
        const float share = (vertical ? child->height_before_scaling : child->width_before_scaling) * child->scale /
                            size_unscaled;
        if (i == 0 && (align & end_flag)) along -= share;
        if (i > 0 && (align & centre_flag)) along += (share - previous_share) * 0.5f;
        float v = along;
        if (align & centre_flag) v -= 0.5f;
        if (align & end_flag) v -= 1.0f;
        if (!(align & centre_flag)) v += share * 0.5f;
        if (!(child->align & centre_flag)) v += (child->align & end_flag) ? share * 0.5f : -share * 0.5f;
        float cross = (align & cross_centre) ? 0.0f : 0.5f;
        if (align & cross_end) cross -= 1.0f;
        if (vertical) {
            child->position_y = v;
            child->position_x = cross;
        } else {
            child->position_x = v;
            child->position_y = cross;
        }
        along += share + gap / size_unscaled;
        previous_share = share;
    }
}
