#include "framework/services/app_delegate.h"

namespace {
AppDelegate* g_app_delegate = nullptr;
}

AppDelegate* GetAppDelegate() { return g_app_delegate; }

void SetAppDelegate(AppDelegate* app_delegate) { g_app_delegate = app_delegate; }
