// The registered screen view and the default that stands in until the screens register theirs.
#include "framework/ui/ui_screen_view.h"

namespace {

UIScreenView* registered_view = nullptr;

}  // namespace

void SetUIScreenView(UIScreenView* view) { registered_view = view; }

UIScreenView& GetUIScreenView() {
    static UIScreenView default_view;
    return registered_view ? *registered_view : default_view;
}
