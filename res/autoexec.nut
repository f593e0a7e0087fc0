// Runs once in the main script machine when the program starts.
print("Scripts ready (" + DR_GetProgramVersionString() + ").");
