// The framework's own delegates, added after the game's at start-up: "Editor" (the stage
// editor's rules) and "PerformanceMeasurement". Each call creates a new delegate, which the
// caller hands to CobaltfernFramework::AddDelegate.
#pragma once

class CobaltfernDelegate;

CobaltfernDelegate* CreateEditorDelegate();
CobaltfernDelegate* CreatePerformanceMeasurementDelegate();
