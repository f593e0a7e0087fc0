// Recording stand-ins for the services the key-value tests install in `dr`: popups are
// kept as their formatted texts, log lines are dropped.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "engine/core/formatted_text.h"

namespace {

std::vector<std::string> g_popups;

int RecordPopup(int, const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormattedText text(format, args);
    va_end(args);
    g_popups.push_back(text.Text());
    return 1;
}

int IgnoreLog(int, const char*, ...) { return 0; }

}  // namespace
