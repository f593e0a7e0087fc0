// The editor bench's steps for the undo runs of the stage editor and the UI designer:
//   shot FILE                  the next drawn frame written to FILE as a binary PPM image, for
//                              a person to look at what a run saw
//   designer LABEL [NAME...]   the UI designer's state: edit mode, the selected component, the
//                              undo stack's position and count, the top screen's component
//                              count (and how many of them its UI file does not keep), and
//                              each named component's position, size, window centre and text
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <string>
#include <vector>

#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"
#include "platform/linux/linux_window.h"
#include "tests/support/editor_bench_verbs.h"

namespace {

std::string Shot(const char* rest) {
    const std::string file = rest ? rest : "";
    if (file.empty()) return "no file named";
    BenchAfterNextDraw([file]() {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
        if (!DRI_ReadLinuxFramebuffer(&width, &height, &rgba) || width <= 0 || height <= 0) {
            BenchLog("Editor host: shot '%s' unread", file.c_str());
            return;
        }
        std::ofstream out(file, std::ios::binary);
        out << "P6\n" << width << " " << height << "\n255\n";
        // The rows are stored bottom up.
        for (int y = height - 1; y >= 0; y--) {
            for (int x = 0; x < width; x++) out.write(reinterpret_cast<const char*>(&rgba[(y * width + x) * 4]), 3);
        }
        BenchLog("Editor host: shot '%s' %dx%d", file.c_str(), width, height);
    });
    return "";
}

std::vector<std::string> Words(const char* rest) {
    std::vector<std::string> words;
    std::string word;
    for (const char* at = rest ? rest : ""; ; at++) {
        if (*at == ' ' || *at == 0) {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (*at == 0) break;
        } else {
            word += *at;
        }
    }
    return words;
}

std::string Designer(const char* rest) {
    const std::vector<std::string> words = Words(rest);
    if (words.empty()) return "no label";
    const char* label = words[0].c_str();
    ScreenManager& manager = ScreenManager::Instance();
    Screen* top = manager.GetScreenFromTop(0);
    UISet* set = top ? top->ui_set : nullptr;
    int unsaved = 0;
    for (int i = 0; set && i < set->GetComponentCount(); i++) unsaved += set->GetComponent(i)->save_to_ui_xml ? 0 : 1;
    const UIComp* selected = manager.designer_selected;
    const char* selected_name = selected ? (selected->name.IsEmpty() ? "(unnamed)" : selected->name.c_str()) : "(none)";
    BenchLog("Editor host [%s] designer: edit=%d selected=%s undo=%d/%d comps=%d unsaved=%d", label,
             manager.edit_mode ? 1 : 0, selected_name, manager.undo_stack.GetPosition(), manager.undo_stack.GetCount(),
             set ? set->GetComponentCount() : 0, unsaved);
    for (size_t i = 1; i < words.size(); i++) {
        const UIComp* comp = set ? set->FindComponent(words[i].c_str()) : nullptr;
        if (!comp) {
            BenchLog("Editor host [%s] designer comp %s: (none)", label, words[i].c_str());
            continue;
        }
        float centre_x = 0.0f, centre_y = 0.0f;
        comp->GetCenter(&centre_x, &centre_y);
        BenchLog("Editor host [%s] designer comp %s: position=%.3f,%.3f size=%.1f,%.1f at=%.0f,%.0f text=%s", label,
                 words[i].c_str(), comp->position_x, comp->position_y, comp->width, comp->height, centre_x, centre_y,
                 BenchOneLine(manager.GetCompText(comp, "").c_str()).c_str());
    }
    return "";
}

BenchVerbRegistration shot_step("shot", Shot);
BenchVerbRegistration designer_step("designer", Designer);

}  // namespace
