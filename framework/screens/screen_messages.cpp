// Screen messages (a key with a text, at once or after a delay on the UI clock) and screen
// pointers (a key with a pointer) from screens, scripts and worker threads to one screen.
#include <stdarg.h>
#include <stdio.h>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_set.h"

namespace {

// The formatted value of the printf forms; longer values are cut at the buffer's size.
const int kFormatBufferSize = 4096;

}  // namespace

void ScreenManager::SendScreenMessage(Screen* screen, const char* key, const char* value, float delay) {
    if (!screen) return;
    if (delay > 0.0f) {
        SendScreenMessageDelayed(screen, key, value, delay);
        return;
    }
    if (screen->disabled) {
        SERVICE_POPUP(1, "ScreenManager::SendScreenMessage Trying to send message to screen '%s' which is disabled. Not allowed!",
                      screen->GetName());
        return;
    }
    if (!key) key = "";
    if (!value) value = "";
    // The engine's lock only locks off the main thread, so worker threads may send messages.
    const bool lock = dr && dr->threading && dr->threading->DR_Threading_LockMainThreadAccess &&
                      dr->threading->DR_Threading_UnlockMainThreadAccess;
    if (lock) dr->threading->DR_Threading_LockMainThreadAccess();
    screen->OnScreenMessage(key, value);
    if (screen->ui_set && screen->preloaded) screen->ui_set->OnScreenMessage(key, value);
    if (lock) dr->threading->DR_Threading_UnlockMainThreadAccess();
}

void ScreenManager::SendScreenMessageByName(const char* screen_name, const char* key, const char* value, float delay) {
    Screen* screen = Screen::GetScreen(screen_name);
    if (screen) SendScreenMessage(screen, key, value, delay);
}

void ScreenManager::SendScreenMessageFormat(Screen* screen, const char* key, const char* format, ...) {
    char buffer[kFormatBufferSize];
    buffer[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        vsnprintf(buffer, sizeof(buffer), format, args);
        va_end(args);
    }
    SendScreenMessage(screen, key, buffer);
}

void ScreenManager::SendScreenMessageByNameFormat(const char* screen_name, const char* key, const char* format, ...) {
    char buffer[kFormatBufferSize];
    buffer[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        vsnprintf(buffer, sizeof(buffer), format, args);
        va_end(args);
    }
    SendScreenMessageByName(screen_name, key, buffer);
}

void ScreenManager::SendScreenMessageDelayed(Screen* screen, const char* key, const char* value, float delay) {
    if (!screen) return;
    // The due time is whole milliseconds on a 32-bit clock; longer delays wait the longest.
    if (!(delay > 0.0f)) delay = 0.0f;
    if (delay > 2000000.0f) delay = 2000000.0f;
    DelayedScreenMessage* message = new DelayedScreenMessage;
    message->due = static_cast<int32_t>(static_cast<uint32_t>(ui_clock) + static_cast<uint32_t>(static_cast<int32_t>(delay * 1000.0f)));
    message->screen = screen;
    message->key = key ? key : "";
    message->value = value ? value : "";
    delayed_messages.Add(message);
}

void ScreenManager::RemoveDelayedMessage(int index) {
    if (index < 0 || index >= delayed_messages.Count()) return;
    delete delayed_messages[index];
    delayed_messages.RemoveAt(index);
}

void ScreenManager::SendScreenPointer(Screen* screen, const char* key, void* value) {
    // Scripts name the screen, so an unknown name arrives here as null: nothing to tell.
    if (!screen) return;
    if (screen->disabled) {
        SERVICE_POPUP(1, "ScreenManager::SendScreenPointer Trying to send screen pointer to screen '%s' which is disabled. Not allowed!",
                      screen->GetName());
        return;
    }
    screen->OnScreenPointer(key ? key : "", value);
}
