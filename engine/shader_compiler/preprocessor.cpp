// The shader preprocessor: turns one source into the text the language parser
// reads for one target (conditionals, macros, includes with file markers).
#include "engine/shader_compiler/preprocessor.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/file_system.h"
#include "engine/shader_compiler/keyword_table.h"
#include "engine/shader_compiler/literal_type.h"
#include "engine/shader_compiler/shader_targets.h"
#include "engine/shader_compiler/strip_comments.h"

namespace ShaderTool {

namespace {

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsNameChar(int c) {
    return c == '_' || IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The leading decimal digits of text; values past the int range stay at its maximum.
int32_t LeadingDigits(const char* text) {
    int64_t value = 0;
    for (; text && IsDigit(*text); text++) {
        value = value * 10 + (*text - '0');
        if (value > INT32_MAX) value = INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

// The value of an integer or boolean literal: "true" is 1 and "false" 0; a hexadecimal
// literal ("0x1F") gives its 32 bits, as the shading languages read it (digits past 32
// bits hold it at 0xFFFFFFFF); anything else its leading decimal digits.
int32_t LiteralValue(const char* text) {
    if (!text) return 0;
    if (strcmp(text, "true") == 0) return 1;
    if (strcmp(text, "false") == 0) return 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uint64_t value = 0;
        for (const char* c = text + 2; *c; c++) {
            int digit;
            if (IsDigit(*c)) digit = *c - '0';
            else if (*c >= 'a' && *c <= 'f') digit = *c - 'a' + 10;
            else if (*c >= 'A' && *c <= 'F') digit = *c - 'A' + 10;
            else break;
            value = value * 16 + static_cast<uint64_t>(digit);
            if (value > UINT32_MAX) value = UINT32_MAX;
        }
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    }
    return LeadingDigits(text);
}

float ParseFloat(const char* text) { return text ? strtof(text, nullptr) : 0.0f; }

bool IsName(const char* text) {
    if (!text || !*text) return false;
    for (; *text; text++) {
        if (!IsNameChar(static_cast<unsigned char>(*text))) return false;
    }
    return true;
}

// Group names of the targets: "_TARGET_" + this is the group's macro.
const char* TargetGroupName(uint32_t target) {
    if (target & kTargetsESSL) return "ESSL";
    if (target & kTargetsGLSL) return "GLSL";
    if (target & kTargetsHLSL) return "HLSL";
    if (target == kTargetPSSL) return "PSSL";
    if (target == kTargetSPIRV) return "SPIRV";
    return "";
}

struct NamedInt {
    const char* name;
    int32_t value;
};

const NamedInt kTargetMacros[] = {
    {"_TARGET_ESSL20", 1}, {"_TARGET_ESSL30", 2}, {"_TARGET_GLSL21", 4},  {"_TARGET_GLSL31", 8},
    {"_TARGET_HLSL9", 16}, {"_TARGET_HLSL11", 32}, {"_TARGET_HLSL12", 64}, {"_TARGET_PSSL", 128},
    {"_TARGET_SPIRV", 256}, {"_TARGET_ESSL", 1},  {"_TARGET_GLSL", 2},    {"_TARGET_HLSL", 4},
    {"_TARGET_PSSL", 8},   {"_TARGET_SPIRV", 16},
};

const NamedInt kRayFlags[] = {
    {"RAY_FLAGS_NONE", 0},
    {"RAY_FLAGS_OPAQUE", 1},
    {"RAY_FLAGS_NO_OPAQUE", 2},
    {"RAY_FLAGS_TERMINATE_ON_FIRST_HIT", 4},
    {"RAY_FLAGS_SKIP_CLOSEST_HIT_SHADER", 8},
    {"RAY_FLAGS_CULL_BACK_FACING_TRIANGLES", 16},
    {"RAY_FLAGS_CULL_FRONT_FACING_TRIANGLES", 32},
    {"RAY_FLAGS_CULL_OPAQUE", 64},
    {"RAY_FLAGS_CULL_NO_OPAQUE", 128},
};

template <typename T>
bool HasNamed(const Array<T>& items, const char* name) {
    for (const T& item : items) {
        if (strcmp(item.name.c_str(), name) == 0) return true;
    }
    return false;
}

bool HasString(const Array<String>& items, const char* name) {
    for (const String& item : items) {
        if (strcmp(item.c_str(), name) == 0) return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Values.

PreprocessorValue PreprocessorValue::Int(int32_t value) {
    PreprocessorValue result;
    result.type = kPreprocessorInt;
    result.number.integer = value;
    return result;
}

PreprocessorValue PreprocessorValue::Float(float value) {
    PreprocessorValue result;
    result.type = kPreprocessorFloat;
    result.number.real = value;
    return result;
}

PreprocessorValue PreprocessorValue::Text(const char* value) {
    PreprocessorValue result;
    result.type = kPreprocessorText;
    size_t length = value ? strlen(value) : 0;
    if (length > static_cast<size_t>(kMaxTokenLength)) length = kMaxTokenLength;
    if (length) memcpy(result.text, value, length);
    result.text[length] = 0;
    result.number.integer = static_cast<int32_t>(length);
    return result;
}

// ---------------------------------------------------------------------------------------
// The line reader.

void PreprocessorTokenizer::Begin(const ShaderSource& shaderSource, bool copy) {
    Tokenizer::Begin(shaderSource, copy);
    InitializePreprocessorKeywords();
}

void PreprocessorTokenizer::Reset() {
    Tokenizer::Reset();
    mode = 0;
    lineStart = 0;
    lineEnd = 0;
}

const KeywordTable* PreprocessorTokenizer::GetKeywordTable() { return &PreprocessorKeywords(); }

void PreprocessorTokenizer::NextToken(Token* token) {
    reportLengthError = 1;
    for (;;) {
        if (mode == 0) {
            // At the start of a line: the line is a directive, a file marker or other text.
            const int32_t start = position;
            const int32_t startLine = line;
            int c;
            do {
                MarkTokenStart(token);
                c = ReadChar();
            } while (c == ' ' || c == '\t');
            if (c == '#' || c == 0) {
                mode = 1;
                token->kind = c == '#' ? kTokenHash : kTokenEnd;
                return;
            }
            if (c == '@') {
                int next = ReadChar();
                if (next == 'f') {
                    ReadFileMarker();
                    lineStart = start;
                    lineEnd = position;
                    token->kind = kTokenPPNonPreprocessorLine;
                    return;
                }
                PushBack(next);
            }
            // Any other line: back to its first character, then skipped in mode 2.
            position = start;
            line = startLine;
            column = 1;
            tabCount = 0;
            MarkTokenStart(token);
            lineStart = start;
            lineEnd = start;
            const char* text = source ? source->c_str() : "";
            while (lineEnd < length && text[lineEnd] != '\n') lineEnd++;
            if (lineEnd < length) lineEnd++;
            mode = 2;
            token->kind = kTokenPPNonPreprocessorLine;
            return;
        }
        if (mode == 2) {
            int c;
            do {
                c = ReadChar();
            } while (c != '\n' && c != 0);
            if (c == 0) {
                MarkTokenStart(token);
                token->kind = kTokenEnd;
                return;
            }
            mode = 0;
            continue;
        }
        // Inside a directive: its tokens end at the end of the line.
        MarkTokenStart(token);
        int c = ReadChar();
        if (c == ' ' || c == '\t') continue;
        if (c == '\n') {
            mode = 0;
            continue;
        }
        if (c == '@') {
            int next = ReadChar();
            if (next == 'f') {
                ReadFileMarker();
            } else if (next == '\n') {
                PushBack(next);
            }
            continue;
        }
        ReadTokenFrom(c, token);
        return;
    }
}

// ---------------------------------------------------------------------------------------
// Set-up and runs.

Preprocessor::Preprocessor(MessageLog* messageLog) : log(messageLog ? messageLog : &ownLog_), tokenizer(log) {
    conditionStates[0] = 1;
    AddMacro("_HALF_PI", PreprocessorValue::Text("1.5707963268f"), false);
    AddMacro("_PI", PreprocessorValue::Text("3.1415926536f"), false);
    AddMacro("_TWO_PI", PreprocessorValue::Text("6.2831853072f"), false);
    for (const NamedInt& target : kTargetMacros) AddMacro(target.name, PreprocessorValue::Int(target.value), false);
    predefinedCount = macros.Count();
}

void Preprocessor::AddMacro(const char* name, const PreprocessorValue& value, bool isStringLiteral) {
    Macro macro;
    macro.name = name;
    macro.value = value;
    macro.isStringLiteral = isStringLiteral ? 1 : 0;
    macros.Add(macro);
}

const Macro* Preprocessor::FindMacro(const char* name) const {
    if (!name) return nullptr;
    for (const Macro& macro : macros) {
        if (strcmp(macro.name.c_str(), name) == 0) return &macro;
    }
    return nullptr;
}

bool Preprocessor::Run(const ShaderDescription* shaderDescription, uint32_t target, const ShaderSource& source,
                       const Array<String>& additionalDefinitions, bool listOnly) {
    while (macros.Count() > predefinedCount) macros.RemoveAt(macros.Count() - 1);
    text_.clear();
    output = "";
    tokenizer.Reset();
    tokenizer.log = log;
    conditionDepth = 0;
    for (int32_t& state : conditionStates) state = 0;
    conditionStates[0] = 1;
    description = shaderDescription;
    includes_.clear();
    includeCount_ = 0;
    calls_.clear();
    lastLine_ = 0;
    lastColumn_ = 0;
    lastEnd_ = 0;

    tokenizer.Begin(source, true);
    rootFile_ = source.file.c_str();

    if (trackModificationTimes) {
        newestModificationTime = description ? static_cast<int32_t>(description->modificationTime) : 0;
        RaiseModificationTime(source.file.c_str());
    }

    AddRunMacros(target, source, additionalDefinitions);
    if (listOnly) {
        ListMacros();
        return true;
    }

    const int result = Parse();
    calls_.clear();
    if (result == 0 && !log->hasErrors) {
        if (conditionDepth > 0) ReportAtLastToken("expected endif directive.");
        output = text_.c_str();
        SubstituteMacros();
        return true;
    }
    output = text_.c_str();
    return false;
}

void Preprocessor::AddRunMacros(uint32_t target, const ShaderSource& source,
                                const Array<String>& additionalDefinitions) {
    const char* targetName = GetShaderTargetName(target);
    AddMacro("_TARGET", PreprocessorValue::Text(String::Format("_TARGET_%s", targetName ? targetName : "").c_str()),
             false);
    AddMacro("_TARGET_GROUP", PreprocessorValue::Text(String::Format("_TARGET_%s", TargetGroupName(target)).c_str()),
             false);
    const bool vPointsUp = (target & (kTargetsESSL | kTargetsGLSL)) != 0;
    AddMacro("_TEXTURE_COORDINATE_AXIS_V_POINTS_UP", PreprocessorValue::Int(vPointsUp ? 1 : 0), false);

    if (description) {
        for (const Definition& definition : description->definitions) {
            const char* value = definition.value.c_str();
            switch (definition.kind) {
            case kDefinitionBoolLiteral:
            case kDefinitionIntLiteral:
                AddMacro(definition.name.c_str(), PreprocessorValue::Int(LiteralValue(value)), false);
                break;
            case kDefinitionFloatLiteral:
                AddMacro(definition.name.c_str(), PreprocessorValue::Float(ParseFloat(value)), false);
                break;
            default:
                if (definition.value.Length() > kMaxMacroText) {
                    log->AddError(String::Format("value of definition '%s' is longer than %i characters and was cut.",
                                                 definition.name.c_str(), static_cast<int>(kMaxMacroText))
                                      .c_str());
                }
                AddMacro(definition.name.c_str(), PreprocessorValue::Text(String(value).Substring(0, kMaxMacroText).c_str()),
                         true);
                break;
            }
        }
    }

    if (source.stage == kStageClosestHit || source.stage == kStageRayGeneration) {
        for (const NamedInt& flag : kRayFlags) AddMacro(flag.name, PreprocessorValue::Int(flag.value), false);
    }

    AddAdditionalDefinitions(additionalDefinitions);
}

void Preprocessor::AddAdditionalDefinitions(const Array<String>& definitions) {
    for (int i = 0; i + 1 < definitions.Count(); i += 2) {
        const String& name = definitions[i];
        const String& value = definitions[i + 1];
        const String refusal =
            String::Format("invalid additional preprocessor definition '%s=%s' specified.", name.c_str(), value.c_str());
        // An empty name could never be found in the text and is refused as well.
        if (name.c_str()[0] == '_' || !IsName(name.c_str())) {
            log->AddError(refusal.c_str());
            continue;
        }
        const char* text = value.c_str();
        const int length = value.Length();
        switch (GetLiteralBaseType(value)) {
        case Bool:
        case Int:
            AddMacro(name.c_str(), PreprocessorValue::Int(LiteralValue(text)), false);
            continue;
        case Float:
            AddMacro(name.c_str(), PreprocessorValue::Float(ParseFloat(text)), false);
            continue;
        default:
            break;
        }
        if (length >= 2 && text[0] == '"' && text[length - 1] == '"') {
            String inner = value.Substring(1, length - 2);
            if (inner.Length() > kMaxMacroText) {
                log->AddError(String::Format("value of definition '%s' is longer than %i characters and was cut.",
                                             name.c_str(), static_cast<int>(kMaxMacroText))
                                  .c_str());
            }
            AddMacro(name.c_str(), PreprocessorValue::Text(inner.Substring(0, kMaxMacroText).c_str()), true);
            continue;
        }
        if (text[0] == '_' || !IsName(text)) {
            log->AddError(refusal.c_str());
            continue;
        }
        const Macro* copied = FindMacro(text);
        if (copied) {
            // Copy first: adding may move the table.
            const PreprocessorValue copiedValue = copied->value;
            const bool copiedLiteral = copied->isStringLiteral != 0;
            AddMacro(name.c_str(), copiedValue, copiedLiteral);
        } else {
            AddMacro(name.c_str(), PreprocessorValue::Int(0), false);
        }
    }
}

void Preprocessor::RaiseModificationTime(const char* path) {
    if (!path || !*path || !dr || !dr->fs || !dr->fs->DR_FileSystem_GetFileInfo) return;
    dr_file_info_t info{};
    if (dr->fs->DR_FileSystem_GetFileInfo(path, &info) && info.modification_time > newestModificationTime) {
        newestModificationTime = info.modification_time;
    }
}

// ---------------------------------------------------------------------------------------
// Output: listing and substitution.

String Preprocessor::FormatValue(const Macro& macro, bool quoted) {
    const PreprocessorValue& value = macro.value;
    if (value.type == kPreprocessorText) {
        if (quoted && macro.isStringLiteral) return String::Format("\"%s\"", value.text);
        return String(value.text);
    }
    if (value.type == kPreprocessorInt) return String::Format("%i", value.number.integer);
    // Six decimals when they give the value back; otherwise enough digits that it survives.
    const float real = value.number.real;
    String text = String::Format("%f", static_cast<double>(real));
    if (std::isfinite(real) && strtof(text.c_str(), nullptr) != real) {
        text = String::Format("%.9g", static_cast<double>(real));
    }
    return text;
}

void Preprocessor::ListMacros() {
    int width = 0;
    for (const Macro& macro : macros) {
        if (macro.name.Length() > width) width = macro.name.Length();
    }
    for (const Macro& macro : macros) {
        log->text.AppendFormat("%-*s %s\n", width, macro.name.c_str(), FormatValue(macro, false).c_str());
    }
    log->hasMessages = 1;
}

void Preprocessor::SubstituteMacros() {
    std::string text(output.c_str(), static_cast<size_t>(output.Length()));
    std::string result;
    for (const Macro& macro : macros) {
        const char* name = macro.name.c_str();
        const size_t nameLength = static_cast<size_t>(macro.name.Length());
        if (nameLength == 0 || text.find(name) == std::string::npos) continue;
        const String replacement = FormatValue(macro, true);

        // Whole names only; string literals, numbers and file markers pass unchanged.
        result.clear();
        result.reserve(text.size());
        size_t i = 0;
        while (i < text.size()) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            size_t end = i + 1;
            if (c == '"') {
                while (end < text.size() && text[end] != '"' && text[end] != '\n') end++;
                if (end < text.size() && text[end] == '"') end++;
            } else if (c == '@' && i + 1 < text.size() && text[i + 1] == 'f') {
                while (end < text.size() && text[end] != '\n') end++;
            } else if (IsDigit(c) || (c == '.' && end < text.size() && IsDigit(text[end]))) {
                // A number as the lexer reads it, exponent sign included: no name inside.
                const bool hex = c == '0' && end < text.size() && (text[end] == 'x' || text[end] == 'X');
                while (end < text.size()) {
                    const unsigned char d = static_cast<unsigned char>(text[end]);
                    const unsigned char before = static_cast<unsigned char>(text[end - 1]);
                    const bool sign = (d == '+' || d == '-') && !hex && (before == 'e' || before == 'E');
                    if (!IsNameChar(d) && d != '.' && !sign) break;
                    end++;
                }
            } else if (IsNameChar(c)) {
                while (end < text.size() && IsNameChar(static_cast<unsigned char>(text[end]))) end++;
                if (end - i == nameLength && text.compare(i, nameLength, name) == 0) {
                    result.append(replacement.c_str(), static_cast<size_t>(replacement.Length()));
                    i = end;
                    continue;
                }
            }
            result.append(text, i, end - i);
            i = end;
        }
        text.swap(result);
    }
    output = text.c_str();
}

// ---------------------------------------------------------------------------------------
// Tokens, messages and expressions.

int32_t Preprocessor::Lex(PreprocessorSemantic* semantic) {
    Token token;
    token.Clear();
    tokenizer.NextToken(&token);
    lastLine_ = token.line;
    lastColumn_ = token.column;
    lastEnd_ = tokenizer.position;

    *semantic = PreprocessorSemantic();
    PreprocessorValue& value = semantic->value;
    switch (token.kind) {
    case kTokenFloatConstant:
        value = PreprocessorValue::Float(ParseFloat(token.text));
        break;
    case kTokenIntConstant:
        value = PreprocessorValue::Int(LiteralValue(token.text));
        break;
    case kTokenIdentifier:
    case kTokenStringLiteral:
        value = PreprocessorValue::Text(token.text);
        break;
    case kTokenPPNonPreprocessorLine:
        semantic->lineStart = tokenizer.lineStart;
        semantic->lineEnd = tokenizer.lineEnd;
        break;
    default:
        break;
    }
    value.line = token.line;
    value.column = token.column;
    return token.kind;
}

void Preprocessor::ReportAt(const PreprocessorValue& where, const char* message) {
    log->AddError(tokenizer.fileName.c_str(), static_cast<int>(where.line), static_cast<int>(where.column), message);
}

void Preprocessor::ReportAtLastToken(const char* message) {
    log->AddError(tokenizer.fileName.c_str(), static_cast<int>(lastLine_), static_cast<int>(lastColumn_), message);
}

PreprocessorValue Preprocessor::Resolve(const PreprocessorValue& constant, bool inExpression, bool* stringLiteral) {
    if (stringLiteral) *stringLiteral = false;
    if (constant.type != kPreprocessorText) return constant;
    PreprocessorValue result = PreprocessorValue::Int(0);
    std::string name = constant.text;
    // A chain of text macros is at most as long as the table.
    for (int step = 0; step <= macros.Count(); step++) {
        const Macro* macro = FindMacro(name.c_str());
        if (!macro) break;
        if (macro->value.type != kPreprocessorText) {
            result = macro->value;
            break;
        }
        if (macro->isStringLiteral) {
            if (inExpression) {
                ReportAt(constant, "expression evaluating to a string literal is not allowed.");
            } else {
                result = macro->value;
                if (stringLiteral) *stringLiteral = true;
            }
            break;
        }
        name = macro->value.text;
    }
    // The boolean constants, unless a macro of that name says otherwise.
    if (result.type == kPreprocessorInt && !FindMacro(name.c_str())) {
        result = PreprocessorValue::Int(LiteralValue(name.c_str()));
    }
    result.line = constant.line;
    result.column = constant.column;
    return result;
}

PreprocessorValue Preprocessor::Defined(const PreprocessorValue& name) {
    PreprocessorValue result = PreprocessorValue::Int(FindMacro(name.text) ? 1 : 0);
    result.line = name.line;
    result.column = name.column;
    return result;
}

PreprocessorValue Preprocessor::Unary(int32_t op, const PreprocessorValue& operatorToken,
                                      const PreprocessorValue& operand) {
    PreprocessorValue result = PreprocessorValue::Int(0);
    if (operand.type == kPreprocessorText) {
        ReportAt(operatorToken, "operands must be of numeric type.");
    } else if (op == kTokenExclamation) {
        result = PreprocessorValue::Int(operand.IsZero() ? 1 : 0);
    } else if (operand.type == kPreprocessorFloat) {
        result = PreprocessorValue::Float(-operand.number.real);
    } else {
        // Wraps like the 32-bit machine arithmetic it stands for.
        result = PreprocessorValue::Int(static_cast<int32_t>(0u - static_cast<uint32_t>(operand.number.integer)));
    }
    result.line = operatorToken.line;
    result.column = operatorToken.column;
    return result;
}

PreprocessorValue Preprocessor::Binary(int32_t op, const PreprocessorValue& operatorToken,
                                       const PreprocessorValue& left, const PreprocessorValue& right) {
    PreprocessorValue result = PreprocessorValue::Int(0);
    if (left.type == kPreprocessorText || right.type == kPreprocessorText) {
        ReportAt(operatorToken, "operands must be of numeric type.");
    } else if (op == kTokenLogicalAndOp) {
        result = PreprocessorValue::Int(!left.IsZero() && !right.IsZero() ? 1 : 0);
    } else if (op == kTokenLogicalOrOp) {
        result = PreprocessorValue::Int(!left.IsZero() || !right.IsZero() ? 1 : 0);
    } else if (left.type == kPreprocessorInt && right.type == kPreprocessorInt) {
        const int32_t a = left.number.integer;
        const int32_t b = right.number.integer;
        const uint32_t ua = static_cast<uint32_t>(a);
        const uint32_t ub = static_cast<uint32_t>(b);
        switch (op) {
        case kTokenPlus: result = PreprocessorValue::Int(static_cast<int32_t>(ua + ub)); break;
        case kTokenDash: result = PreprocessorValue::Int(static_cast<int32_t>(ua - ub)); break;
        case kTokenAsterisk: result = PreprocessorValue::Int(static_cast<int32_t>(ua * ub)); break;
        case kTokenSlash:
            if (b == 0) {
                result = PreprocessorValue::Int(0);
            } else if (b == -1) {
                result = PreprocessorValue::Int(static_cast<int32_t>(0u - ua));
            } else {
                result = PreprocessorValue::Int(a / b);
            }
            break;
        case kTokenLeftChevron: result = PreprocessorValue::Int(a < b ? 1 : 0); break;
        case kTokenRightChevron: result = PreprocessorValue::Int(a > b ? 1 : 0); break;
        case kTokenLessThanEqualOp: result = PreprocessorValue::Int(a <= b ? 1 : 0); break;
        case kTokenGreaterThanEqualOp: result = PreprocessorValue::Int(a >= b ? 1 : 0); break;
        case kTokenEqualOp: result = PreprocessorValue::Int(a == b ? 1 : 0); break;
        case kTokenNotEqualOp: result = PreprocessorValue::Int(a != b ? 1 : 0); break;
        default: break;
        }
    } else {
        auto asFloat = [](const PreprocessorValue& v) {
            return v.type == kPreprocessorFloat ? v.number.real : static_cast<float>(v.number.integer);
        };
        const float a = asFloat(left);
        const float b = asFloat(right);
        switch (op) {
        case kTokenPlus: result = PreprocessorValue::Float(a + b); break;
        case kTokenDash: result = PreprocessorValue::Float(a - b); break;
        case kTokenAsterisk: result = PreprocessorValue::Float(a * b); break;
        case kTokenSlash: result = PreprocessorValue::Float(a / b); break;
        case kTokenLeftChevron: result = PreprocessorValue::Int(a < b ? 1 : 0); break;
        case kTokenRightChevron: result = PreprocessorValue::Int(a > b ? 1 : 0); break;
        case kTokenLessThanEqualOp: result = PreprocessorValue::Int(a <= b ? 1 : 0); break;
        case kTokenGreaterThanEqualOp: result = PreprocessorValue::Int(a >= b ? 1 : 0); break;
        case kTokenEqualOp: result = PreprocessorValue::Int(a == b ? 1 : 0); break;
        case kTokenNotEqualOp: result = PreprocessorValue::Int(a != b ? 1 : 0); break;
        default: break;
        }
    }
    result.line = left.line;
    result.column = left.column;
    return result;
}

int32_t Preprocessor::OpenCall() {
    calls_.emplace_back();
    return static_cast<int32_t>(calls_.size()) - 1;
}

void Preprocessor::AddArgument(int32_t call, const PreprocessorValue& argument) {
    if (call < 0 || call >= static_cast<int32_t>(calls_.size())) return;
    PreprocessorCall& record = calls_[static_cast<size_t>(call)];
    if (record.argumentCount < 2) record.arguments[record.argumentCount] = argument;
    if (record.argumentCount < INT32_MAX) record.argumentCount++;
}

PreprocessorValue Preprocessor::CloseCall(int32_t call, const PreprocessorValue& name) {
    PreprocessorValue result = PreprocessorValue::Int(0);
    result.line = name.line;
    result.column = name.column;
    if (call < 0 || call >= static_cast<int32_t>(calls_.size())) return result;
    const PreprocessorCall record = calls_[static_cast<size_t>(call)];
    calls_.resize(static_cast<size_t>(call));

    if (strcmp(name.text, "_IS_ARRAY_NODE_DEFINED") != 0) {
        ReportAt(name, String::Format("undeclared function-like macro '%s'.", name.text).c_str());
        return result;
    }
    if (record.argumentCount != 2 || record.arguments[0].type != kPreprocessorText ||
        record.arguments[1].type != kPreprocessorText) {
        ReportAt(name, "invalid arguments.");
        return result;
    }
    const char* array = record.arguments[0].text;
    const char* element = record.arguments[1].text;
    static const char* const kArrays[] = {"buffers",        "constants",    "definitions",
                                          "pixel_constants", "pixel_output", "pixel_textures",
                                          "vertex_constants", "vertex_input", "vertex_output"};
    int index = -1;
    for (int i = 0; i < static_cast<int>(sizeof(kArrays) / sizeof(kArrays[0])); i++) {
        if (strcmp(array, kArrays[i]) == 0) index = i;
    }
    if (index < 0) {
        ReportAt(name, "invalid array name.");
        return result;
    }
    if (!description) return result;
    bool found = false;
    switch (index) {
    case 0: found = HasNamed(description->buffers, element); break;
    case 1: found = HasNamed(description->constants.variables, element); break;
    case 2: found = HasNamed(description->definitions, element); break;
    case 3: found = HasNamed(description->pixelConstants.variables, element); break;
    case 4: found = HasString(description->pixelOutputs, element); break;
    case 5: found = HasNamed(description->pixelTextures, element); break;
    case 6: found = HasNamed(description->vertexConstants.variables, element); break;
    case 7: found = HasNamed(description->vertexInputs, element); break;
    case 8: found = HasNamed(description->vertexOutputs, element); break;
    default: break;
    }
    result.number.integer = found ? 1 : 0;
    return result;
}

// ---------------------------------------------------------------------------------------
// Directives.

void Preprocessor::CopyLine(int32_t start, int32_t end) {
    const int32_t length = tokenizer.source ? tokenizer.source->Length() : 0;
    if (Kept() && start >= 0 && start <= end && end <= length) {
        text_.append(tokenizer.source->c_str() + start, static_cast<size_t>(end - start));
    } else {
        text_ += '\n';
    }
}

void Preprocessor::Define(const PreprocessorValue& name, const PreprocessorValue& value, bool isStringLiteral) {
    if (name.text[0] == '_') {
        ReportAt(name, "identifiers must not start with an underscore.");
    } else if (Kept()) {
        if (FindMacro(name.text)) {
            ReportAt(name, String::Format("redefinition of '%s'.", name.text).c_str());
        } else {
            PreprocessorValue stored = value;
            if (isStringLiteral) stored = PreprocessorValue::Text(value.text);
            AddMacro(name.text, stored, isStringLiteral);
        }
    }
    EndDirectiveLine();
}

void Preprocessor::If(const PreprocessorValue& keyword, const PreprocessorValue& value) {
    if (conditionDepth >= kMaxConditionDepth) {
        ReportAt(keyword, "too many nested if directives.");
    } else {
        int32_t state = 0;
        if (value.type == kPreprocessorText) {
            ReportAt(keyword, "expression must be of numeric type.");
        } else if (conditionStates[conditionDepth] == 1 && !value.IsZero()) {
            state = 1;
        }
        conditionDepth++;
        conditionStates[conditionDepth] = state;
    }
    EndDirectiveLine();
}

void Preprocessor::Elif(const PreprocessorValue& keyword, const PreprocessorValue& value) {
    if (conditionDepth == 0) {
        ReportAt(keyword, "unexpected elif directive.");
    } else if (conditionStates[conditionDepth - 1] == 1) {
        const bool text = value.type == kPreprocessorText;
        if (text) ReportAt(keyword, "expression must be of numeric type.");
        int32_t& state = conditionStates[conditionDepth];
        if (state == 1) {
            state = 2;
        } else if (state == 0 && !text && !value.IsZero()) {
            state = 1;
        }
    }
    EndDirectiveLine();
}

void Preprocessor::Else(const PreprocessorValue& keyword) {
    if (conditionDepth == 0) {
        ReportAt(keyword, "unexpected else directive.");
    } else if (conditionStates[conditionDepth - 1] == 1) {
        int32_t& state = conditionStates[conditionDepth];
        state = state == 0 ? 1 : 2;
    }
    EndDirectiveLine();
}

void Preprocessor::Endif(const PreprocessorValue& keyword) {
    if (conditionDepth == 0) {
        ReportAt(keyword, "unexpected endif directive.");
    } else {
        conditionStates[conditionDepth] = 0;
        conditionDepth--;
    }
    EndDirectiveLine();
}

void Preprocessor::IncludeByMacro(const PreprocessorValue& keyword, const PreprocessorValue& constant) {
    if (!Kept()) {
        EndDirectiveLine();
        return;
    }
    bool stringLiteral = false;
    const PreprocessorValue value = Resolve(constant, false, &stringLiteral);
    if (!stringLiteral) {
        ReportAt(keyword, "expression must evaluate to a string literal.");
        return;
    }
    Include(keyword, value.text);
}

int Preprocessor::ReadIncludeFile(const char* path, std::string* content) {
    content->clear();
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_OpenFile) return 1;
    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(path, "r");
    if (!file) return 1;
    int status = 0;
    if (file->size < 0 || file->size >= INT32_MAX) {
        status = 2;
    } else if (file->size > 0) {
        content->assign(static_cast<size_t>(file->size), '\0');
        const size_t read = dr->fs->DR_FileSystem_ReadFile(&(*content)[0], content->size(), file);
        if (read != content->size()) status = 2;
    }
    dr->fs->DR_FileSystem_CloseFile(file);
    if (status != 0) content->clear();
    return status;
}

void Preprocessor::Include(const PreprocessorValue& keyword, const char* fileName) {
    if (!Kept()) {
        EndDirectiveLine();
        return;
    }
    const int32_t at = lastEnd_;

    // Includes whose text has been read through are closed.
    while (!includes_.empty() && includes_.back().end <= at) includes_.pop_back();

    const std::string current = tokenizer.fileName.c_str();
    const size_t slash = current.rfind('/');
    std::string joined = slash == std::string::npos ? std::string() : current.substr(0, slash) + "/";
    joined += fileName ? fileName : "";
    const std::string path = ResolveParentDirectories(String(joined.c_str())).c_str();

    // A file that is already open (itself or an includer) would repeat without end, and
    // chains are capped; both count as empty files.
    std::string content;
    bool open = path == rootFile_;
    for (const OpenInclude& include : includes_) open = open || include.path == path;
    if (open) {
        ReportAt(keyword, "include file is already being included.");
    } else if (static_cast<int>(includes_.size()) >= kMaxIncludeDepth) {
        ReportAt(keyword, String::Format("too many nested include files (maximum is %i).",
                                         static_cast<int>(kMaxIncludeDepth))
                              .c_str());
    } else if (includeCount_ >= kMaxIncludeCount) {
        ReportAt(keyword, String::Format("too many include files (maximum is %i).", static_cast<int>(kMaxIncludeCount))
                              .c_str());
    } else {
        includeCount_++;
        const int status = ReadIncludeFile(path.c_str(), &content);
        if (status == 1) ReportAt(keyword, "include file was not found.");
        if (status == 2) ReportAt(keyword, "include file could not be read.");
        if (status == 0 && trackModificationTimes) RaiseModificationTime(path.c_str());
    }
    const int32_t unread = tokenizer.length - at;
    if (at < 0 || unread < 0) return;
    String cleaned = StripComments(content.c_str());
    if (static_cast<int64_t>(text_.size()) + unread + cleaned.Length() > kMaxTextLength) {
        ReportAt(keyword, String::Format("included text is too long (maximum is %i characters).",
                                         static_cast<int>(kMaxTextLength))
                              .c_str());
        cleaned = "";
    }

    const uint32_t nextLine = lastLine_ < UINT32_MAX ? lastLine_ + 1 : lastLine_;
    std::string text = "\n@f \"" + path + "\" 1\n";
    text.append(cleaned.c_str(), static_cast<size_t>(cleaned.Length()));
    text += String::Format("\n@f \"%s\" %u", current.c_str(), nextLine).c_str();
    const int32_t inserted = static_cast<int32_t>(text.size());

    // The text read so far is done with (its lines are already in the output), so the
    // tokenizer goes on with the inserted text and the unread rest: each include copies
    // only what is still to be read.
    text.append(tokenizer.ownText.c_str() + at, static_cast<size_t>(unread));
    tokenizer.ownText = text.c_str();
    tokenizer.source = &tokenizer.ownText;
    tokenizer.length = tokenizer.ownText.Length();
    tokenizer.position = 0;
    lastEnd_ = 0;

    for (OpenInclude& include : includes_) include.end = include.end - at + inserted;
    OpenInclude opened;
    opened.path = path;
    opened.end = inserted;
    includes_.push_back(opened);
}

String ResolveParentDirectories(const String& path) {
    std::string text = path.c_str();
    for (;;) {
        bool removed = false;
        size_t search = 0;
        for (;;) {
            const size_t step = text.find("/../", search);
            if (step == std::string::npos) break;
            const size_t previous = step == 0 ? std::string::npos : text.rfind('/', step - 1);
            const size_t start = previous == std::string::npos ? 0 : previous + 1;
            const std::string name = text.substr(start, step - start);
            if (!name.empty() && name != "..") {
                text.erase(start, step + 4 - start);
                removed = true;
                break;
            }
            search = step + 1;
        }
        if (!removed) break;
    }
    return String(text.c_str());
}

}  // namespace ShaderTool
