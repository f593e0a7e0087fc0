// Runs once in the main script machine when the program starts.
print("Scripts ready (" + DR_GetProgramVersionString() + ").");

// The menu screens are made from their UI files: "Background" behind everything, "MainMenu".
UI_CreateScreensFromFolder("res://ui/menus");
