// The framework's delegates: the registration list, the active delegate and their teardown.
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/services/cobaltfern_delegate.h"

void FrameworkServices::AddDelegate(CobaltfernDelegate* delegate) {
    if (!delegate) return;
    delegates.Add(delegate);
    if (!active_delegate) {
        active_delegate = delegate;
        delegate->OnActivated();
    }
}

void FrameworkServices::SetActiveDelegate(const char* name) {
    if (name) {
        for (int i = 0; i < delegates.Count(); i++) {
            const char* delegate_name = delegates[i]->GetName();
            if (delegate_name && strcmp(delegate_name, name) == 0) {
                active_delegate = delegates[i];
                active_delegate->OnActivated();
                return;
            }
        }
    }
    if (dr && dr->DR_Popup) dr->DR_Popup(1, "Unknown delegate '%s'.", name ? name : "(null)");
}

void FrameworkServices::DeleteDelegates() {
    active_delegate = nullptr;
    for (int i = 0; i < delegates.Count(); i++) delete delegates[i];
    delegates.Clear();
}

bool FrameworkServices::IsQuitRequested() {
    return DRI_Program && __atomic_load_n(&DRI_Program->parameters.quit, __ATOMIC_ACQUIRE) != 0;
}
