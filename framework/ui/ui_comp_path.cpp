// The path component: its properties, the points text, the path geometry and positions along
// it, the line drawing and the designer's point editing.
#include "framework/ui/ui_comp_path.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/ui/ui_host.h"
#include "framework/ui/ui_value.h"

namespace {

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

// Below this smoothness the path is drawn with straight segments.
const float kStraightBelow = 0.000001f;
// Length of one piece of the drawn smooth curve.
const float kSmoothPiece = 5.0f;
// Entries of 512 characters or more end the points text; numbers of 64 or more read as 0.
const size_t kMaxEntry = 511;
const size_t kMaxNumber = 63;

// Key codes of the designer's point editing.
const int32_t kKeyBackspace = 8;
const int32_t kKeyControl = 17;
const int32_t kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;
const int32_t kKeyDelete = 46;
const int32_t kKeyNumericPlus = 107, kKeyNumericMinus = 109;
const int32_t kKeyMouseLeft = 510;

// One number of a point entry: atof of at most kMaxNumber characters, else 0.
float ReadNumber(const char* from, size_t length) {
    if (length > kMaxNumber) return 0.0f;
    char buffer[kMaxNumber + 1];
    memcpy(buffer, from, length);
    buffer[length] = '\0';
    return (float)atof(buffer);
}

void DrawLinePiece(void*, float x0, float y0, float x1, float y1) {
    dr->graphics->DR_Graphics_DrawLine(&x0, &y0, &x1, &y1);
}

struct BitmapPieceContext {
    dr_bitmap_t* bitmap;
    float thickness;
};

void DrawBitmapPiece(void* context, float x0, float y0, float x1, float y1) {
    const BitmapPieceContext* c = static_cast<const BitmapPieceContext*>(context);
    DrawBitmapBetweenPoints(c->bitmap, x0, y0, x1, y1, c->thickness, true, 0.25f, 0.25f);
}

void DrawSquareOutline(float x0, float y0, float x1, float y1) {
    DrawLinePiece(nullptr, x0, y0, x1, y0);
    DrawLinePiece(nullptr, x1, y0, x1, y1);
    DrawLinePiece(nullptr, x1, y1, x0, y1);
    DrawLinePiece(nullptr, x0, y1, x0, y0);
}

void SetColor(float r, float g, float b, float a) {
    dr->graphics->DR_Graphics_SetColor(&r, &g, &b);
    dr->graphics->DR_Graphics_SetAlpha(&a);
}

}  // namespace

UICompPath::UICompPath() : line_thickness(1.0f), line_smoothness(0.0f), bm_line_tripatch(nullptr), selected_point(-1) {
    type = kType;
    interactive = false;
    points.shrink = true;
}

UICompPath::~UICompPath() = default;

void UICompPath::BuildProperties(UICompPropertyList* list) {
    typedef UICompPropertyRegistry R;
    R::Append(list, "path.line_thickness", new UIValueFloat(UI_MEMBER(UICompPath, line_thickness), UIVALUE_SAVED));
    R::Append(list, "path.line_smoothness", new UIValueFloat(UI_MEMBER(UICompPath, line_smoothness), UIVALUE_SAVED));
    R::Append(list, "path.bm_line_tripatch",
              new UIValueBitmap(UI_MEMBER(UICompPath, bm_line_tripatch), UIVALUE_SAVED));
    R::Append(list, "path.points",
              new UIValueString(UI_MEMBER(UICompPath, points_text),
                                UIVALUE_SAVED | UIVALUE_NEEDS_REFRESH | UIVALUE_DYNAMIC));
}

UIComp* UICompPath::Clone(const char* new_name) {
    UICompPath* copy = new UICompPath;
    InitClone(copy, new_name);
    return copy;
}

// ---- Points text and point list ----

void UICompPath::ParsePoints() {
    points.Clear();
    const char* text = points_text.c_str();
    while (true) {
        const char* end = strchr(text, ';');
        const size_t length = end ? (size_t)(end - text) : strlen(text);
        if (length == 0 || length > kMaxEntry) break;
        const char* comma = (const char*)memchr(text, ',', length);
        const size_t x_length = comma ? (size_t)(comma - text) : length;
        const float x = ReadNumber(text, x_length);
        const float y = comma ? ReadNumber(comma + 1, length - x_length - 1) : 0.0f;
        AddPoint(x, y);
        if (!end) break;
        text = end + 1;
    }
    UpdateLayout();
}

String UICompPath::FormatPoints() const {
    String text;
    for (int i = 0; i < points.Count(); i++) {
        text.AppendFormat(i == 0 ? "%.0f,%.0f" : ";%.0f,%.0f", (double)points[i].x, (double)points[i].y);
    }
    return text;
}

void UICompPath::AddPoint(float x, float y) { points.Add(PathPoint{x, y, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}); }

void UICompPath::InsertPoint(int index, float x, float y) {
    if (index < 0) index = 0;
    if (index > points.Count()) index = points.Count();
    const int before = points.Count();
    AddPoint(x, y);
    if (points.Count() == before) return;
    for (int i = points.Count() - 1; i > index; i--) points[i] = points[i - 1];
    points[index] = PathPoint{x, y, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
}

void UICompPath::RemovePoint(int index) {
    if (index < 0 || index >= points.Count()) return;
    points.RemoveAt(index);
}

void UICompPath::UpdateGeometry() {
    const int n = points.Count();
    if (n == 0) return;
    for (int i = 0; i + 1 < n; i++) {
        float dx = points[i + 1].x - points[i].x, dy = points[i + 1].y - points[i].y;
        const float length = sqrtf(dx * dx + dy * dy);
        if (length != 0.0f) dx /= length, dy /= length;
        points[i].direction_x = dx;
        points[i].direction_y = dy;
    }
    points[n - 1].direction_x = points[n - 1].direction_y = 0.0f;
    points[0].distance = 0.0f;
    for (int i = 1; i < n; i++) {
        const float dx = points[i].x - points[i - 1].x, dy = points[i].y - points[i - 1].y;
        points[i].distance = points[i - 1].distance + sqrtf(dx * dx + dy * dy);
    }
    for (int i = 0; i < n; i++) {
        if (i == 0 || i == n - 1) {
            points[i].bend_x = points[i].bend_y = 0.0f;
            continue;
        }
        points[i].bend_x = (points[i - 1].x + points[i + 1].x) * 0.5f - points[i].x;
        points[i].bend_y = (points[i - 1].y + points[i + 1].y) * 0.5f - points[i].y;
    }
}

float UICompPath::TotalLength() const { return points.Count() > 0 ? points[points.Count() - 1].distance : 0.0f; }

void UICompPath::PositionAtDistance(bool smooth, float d, float* x, float* y) const {
    const int n = points.Count();
    if (n == 0) {
        *x = *y = 0.0f;
        return;
    }
    if (d <= 0.0f) {
        *x = points[0].x + points[0].direction_x * d;
        *y = points[0].y + points[0].direction_y * d;
        return;
    }
    int i = 1;
    while (i < n && points[i].distance < d) i++;
    if (i >= n) {
        *x = points[n - 1].x;
        *y = points[n - 1].y;
        return;
    }
    const PathPoint& from = points[i - 1];
    const float s = d - from.distance;
    *x = from.x + from.direction_x * s;
    *y = from.y + from.direction_y * s;
    if (!smooth) return;
    const float span = points[i].distance - from.distance;
    const float t = span != 0.0f ? s / span : 0.0f;
    float weight, bend_x, bend_y;
    if (t > 0.5f) {
        const float w = (t - 0.5f) * 0.8f;
        weight = w * w;
        bend_x = points[i].bend_x, bend_y = points[i].bend_y;
    } else {
        const float w = (1.0f - 2.0f * t) * 0.4f;
        weight = w * w;
        bend_x = from.bend_x, bend_y = from.bend_y;
    }
    *x += bend_x * weight;
    *y += bend_y * weight;
}

void UICompPath::GetPositionAtDistance(bool smooth, float distance, float* x, float* y) const {
    PositionAtDistance(smooth, distance, x, y);
    *x *= final_scale;
    *y *= final_scale;
}

int UICompPath::FindPointNear(float screen_x, float screen_y, float radius) const {
    float origin_x, origin_y;
    GetScreenPosition(&origin_x, &origin_y);
    int found = -1;
    float best = 0.0f;
    for (int i = 0; i < points.Count(); i++) {
        const float dx = points[i].x * final_scale + origin_x - screen_x;
        const float dy = points[i].y * final_scale + origin_y - screen_y;
        const float distance = sqrtf(dx * dx + dy * dy);
        if (found < 0 || distance < best) {
            found = i;
            best = distance;
        }
    }
    return found >= 0 && best < radius ? found : -1;
}

// ---- Component operations ----

void UICompPath::Refresh() {
    ParsePoints();
    UIComp::Refresh();
}

void UICompPath::OnRefreshed() { UpdateGeometry(); }

void UICompPath::UpdateLayout() {
    width_before_scaling = width;
    height_before_scaling = height;
    UpdateScale();
}

void UICompPath::ChangeResourceState(int32_t mode) {
    if (mode == UI_RESOURCES_RELEASE) {
        // The handle stays, so that the next load takes the reference again by name.
        if (bm_line_tripatch && Graphics()) Graphics()->DR_Graphics_ReleaseBitmap(bm_line_tripatch);
        return;
    }
    if (mode != UI_RESOURCES_ACQUIRE) return;
    // One counted reference per load, matching the release above.
    UIAcquireComponentBitmap(&bm_line_tripatch);
    UpdateLayout();
}

bool UICompPath::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    const UICompPath* source = dynamic_cast<const UICompPath*>(template_comp_in);
    if (source) {
        line_thickness = source->line_thickness;
        line_smoothness = source->line_smoothness;
        points.Assign(source->points);
        points_text = FormatPoints();
    }
    UpdateLayout();
    return true;
}

void UICompPath::ResizeToDesignerPointer(float) { points_text = FormatPoints(); }

// ---- Drawing ----

void UICompPath::DrawSmoothPieces(void (*draw_piece)(void*, float, float, float, float), void* context) const {
    const float total = TotalLength();
    for (float m = 0.0f; m < total - kSmoothPiece; m += kSmoothPiece) {
        float x0, y0, x1, y1;
        PositionAtDistance(true, m, &x0, &y0);
        PositionAtDistance(true, m + kSmoothPiece, &x1, &y1);
        draw_piece(context, x0, y0, x1, y1);
    }
}

void UICompPath::Draw() {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    if (bm_line_tripatch) {
        const float drawing_alpha = GetFinalAlpha() * color[3];
        // Straight and smooth lines both take the full colour.
        SetColor(color[0], color[1], color[2], drawing_alpha);
        g->DR_Graphics_SetBlend(blend_mode);
        g->DR_Graphics_SetFilterMode(pixel_filter);
        BitmapPieceContext context = {bm_line_tripatch, line_thickness};
        if (line_smoothness < kStraightBelow) {
            for (int i = 0; i + 1 < points.Count(); i++)
                DrawBitmapPiece(&context, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
        } else {
            DrawSmoothPieces(DrawBitmapPiece, &context);
        }
    }
    if (UIHost::Instance().edit_mode) DrawEditOverlay();
}

void UICompPath::DrawEditOverlay() const {
    SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    for (int i = 0; i + 1 < points.Count(); i++)
        DrawLinePiece(nullptr, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);

    // A probe at the distance the mouse's x picks, with the path's direction there.
    const float probe = UIHost::Instance().mouse_x / 2.0f - 40.0f;
    float px, py, bx, by, ax, ay;
    PositionAtDistance(false, probe, &px, &py);
    PositionAtDistance(false, probe - 5.0f, &bx, &by);
    PositionAtDistance(false, probe + 5.0f, &ax, &ay);
    SetColor(1.0f, 0.0f, 0.0f, 1.0f);
    float w = 3.0f, h = 3.0f, rx = px - 1.0f, ry = py - 1.0f;
    dr->graphics->DR_Graphics_DrawRect(&rx, &ry, &w, &h);
    float dx = ax - bx, dy = ay - by;
    const float length = sqrtf(dx * dx + dy * dy);
    if (length > 0.0f) dx /= length, dy /= length;
    DrawLinePiece(nullptr, px, py, px + dx * 40.0f, py + dy * 40.0f);

    SetColor(0.0f, 1.0f, 0.0f, 1.0f);
    DrawSmoothPieces(DrawLinePiece, nullptr);
    for (int i = 0; i < points.Count(); i++) {
        const float x = points[i].x, y = points[i].y;
        SetColor(0.0f, 1.0f, 0.0f, i == selected_point ? 1.0f : 0.5f);
        DrawSquareOutline(x - 3.0f, y - 3.0f, x + 4.0f, y + 4.0f);
        if (i == selected_point) DrawSquareOutline(x - 4.0f, y - 4.0f, x + 5.0f, y + 5.0f);
    }
    SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

// ---- Designer editing ----

void UICompPath::ToComponentUnits(float screen_x, float screen_y, float* x, float* y) const {
    float origin_x, origin_y;
    GetScreenPosition(&origin_x, &origin_y);
    const float s = final_scale != 0.0f ? final_scale : 1.0f;
    *x = (screen_x - origin_x) / s;
    *y = (screen_y - origin_y) / s;
}

bool UICompPath::HandleDesignerEvent(const dr_event_t* event) {
    if (!event) return true;
    const int n = points.Count();
    if (event->type == DR_EVENT_KEY_DOWN) {
        const int32_t key = event->key.key;
        if (key == kKeyBackspace) {
            RemovePoint(n - 1);
            if (selected_point >= points.Count()) selected_point = -1;
        } else if (key >= '0' && key <= '9') {
            if (key - '0' < n) selected_point = key - '0';
        } else if (selected_point >= 0 && selected_point < n) {
            PathPoint& p = points[selected_point];
            if (key == kKeyLeft) p.x -= 1.0f;
            if (key == kKeyRight) p.x += 1.0f;
            if (key == kKeyUp) p.y -= 1.0f;
            if (key == kKeyDown) p.y += 1.0f;
            if (key == kKeyDelete) {
                RemovePoint(selected_point);
                selected_point = -1;
            }
            if (key == kKeyNumericPlus && selected_point + 1 < n) selected_point++;
            if (key == kKeyNumericMinus && selected_point > 0) selected_point--;
        }
        OnRefreshed();
        return true;
    }
    if (event->type != DR_EVENT_POINTER_DOWN && event->type != DR_EVENT_POINTER_MOVE) return true;
    if (event->pointer.pointer_index != 0) return true;
    const float screen_x = (float)event->pointer.x, screen_y = (float)event->pointer.y;
    float x, y;
    ToComponentUnits(screen_x, screen_y, &x, &y);
    if (event->type == DR_EVENT_POINTER_DOWN) {
        selected_point = FindPointNear(screen_x, screen_y, 6.0f);
        if (selected_point >= 0) return true;
        // Into the first segment that passes close by, else at the end.
        const float near = 4.0f / (final_scale != 0.0f ? final_scale : 1.0f);
        int insert_at = n;
        for (int i = 0; i + 1 < n; i++) {
            const PathPoint& a = points[i];
            const PathPoint& b = points[i + 1];
            const float sx = b.x - a.x, sy = b.y - a.y;
            const float length_squared = sx * sx + sy * sy;
            const float t = length_squared > 0.0f ? ((x - a.x) * sx + (y - a.y) * sy) / length_squared : 0.0f;
            float distance;
            if (t < 0.0f || t > 1.0f || length_squared == 0.0f) {
                const float da = hypotf(x - a.x, y - a.y), db = hypotf(x - b.x, y - b.y);
                distance = fminf(da, db);
            } else {
                distance = hypotf(x - (a.x + sx * t), y - (a.y + sy * t));
            }
            if (distance < near) {
                insert_at = i + 1;
                break;
            }
        }
        InsertPoint(insert_at, x, y);
        selected_point = insert_at;
        OnRefreshed();
        return true;
    }
    // Pointer move: drag the selected point while the left button or Control is held.
    if (selected_point < 0 || selected_point >= n || !dr || !dr->DR_GetKeyStatei) return true;
    if (dr->DR_GetKeyStatei(kKeyMouseLeft) || dr->DR_GetKeyStatei(kKeyControl)) {
        points[selected_point].x = x;
        points[selected_point].y = y;
        OnRefreshed();
    }
    return true;
}
