// The editor bench's steps for the command-word and token selectors, opened as an editor opens
// them, from a screen of the bench that writes every answer it gets into the log at once
// ("Editor host [answer] message KEY: VALUE", and "Editor host [answer] callback: VALUE" for the
// token selector's callback):
//   sel1-command-word WORD [params=KEY:TYPE,...] [hide] [none]
//                           the command-word selector on a command kept for the run, with that
//                           word and empty parameters of those types (reply key
//                           "RunCommandWord"); "hide" hides "KeyValues", "none" gives no command
//   sel1-tokens A,B,... [chosen=A,B] [callback]
//                           the token selector on those tokens with the chosen ones ticked
//                           (reply key "RunTokens"), or answering to a callback
//   sel1-log LABEL          the kept command: "sel1 command: WORD|KEY:TYPE,..."
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>

#include "engine/data/command_words.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "framework/editor/screen_editor_command_word_selector.h"
#include "framework/editor/screen_editor_token_selector.h"
#include "framework/screens/screen.h"
#include "tests/support/editor_bench_verbs.h"

namespace {

// The screen the selectors answer: it is not shown, it only logs what it gets.
class AnswerLogger : public Screen {
public:
    AnswerLogger() { SetName("SelectorRunCaller"); }
    void OnScreenMessage(const char* key, const char* value) override {
        BenchLog("Editor host [answer] message %s: %s", key ? key : "", BenchOneLine(value ? value : "(null)").c_str());
    }
};

AnswerLogger& Logger() {
    static AnswerLogger logger;
    return logger;
}

Command& KeptCommand() {
    static Command command;
    return command;
}

void LogCallback(const char* chosen, void* data) {
    (void)data;
    BenchLog("Editor host [answer] callback: %s", chosen ? BenchOneLine(chosen).c_str() : "(null)");
}

// The value of "name=" in the step's words, or the fallback.
std::string Option(const char* rest, const char* name, const char* fallback) {
    const std::string key = std::string(" ") + name + "=";
    const std::string text = std::string(" ") + rest;
    const size_t at = text.find(key);
    if (at == std::string::npos) return fallback;
    const size_t start = at + key.size();
    const size_t end = text.find(' ', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool HasWord(const char* rest, const char* word) {
    const std::string text = std::string(" ") + rest + " ";
    return text.find(std::string(" ") + word + " ") != std::string::npos;
}

Array<String> SplitAtCommas(const std::string& text) {
    Array<String> parts;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) parts.Add(String(text.substr(at, end - at).c_str()));
        at = end + 1;
    }
    return parts;
}

std::string OpenCommandWord(const char* rest) {
    char word[256] = "";
    if (sscanf(rest, "%255s", word) != 1) return "it needs a command word";
    Command& command = KeptCommand();
    command.InitWithCommandWord(GetCommandWordId(word));
    command.parameters->Clear();
    for (const String& parameter : SplitAtCommas(Option(rest, "params", ""))) {
        const char* colon = strchr(parameter.c_str(), ':');
        if (!colon) return "a parameter is KEY:TYPE";
        const std::string key(parameter.c_str(), static_cast<size_t>(colon - parameter.c_str()));
        const KeyValueType type = KeyValue::GetTypeFromName(colon + 1);
        if (!command.parameters->CreateKeyValue(key.c_str(), type, nullptr)) return "a parameter could not be made";
    }
    ScreenEditorCommandWordSelector::Show("Run Command Word", &Logger(), "RunCommandWord",
                                          HasWord(rest, "none") ? nullptr : &command, !HasWord(rest, "hide"));
    return "";
}

std::string OpenTokens(const char* rest) {
    char tokens[1024] = "";
    if (sscanf(rest, "%1023s", tokens) != 1) return "it needs the tokens";
    const Array<String> all = SplitAtCommas(tokens);
    const Array<String> chosen = SplitAtCommas(Option(rest, "chosen", ""));
    if (HasWord(rest, "callback")) {
        ScreenEditorTokenSelector::ShowWithCallback("Run Tokens", all, chosen, LogCallback, nullptr);
    } else {
        ScreenEditorTokenSelector::Show("Run Tokens", &Logger(), "RunTokens", all, chosen);
    }
    return "";
}

std::string Log(const char* rest) {
    char label[64] = "";
    if (sscanf(rest, "%63s", label) != 1) return "it needs a label";
    const Command& command = KeptCommand();
    std::string parameters;
    for (int i = 0; i < command.parameters->GetCount(); i++) {
        const KeyValue* value = command.parameters->GetKeyValueAt(i);
        parameters += std::string(i ? "," : "") + (value->GetName() ? value->GetName() : "") + ":";
        parameters += value->GetTypeName();
    }
    const char* word = GetCommandWordName(command.command_word);
    BenchLog("Editor host [%s] sel1 command: %s|%s", label, word ? word : "(unknown)", parameters.c_str());
    return "";
}

const BenchVerbRegistration kCommandWord("sel1-command-word", OpenCommandWord);
const BenchVerbRegistration kTokens("sel1-tokens", OpenTokens);
const BenchVerbRegistration kLog("sel1-log", Log);

}  // namespace
