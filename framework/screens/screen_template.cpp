// A screen made from a UI file alone: it loads the file when preloaded, draws its components and
// treats every click as handled; the screen manager destroys it when all screens are unloaded.
#include "framework/screens/screen_template.h"

ScreenTemplate::ScreenTemplate() : enter_value(0) { created_from_ui_file = true; }

ScreenTemplate::~ScreenTemplate() = default;

bool ScreenTemplate::OnLoad() {
    if (!ui_file.IsEmpty()) LoadUIFromFile(ui_file.c_str());
    return true;
}
