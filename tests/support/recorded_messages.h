// Recording stand-ins for the services table's DR_Log, DR_Popup and DR_DebugPrint: every
// call is kept, formatted, in one guarded list that tests read back in the form they check.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"

namespace test_support {

// kNote: a line the test itself writes among the engine's, to check their order.
enum class MessageKind { kLog, kPopup, kDebugPrint, kNote };

struct RecordedMessage {
    MessageKind kind;
    int level;  // 0 for debug prints
    std::string text;
};

inline std::mutex& RecordedMessagesMutex() {
    static std::mutex mutex;
    return mutex;
}

// The list itself; hold RecordedMessagesMutex() while touching it from threaded tests.
inline std::vector<RecordedMessage>& RecordedMessageList() {
    static std::vector<RecordedMessage> messages;
    return messages;
}

inline std::string FormatMessage(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    vsnprintf(&text[0], text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    return text;
}

inline void RecordMessage(MessageKind kind, int level, const char* format, va_list args) {
    std::string text = FormatMessage(format, args);
    std::lock_guard<std::mutex> lock(RecordedMessagesMutex());
    RecordedMessageList().push_back({kind, level, std::move(text)});
}

inline int RecordLog(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    RecordMessage(MessageKind::kLog, level, format, args);
    va_end(args);
    return 1;
}

// Answers as a popup the user let pass (4, continue).
inline int RecordPopup(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    RecordMessage(MessageKind::kPopup, level, format, args);
    va_end(args);
    return 4;
}

inline int RecordDebugPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    RecordMessage(MessageKind::kDebugPrint, 0, format, args);
    va_end(args);
    return 1;
}

inline void RecordNote(const std::string& text) {
    std::lock_guard<std::mutex> lock(RecordedMessagesMutex());
    RecordedMessageList().push_back({MessageKind::kNote, 0, text});
}

inline int IgnoreLog(int, const char*, ...) { return 0; }

// Puts the three recorders in the table.
inline void InstallRecorders(dr_api_t* table) {
    table->DR_Log = RecordLog;
    table->DR_Popup = RecordPopup;
    table->DR_DebugPrint = RecordDebugPrint;
}

inline void ClearMessages() {
    std::lock_guard<std::mutex> lock(RecordedMessagesMutex());
    RecordedMessageList().clear();
}

// Forgets the messages of one kind only.
inline void ClearMessages(MessageKind kind) {
    std::lock_guard<std::mutex> lock(RecordedMessagesMutex());
    std::vector<RecordedMessage>& messages = RecordedMessageList();
    std::vector<RecordedMessage> kept;
    for (RecordedMessage& message : messages) {
        if (message.kind != kind) kept.push_back(std::move(message));
    }
    messages.swap(kept);
}

// A copy of what was recorded, in order.
inline std::vector<RecordedMessage> Messages() {
    std::lock_guard<std::mutex> lock(RecordedMessagesMutex());
    return RecordedMessageList();
}

// "log N: text", "popup N: text", "debug: text", or a note's bare text.
inline std::string NumberedLine(const RecordedMessage& message) {
    switch (message.kind) {
        case MessageKind::kLog:
            return "log " + std::to_string(message.level) + ": " + message.text;
        case MessageKind::kPopup:
            return "popup " + std::to_string(message.level) + ": " + message.text;
        case MessageKind::kDebugPrint:
            return "debug: " + message.text;
        default:
            return message.text;
    }
}

// The text as the engine's log shows it: popups marked "[POPUP] ".
inline std::string MarkedText(const RecordedMessage& message) {
    return message.kind == MessageKind::kPopup ? "[POPUP] " + message.text : message.text;
}

// A copy of what was recorded with popup texts marked as MarkedText does.
inline std::vector<RecordedMessage> MarkedMessages() {
    std::vector<RecordedMessage> messages = Messages();
    for (RecordedMessage& message : messages) message.text = MarkedText(message);
    return messages;
}

inline std::vector<std::string> NumberedLines() {
    std::vector<std::string> lines;
    for (const RecordedMessage& message : Messages()) lines.push_back(NumberedLine(message));
    return lines;
}

// The bare texts of every kind, in order.
inline std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const RecordedMessage& message : Messages()) texts.push_back(message.text);
    return texts;
}

// The bare texts of one kind, in order.
inline std::vector<std::string> Texts(MessageKind kind) {
    std::vector<std::string> texts;
    for (const RecordedMessage& message : Messages()) {
        if (message.kind == kind) texts.push_back(message.text);
    }
    return texts;
}

// The bare texts of one kind at one level, in order.
inline std::vector<std::string> Texts(MessageKind kind, int level) {
    std::vector<std::string> texts;
    for (const RecordedMessage& message : Messages()) {
        if (message.kind == kind && message.level == level) texts.push_back(message.text);
    }
    return texts;
}

// The texts of one kind after their level: "1 text", in order.
inline std::vector<std::string> LeveledTexts(MessageKind kind) {
    std::vector<std::string> texts;
    for (const RecordedMessage& message : Messages()) {
        if (message.kind == kind) texts.push_back(std::to_string(message.level) + " " + message.text);
    }
    return texts;
}

inline std::vector<RecordedMessage> Messages(MessageKind kind) {
    std::vector<RecordedMessage> messages;
    for (const RecordedMessage& message : Messages()) {
        if (message.kind == kind) messages.push_back(message);
    }
    return messages;
}

// How many numbered lines equal line.
inline int CountLines(const std::string& line) {
    int count = 0;
    for (const RecordedMessage& message : Messages()) count += NumberedLine(message) == line;
    return count;
}

// How many messages of any kind have exactly this text.
inline int CountTexts(const std::string& text) {
    int count = 0;
    for (const RecordedMessage& message : Messages()) count += message.text == text;
    return count;
}

inline int CountMessages(MessageKind kind, int level, const std::string& text) {
    int count = 0;
    for (const RecordedMessage& message : Messages()) {
        count += message.kind == kind && message.level == level && message.text == text;
    }
    return count;
}

inline int CountMessagesOfKind(MessageKind kind) {
    int count = 0;
    for (const RecordedMessage& message : Messages()) count += message.kind == kind;
    return count;
}

}  // namespace test_support
