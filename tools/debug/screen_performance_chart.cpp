#include "tools/debug/screen_performance_chart.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_set.h"

namespace {

const size_t kMaxLine = 2047;
const size_t kMaxColumn = 1022;
const size_t kMaxPiece = 511;
const size_t kMaxValue = 2047;
const float kTransitionSpeed = 4.0f;

// A piece of text by pointer and length; no terminator needed.
struct Piece {
    const char* start = "";
    size_t length = 0;
    bool Equals(const char* text) const { return strlen(text) == length && memcmp(start, text, length) == 0; }
    String ToString() const { return String(std::string(start, length).c_str()); }
};

// The next field of [cursor, end) up to separator; the cursor moves past it. False at the end.
bool NextField(const char** cursor, const char* end, char separator, Piece* field) {
    if (*cursor > end) return false;
    const char* stop = static_cast<const char*>(memchr(*cursor, separator, static_cast<size_t>(end - *cursor)));
    if (!stop) stop = end;
    field->start = *cursor;
    field->length = static_cast<size_t>(stop - *cursor);
    *cursor = stop + 1;
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

void SetSetting(UIComp* comp, const char* property_name, const String& text) {
    comp->SetPropertyValueFromString(property_name, text.c_str());
}

void SetRowDefaults(UIComp* comp) {
    SetSetting(comp, "save_to_ui_xml", "false");
    SetSetting(comp, "localize", "false");
}

void Rename(UIComp* comp, const String& new_name) {
    comp->name = new_name;
    comp->UpdateNameHash();
}

void InheritSmallTextbox(UIComp* comp) {
    ScreenManager& manager = ScreenManager::Instance();
    if (UIComp* template_comp = manager.GetTemplate("EditorSmallTextbox")) {
        manager.ChangeComponentInheritTemplate(comp, template_comp);
    }
}

}  // namespace

// ---- Decoding. ----

String GetLogLineValue(const char* line, const char* key) {
    if (!line || !key) return String();
    const char* cursor = line;
    const char* end = line + strlen(line);
    Piece piece;
    while (NextField(&cursor, end, ';', &piece)) {
        if (piece.length > kMaxPiece) continue;
        const char* equals = static_cast<const char*>(memchr(piece.start, '=', piece.length));
        if (!equals) continue;
        Piece name{piece.start, static_cast<size_t>(equals - piece.start)};
        if (!name.Equals(key)) continue;
        const char* value_start = equals + 1;
        const char* piece_end = piece.start + piece.length;
        const size_t rest = static_cast<size_t>(piece_end - value_start);
        const char* value_end = static_cast<const char*>(memchr(value_start, '=', rest));
        if (!value_end) value_end = piece_end;
        const Piece value{value_start, static_cast<size_t>(value_end - value_start)};
        if (value.length > kMaxValue) return String();
        return value.ToString();
    }
    return String();
}

String DecodeHexText(const char* text, size_t length) {
    std::string bytes;
    for (size_t i = 0; i < length; i += 2) {
        const int high = HexValue(text[i]);
        const int low = i + 1 < length ? HexValue(text[i + 1]) : 0;
        const char byte = static_cast<char>(high * 16 + low);
        if (byte != 0) bytes.push_back(byte);
    }
    return String(bytes.c_str());
}

void DecodePerformanceAnswer(const char* answer, size_t length, Array<PerformanceResult>* results) {
    if (!answer || !results) return;
    if (length > kMaxPerformanceAnswerBytes) length = kMaxPerformanceAnswerBytes;
    // The answer up to its first zero byte, as a zero-terminated text would read.
    const void* zero = memchr(answer, 0, length);
    if (zero) length = static_cast<size_t>(static_cast<const char*>(zero) - answer);
    const char* cursor = answer;
    const char* end = answer + length;
    Piece line;
    while (cursor < end && NextField(&cursor, end, '\n', &line)) {
        if (line.length > kMaxLine) continue;
        const char* column_cursor = line.start;
        const char* line_end = line.start + line.length;
        Piece columns[3];
        for (Piece& column : columns) {
            if (!NextField(&column_cursor, line_end, ';', &column)) column = Piece();
            if (column.length > kMaxColumn) column = Piece();
        }
        const String decoded = DecodeHexText(columns[2].start, columns[2].length);
        const char* text = decoded.c_str();
        const char* first_end = strchr(text, ';');
        const size_t first_length = first_end ? static_cast<size_t>(first_end - text) : strlen(text);
        if (!(first_length == 5 && strncmp(text, "START", 5) == 0)) continue;
        if (!TextEndsWith(text, ";END")) continue;
        PerformanceResult result;
        result.program_version = GetLogLineValue(text, "program_version");
        result.gpu = GetLogLineValue(text, "gpu");
        result.stage = GetLogLineValue(text, "stage");
        const String fps = GetLogLineValue(text, "fps");
        result.fps = fps.IsEmpty() ? -1 : atoi(fps.c_str());
        result.resolution = GetLogLineValue(text, "resolution");
        result.source = columns[1].ToString();
        const size_t date_length = columns[0].length >= 9 ? columns[0].length - 9 : columns[0].length;
        result.date = Piece{columns[0].start, date_length}.ToString();
        if (result.fps <= 0) continue;
        results->Add(result);
    }
}

// ---- The chart. ----

PerformanceChart::~PerformanceChart() {
    for (int i = 0; i < entries.Count(); i++) delete entries[i];
}

void PerformanceChart::AddValue(PerformanceChart* chart, const char* label, int32_t value) {
    PerformanceChartEntry* entry = nullptr;
    for (int i = 0; i < chart->entries.Count() && !entry; i++) {
        if (strcmp(chart->entries[i]->label.c_str(), label) == 0) entry = chart->entries[i];
    }
    if (!entry) {
        entry = new PerformanceChartEntry;
        entry->label = label;
        chart->entries.Add(entry);
    }
    entry->values.Add(value);
}

void PerformanceChart::ComputeStatistics(PerformanceChart* chart) {
    chart->maximum = 0;
    for (int i = 0; i < chart->entries.Count(); i++) {
        PerformanceChartEntry* entry = chart->entries[i];
        if (entry->values.Count() == 0) continue;
        int64_t sum = 0;
        entry->minimum = entry->maximum = entry->values[0];
        for (int j = 0; j < entry->values.Count(); j++) {
            const int32_t value = entry->values[j];
            sum += value;
            if (value < entry->minimum) entry->minimum = value;
            if (value > entry->maximum) entry->maximum = value;
        }
        entry->average = static_cast<int32_t>(sum / entry->values.Count());
        if (entry->maximum > chart->maximum) chart->maximum = entry->maximum;
    }
}

void PerformanceChart::Build(PerformanceChart* chart, const Array<PerformanceResult>& results, const char* source_name,
                             const char* version_filter, const char* stage_filter) {
    chart->title = stage_filter ? stage_filter : "";
    const bool any_version = !version_filter || !*version_filter;
    for (int i = 0; i < results.Count(); i++) {
        const PerformanceResult& result = results[i];
        if (strcmp(result.source.c_str(), source_name ? source_name : "") != 0) continue;
        if (!any_version && strcmp(result.program_version.c_str(), version_filter) != 0) continue;
        if (strcmp(result.stage.c_str(), stage_filter ? stage_filter : "") != 0) continue;
        const String label = String::Format("%s @ %s (%s)", result.gpu.c_str(), result.resolution.c_str(),
                                            result.date.c_str());
        AddValue(chart, label.c_str(), result.fps);
    }
    ComputeStatistics(chart);
    Array<PerformanceChartEntry*>& entries = chart->entries;
    for (int i = 0; i < entries.Count(); i++) {
        for (int j = i + 1; j < entries.Count(); j++) {
            if (entries[j]->average > entries[i]->average) {
                PerformanceChartEntry* swap = entries[i];
                entries[i] = entries[j];
                entries[j] = swap;
            }
        }
    }
}

// ---- The screen. ----

ScreenPerformanceChart::ScreenPerformanceChart() { SetName(kName); }

bool ScreenPerformanceChart::OnLoad() {
    CobaltfernFramework::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    return true;
}

bool ScreenPerformanceChart::OnClick(UIComp* comp) {
    if (comp && (strcmp(comp->name.c_str(), "Back") == 0 || strcmp(comp->name.c_str(), "fader") == 0)) {
        ScreenManager::Instance().PopScreen(this, true);
        return true;
    }
    return false;
}

void ScreenPerformanceChart::OnBackAction() { ScreenManager::Instance().PopScreen(this, true); }

void ScreenPerformanceChart::SetChart(const PerformanceChart& chart) {
    if (!ui_set) return;
    ScreenManager& manager = ScreenManager::Instance();
    ui_set->RemoveAllTemporaryComponents();
    manager.SetCompText(GetComp("ChartTitle"), "%s", chart.title.c_str());
    manager.SetCompText(GetComp("TitleId"), "%s", chart.category_label.c_str());
    manager.SetCompText(GetComp("TitleValue"), "%s", chart.value_label.c_str());
    UIComp* group = GetComp("TitleGroup");
    UIComp* title_id = GetComp("TitleId");
    UIComp* title_value = GetComp("TitleValue");
    UIComp* aligner = GetComp("ValueAligner");
    if (!group || !title_id || !title_value || !aligner) return;
    UICompTextbox* id_box = title_id->type == UICOMP_TEXTBOX ? static_cast<UICompTextbox*>(title_id) : nullptr;
    for (int i = 0; i < chart.entries.Count(); i++) {
        const PerformanceChartEntry* entry = chart.entries[i];
        UIComp* marker = manager.CreateComponent(UICOMP_MARKER, 0, 0, this);
        if (!marker) return;
        Rename(marker, String::Format("value_%d", i));
        SetRowDefaults(marker);
        marker->SetParent(aligner);
        marker->SetAlign(UI_ALIGN_VCENTER);
        marker->SetSize(group->width_before_scaling, group->height_before_scaling);

        UIComp* label = manager.CreateComponent(UICOMP_TEXTBOX, 0, 0, this);
        if (!label) return;
        InheritSmallTextbox(label);
        Rename(label, String::Format("value_%d_id", i));
        SetRowDefaults(label);
        SetSetting(label, "scale", "1");
        SetSetting(label, "position.x", String::Format("%g", title_id->position_x));
        SetSetting(label, "position.y", String::Format("%g", title_id->position_y));
        label->SetAlign(title_id->align);
        if (label->type == UICOMP_TEXTBOX) {
            UICompTextbox* box = static_cast<UICompTextbox*>(label);
            if (id_box) {
                box->SetTextAlign(id_box->text_align);
                box->SetTextboxWidth(id_box->textbox_width);
                box->SetFitInsideTextbox(id_box->fit_inside_textbox);
            }
            box->SetText("%s", entry->label.c_str());
        }
        label->SetParent(marker);

        const float full = title_value->width_before_scaling;
        const float bar_width = chart.maximum > 0 ? full * static_cast<float>(entry->average) /
                                                        static_cast<float>(chart.maximum)
                                                  : 0.0f;
        const float bar_height = 16.0f;
        UIComp* bar = manager.CreateComponent(UICOMP_RECTANGLE, 0, 0, this);
        if (!bar) return;
        Rename(bar, String::Format("value_%d_bar", i));
        SetRowDefaults(bar);
        SetSetting(bar, "position.x", String::Format("%g", title_value->position_x));
        SetSetting(bar, "position.y", String::Format("%g", title_value->position_y));
        bar->SetParent(marker);
        bar->SetAlign(UI_ALIGN_VCENTER);
        bar->SetSize(bar_width, bar_height);

        UIComp* value = manager.CreateComponent(UICOMP_TEXTBOX, 0, 0, this);
        if (!value) return;
        InheritSmallTextbox(value);
        Rename(value, String::Format("value_%d_value", i));
        SetRowDefaults(value);
        SetSetting(value, "scale", "1");
        value->SetAlign(UI_ALIGN_VCENTER);
        SetSetting(value, "position.x", String::Format("%g", bar_width > 0.0f ? 1.0f + 5.0f / bar_width : 1.0f));
        SetSetting(value, "position.y", String::Format("%g", 2.0f / bar_height));
        if (value->type == UICOMP_TEXTBOX) static_cast<UICompTextbox*>(value)->SetText("%d", entry->average);
        value->SetParent(bar);
    }
    ui_set->RefreshComponents();
}
