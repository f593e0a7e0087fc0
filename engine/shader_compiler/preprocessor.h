// The shader preprocessor: turns one source into the text the language parser
// reads for one target (conditionals, macros, includes with file markers).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/shader_compiler/message_log.h"
#include "engine/shader_compiler/shader_description.h"
#include "engine/shader_compiler/token.h"
#include "engine/shader_compiler/tokenizer.h"

namespace ShaderTool {

enum PreprocessorValueType : int32_t {
    kPreprocessorFloat = 0,
    kPreprocessorInt = 1,
    kPreprocessorText = 2,
};

// The value of a constant or expression. The default is the int 0.
struct PreprocessorValue {
    union {
        int32_t integer;
        float real;
    } number = {0};                        // for a text: the number of characters in text
    char text[kMaxTokenLength + 1] = {};   // a name, or a string literal without quotes
    uint32_t column = 0;
    uint32_t line = 0;
    int32_t type = kPreprocessorInt;

    static PreprocessorValue Int(int32_t value);
    static PreprocessorValue Float(float value);
    // At most 128 characters (a token's) are kept.
    static PreprocessorValue Text(const char* value);
    bool IsZero() const { return type == kPreprocessorFloat ? number.real == 0.0f : number.integer == 0; }
};

struct Macro {
    String name;
    PreprocessorValue value;
    unsigned char isStringLiteral = 0;
};

// One grammar symbol's value: a token's or expression's value, plus the index
// of an open function call and the range of a line that is not a directive.
struct PreprocessorSemantic {
    PreprocessorValue value;
    int32_t call = -1;
    int32_t lineStart = 0;
    int32_t lineEnd = 0;
};

// A function call being read: the name is in the header's value.
struct PreprocessorCall {
    int32_t argumentCount = 0;
    PreprocessorValue arguments[2];
};

// Reads the source line by line: directive lines as tokens, other lines as
// one kPreprocessorNonPreprocessorLine token each.
class PreprocessorTokenizer : public Tokenizer {
public:
    explicit PreprocessorTokenizer(MessageLog* log = nullptr) : Tokenizer(log) {}

    void Begin(const ShaderSource& source, bool copy) override;
    void Reset() override;
    // For a line that is not a directive, lineStart/lineEnd give the range
    // CopyLine copies (its newline included).
    void NextToken(Token* token) override;
    const KeywordTable* GetKeywordTable() override;

    // 0 at a line start, 1 inside a directive line, 2 skipping another line.
    int32_t mode = 0;
    int32_t lineStart = 0;
    int32_t lineEnd = 0;
};

// Owned by the translation driver; one run at a time.
class Preprocessor {
public:
    enum : int32_t {
        kMaxConditionDepth = 7,
        kMaxIncludeDepth = 32,
        // Files included in one run, and characters of output plus text still
        // to read: includes that fan out would otherwise grow without bound.
        kMaxIncludeCount = 1024,
        kMaxTextLength = 1 << 20,
        kMaxMacroText = 127,
    };

    explicit Preprocessor(MessageLog* log);
    Preprocessor(const Preprocessor&) = delete;
    Preprocessor& operator=(const Preprocessor&) = delete;

    // Preprocesses source for the target bit. additionalDefinitions holds
    // name, value pairs. True when output holds a result (also with an
    // unclosed "#if", which stays reported), or after listing in list-only mode.
    bool Run(const ShaderDescription* description, uint32_t target, const ShaderSource& source,
             const Array<String>& additionalDefinitions, bool listOnly);
    // One line per macro into the log: name padded, blank, value.
    void ListMacros();
    // Replaces macro names in output by their values, macro by macro.
    void SubstituteMacros();

    // The directive grammar: 0 accepted, 1 syntax error, 2 stack exhausted.
    int Parse();

    // Directive operations called by the grammar's actions; keyword is the
    // directive keyword's token value (its position is used for messages).
    void Define(const PreprocessorValue& name, const PreprocessorValue& value, bool isStringLiteral);
    void If(const PreprocessorValue& keyword, const PreprocessorValue& value);
    void Elif(const PreprocessorValue& keyword, const PreprocessorValue& value);
    void Else(const PreprocessorValue& keyword);
    void Endif(const PreprocessorValue& keyword);
    void Include(const PreprocessorValue& keyword, const char* fileName);
    void IncludeByMacro(const PreprocessorValue& keyword, const PreprocessorValue& constant);
    void CopyLine(int32_t start, int32_t end);

    // Expression helpers of the grammar.
    int32_t Lex(PreprocessorSemantic* semantic);
    // A constant's value: numbers as they are, names through the macro table.
    // In an expression a string literal is reported and gives the int 0;
    // otherwise it is returned with *stringLiteral set.
    PreprocessorValue Resolve(const PreprocessorValue& constant, bool inExpression, bool* stringLiteral = nullptr);
    PreprocessorValue Defined(const PreprocessorValue& name);
    PreprocessorValue Unary(int32_t op, const PreprocessorValue& operatorToken, const PreprocessorValue& operand);
    PreprocessorValue Binary(int32_t op, const PreprocessorValue& operatorToken, const PreprocessorValue& left,
                             const PreprocessorValue& right);
    int32_t OpenCall();
    void AddArgument(int32_t call, const PreprocessorValue& argument);
    PreprocessorValue CloseCall(int32_t call, const PreprocessorValue& name);
    // "%s(%i:%i) error: %s\n" at a position, or at the last token read.
    void ReportAt(const PreprocessorValue& where, const char* message);
    void ReportAtLastToken(const char* message);

    const Macro* FindMacro(const char* name) const;
    // A macro's value as substitution text: "%i" ints, floats that survive
    // being read back, texts (quoted when quoted is set and it is a string literal).
    static String FormatValue(const Macro& macro, bool quoted);

    const ShaderDescription* description = nullptr;  // not owned
    Array<Macro> macros;
    MessageLog* log = nullptr;  // not owned
    String output;
    PreprocessorTokenizer tokenizer;
    int32_t predefinedCount = 0;
    int32_t conditionDepth = 0;
    int32_t conditionStates[kMaxConditionDepth + 1] = {};
    int32_t newestModificationTime = 0;
    unsigned char trackModificationTimes = 0;

private:
    struct OpenInclude {
        std::string path;
        int32_t end = 0;  // tokenizer position just after the included text
    };

    void AddMacro(const char* name, const PreprocessorValue& value, bool isStringLiteral);
    void AddRunMacros(uint32_t target, const ShaderSource& source, const Array<String>& additionalDefinitions);
    void AddAdditionalDefinitions(const Array<String>& definitions);
    bool Kept() const { return conditionStates[conditionDepth] == 1; }
    void EndDirectiveLine() { text_ += '\n'; }
    void RaiseModificationTime(const char* path);
    // Reads path whole; 0 read, 1 not found, 2 short read.
    int ReadIncludeFile(const char* path, std::string* content);

    MessageLog ownLog_;  // used when no log is given
    std::string text_;  // output while a run builds it
    std::string rootFile_;
    std::vector<OpenInclude> includes_;  // innermost last
    int32_t includeCount_ = 0;
    std::vector<PreprocessorCall> calls_;
    uint32_t lastLine_ = 0;
    uint32_t lastColumn_ = 0;
    int32_t lastEnd_ = 0;  // tokenizer position after the last token read
};

// Removes every "dir/../" pair, scanning again from the start after each
// removal; a leading "../" stays. The shader compiler sits below graphics, so
// include paths are resolved here rather than by the model files' path helper.
String ResolveParentDirectories(const String& path);

}  // namespace ShaderTool
