// The shader lexer: cuts shader text into tokens for the language parser and
// the preprocessor, following file markers and reporting faults to the log.
#include "engine/shader_compiler/tokenizer.h"

#include <climits>
#include <cstdlib>

#include "engine/shader_compiler/strip_comments.h"

namespace ShaderTool {

namespace {

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsNameChar(int c) { return c == '_' || IsLetter(c) || IsDigit(c); }

}  // namespace

Tokenizer::Tokenizer(MessageLog* messageLog) : log(messageLog) {}

void Tokenizer::Begin(const ShaderSource& shaderSource, bool copy) {
    BeginText(shaderSource.file.c_str(), shaderSource.code, shaderSource.line, copy);
}

void Tokenizer::BeginText(const char* file, const String& code, int32_t firstLine, bool copy) {
    InitializeLanguageKeywords();
    fileName = file ? file : "";
    line = firstLine;
    column = 1;
    if (copy) {
        ownText = StripComments(code.c_str());
        source = &ownText;
    } else {
        source = &code;
    }
    // The length of the text actually read: cleaning may shorten it.
    length = source->Length();
}

void Tokenizer::Reset() {
    source = nullptr;
    ownText = "";
    column = 0;
    line = 0;
    length = 0;
    position = 0;
    tabCount = 0;
    tokenColumn = 0;
    tokenLine = 0;
}

const KeywordTable* Tokenizer::GetKeywordTable() { return &LanguageKeywords(); }

int Tokenizer::ReadChar() {
    if (!source || position < 0 || position >= length || position >= source->Length()) return 0;
    int c = static_cast<unsigned char>(source->c_str()[position]);
    position++;
    column++;
    if (c == '\n') {
        if (line < INT_MAX) line++;
        column = 1;
        tabCount = 0;
    } else if (c == '\t') {
        tabCount++;
    }
    return c;
}

void Tokenizer::PushBack(int c) {
    if (c == 0 || position <= 0) return;
    position--;
    column--;
    if (c == '\t') {
        tabCount--;
    } else if (c == '\n') {
        // Back on the previous line: recount its columns and tabs.
        line--;
        const char* text = source->c_str();
        int start = position;
        while (start > 0 && text[start - 1] != '\n') start--;
        column = position - start + 1;
        tabCount = 0;
        for (int i = start; i < position; i++) {
            if (text[i] == '\t') tabCount++;
        }
    }
}

void Tokenizer::MarkTokenStart(Token* token) {
    tokenLine = static_cast<uint32_t>(line);
    tokenColumn = static_cast<uint32_t>(column + 3 * tabCount);
    token->line = tokenLine;
    token->column = tokenColumn;
}

void Tokenizer::Report(const char* message) {
    if (log) log->AddError(fileName.c_str(), static_cast<int>(tokenLine), static_cast<int>(tokenColumn), message);
}

void Tokenizer::AppendChar(Token* token, int c) {
    if (token->length < 0) token->length = 0;
    if (token->length >= kMaxTokenLength) {
        if (reportLengthError) {
            String message = String::Format("too many characters in token (maximum is %i).", kMaxTokenLength);
            Report(message.c_str());
            reportLengthError = 0;
        }
        return;
    }
    token->text[token->length++] = static_cast<char>(c);
    token->text[token->length] = 0;
}

void Tokenizer::NextToken(Token* token) {
    MarkTokenStart(token);
    reportLengthError = 1;
    for (;;) {
        int c = ReadChar();
        if (c == ' ' || c == '\t' || c == '\n') {
            MarkTokenStart(token);
            continue;
        }
        if (c == '@') {
            // "@f" starts a file marker; "@" and any other character are skipped.
            if (ReadChar() == 'f') ReadFileMarker();
            MarkTokenStart(token);
            continue;
        }
        ReadTokenFrom(c, token);
        return;
    }
}

void Tokenizer::ReadTokenFrom(int c, Token* token) {
    if (c == 0) {
        token->kind = kTokenEnd;
    } else if (c == '"') {
        ReadStringLiteral(token);
    } else if (IsDigit(c)) {
        ReadNumber(c, token);
    } else if (c == '_' || IsLetter(c)) {
        ReadIdentifier(c, token);
    } else if (c == '.') {
        int next = ReadChar();
        PushBack(next);
        if (IsDigit(next)) {
            ReadFloatRest(c, token);
        } else {
            token->kind = kTokenPeriod;
        }
    } else {
        ReadOperator(c, token);
    }
}

void Tokenizer::ReadIdentifier(int c, Token* token) {
    while (IsNameChar(c)) {
        AppendChar(token, c);
        c = ReadChar();
    }
    PushBack(c);

    int32_t kind = GetKeywordTable()->Find(token->text);
    if (kind == kTokenReserved) {
        String message = String::Format("'%s' is a reserved word.", token->text);
        Report(message.c_str());
    }
    if (kind != 0) {
        token->kind = kind;
        return;
    }
    token->kind = (userTypes && userTypes->Has(token->text)) ? kTokenUserType : kTokenIdentifier;
    if (rejectLeadingUnderscore && token->text[0] == '_') Report("identifiers must not start with an underscore.");
}

void Tokenizer::ReadNumber(int c, Token* token) {
    AppendChar(token, c);
    int next = ReadChar();

    if (c != '0') {
        // Decimal.
        while (IsDigit(next)) {
            AppendChar(token, next);
            next = ReadChar();
        }
        if (next == '.' || next == 'e' || next == 'E') {
            ReadFloatRest(next, token);
        } else {
            EndInteger(next, token);
        }
        return;
    }

    if (next == 'x' || next == 'X') {
        AppendChar(token, next);
        next = ReadChar();
        while (IsHexDigit(next)) {
            AppendChar(token, next);
            next = ReadChar();
        }
        EndInteger(next, token);
        return;
    }

    // Octal: an 8 or 9 marks it bad, and then only further 8s and 9s follow.
    bool bad = false;
    for (;;) {
        if (!bad && next >= '0' && next <= '7') {
            AppendChar(token, next);
        } else if (next == '8' || next == '9') {
            AppendChar(token, next);
            bad = true;
        } else {
            break;
        }
        next = ReadChar();
    }
    if (next == '.' || next == 'e' || next == 'E') {
        ReadFloatRest(next, token);
        return;
    }
    if (bad) Report("unexpected digit in octal literal.");
    EndInteger(next, token);
}

// next is the character after an integer literal's digits: a "u" or "U" suffix makes it
// unsigned, anything else is left for the next token.
void Tokenizer::EndInteger(int next, Token* token) {
    if (next == 'u' || next == 'U') {
        AppendChar(token, next);
        token->kind = kTokenUIntConstant;
    } else {
        PushBack(next);
        token->kind = kTokenIntConstant;
    }
}

// c is the ".", "e" or "E" just read after the literal's digits (if any).
void Tokenizer::ReadFloatRest(int c, Token* token) {
    token->kind = kTokenFloatConstant;
    if (c == '.') {
        AppendChar(token, c);
        c = ReadChar();
        while (IsDigit(c)) {
            AppendChar(token, c);
            c = ReadChar();
        }
    }
    if (c == 'e' || c == 'E') {
        AppendChar(token, c);
        c = ReadChar();
        if (c == '+' || c == '-') {
            AppendChar(token, c);
            c = ReadChar();
        }
        if (!IsDigit(c)) {
            Report("unexpected character in floating point literal.");
            PushBack(c);
            return;
        }
        while (IsDigit(c)) {
            AppendChar(token, c);
            c = ReadChar();
        }
    }
    if (c == 'f' || c == 'F') {
        AppendChar(token, c);
    } else {
        PushBack(c);
    }
}

void Tokenizer::ReadStringLiteral(Token* token) {
    for (;;) {
        int c = ReadChar();
        if (c == '"') {
            token->kind = kTokenStringLiteral;
            return;
        }
        if (c == 0) return;
        if (c == '\n') {
            // Unterminated: the kind stays the caller's, the newline is read next.
            PushBack(c);
            return;
        }
        AppendChar(token, c);
    }
}

void Tokenizer::ReadOperator(int c, Token* token) {
    // The kind when "=" follows, else the plain kind.
    auto withEqual = [this](int32_t equalKind, int32_t plainKind) {
        int next = ReadChar();
        if (next == '=') return equalKind;
        PushBack(next);
        return plainKind;
    };
    // Doubled ("&&"), with "=" ("&="), or plain ("&").
    auto doubledOrEqual = [this](int self, int32_t doubledKind, int32_t equalKind, int32_t plainKind) {
        int next = ReadChar();
        if (next == self) return doubledKind;
        if (next == '=') return equalKind;
        PushBack(next);
        return plainKind;
    };
    // "<=", "<<", "<<=" or "<" (and the same for ">").
    auto shiftOrCompare = [this](int self, int32_t compareKind, int32_t shiftKind, int32_t shiftAssignKind,
                                 int32_t plainKind) {
        int next = ReadChar();
        if (next == '=') return compareKind;
        if (next == self) {
            int after = ReadChar();
            if (after == '=') return shiftAssignKind;
            PushBack(after);
            return shiftKind;
        }
        PushBack(next);
        return plainKind;
    };

    int32_t kind;
    switch (c) {
    case '(': kind = kTokenLeftParenthesis; break;
    case ')': kind = kTokenRightParenthesis; break;
    case '[': kind = kTokenLeftBracket; break;
    case ']': kind = kTokenRightBracket; break;
    case '{': kind = kTokenLeftBrace; break;
    case '}': kind = kTokenRightBrace; break;
    case ',': kind = kTokenComma; break;
    case ':': kind = kTokenColon; break;
    case ';': kind = kTokenSemicolon; break;
    case '?': kind = kTokenQuestion; break;
    case '~': kind = kTokenTilde; break;
    case '#': kind = kTokenHash; break;
    case '!': kind = withEqual(kTokenNotEqualOp, kTokenExclamation); break;
    case '%': kind = withEqual(kTokenAssignModulo, kTokenPercent); break;
    case '*': kind = withEqual(kTokenAssignMultiply, kTokenAsterisk); break;
    case '/': kind = withEqual(kTokenAssignDivide, kTokenSlash); break;
    case '=': kind = withEqual(kTokenEqualOp, kTokenEqual); break;
    case '^': kind = withEqual(kTokenAssignXor, kTokenCaret); break;
    case '&': kind = doubledOrEqual('&', kTokenLogicalAndOp, kTokenAssignAnd, kTokenAmpersand); break;
    case '|': kind = doubledOrEqual('|', kTokenLogicalOrOp, kTokenAssignOr, kTokenVerticalBar); break;
    case '+': kind = doubledOrEqual('+', kTokenIncreaseOp, kTokenAssignAdd, kTokenPlus); break;
    case '-': kind = doubledOrEqual('-', kTokenDecreaseOp, kTokenAssignSubtract, kTokenDash); break;
    case '<':
        kind = shiftOrCompare('<', kTokenLessThanEqualOp, kTokenLeftShiftOp, kTokenAssignLeftShift,
                              kTokenLeftChevron);
        break;
    case '>':
        kind = shiftOrCompare('>', kTokenGreaterThanEqualOp, kTokenRightShiftOp, kTokenAssignRightShift,
                              kTokenRightChevron);
        break;
    default:
        // A character that starts no token is its own kind, 1..255.
        kind = c;
        break;
    }
    token->kind = kind;
}

void Tokenizer::ReadFileMarker() {
    // Skips one character of the marker line; a newline is left for the end.
    auto skipOnLine = [this]() {
        int c = ReadChar();
        if (c == '\n') PushBack(c);
        return c;
    };

    skipOnLine();  // the space
    skipOnLine();  // the opening quote

    // The name, up to the closing quote, the newline or the end of the text.
    int start = position;
    int end = position;
    for (;;) {
        end = position;
        int c = ReadChar();
        if (c == '\n') PushBack(c);
        if (c == 0 || c == '"' || c == '\n') break;
    }
    fileName = source ? source->Substring(start, end - start) : String("");

    skipOnLine();  // the space

    // The first character whatever it is, then a run of digits.
    char digits[24];
    int count = 0;
    int c = skipOnLine();
    if (c != '\n' && c != 0) {
        digits[count++] = static_cast<char>(c);
        for (c = ReadChar(); IsDigit(c); c = ReadChar()) {
            if (count < static_cast<int>(sizeof(digits)) - 1) digits[count++] = static_cast<char>(c);
        }
        PushBack(c);
    }
    digits[count] = 0;
    long number = strtol(digits, nullptr, 10);
    if (number > INT_MAX) number = INT_MAX;
    if (number < INT_MIN) number = INT_MIN;

    // The rest of the marker line, its newline included.
    do {
        c = ReadChar();
    } while (c != '\n' && c != 0);

    line = static_cast<int32_t>(number);
    column = 1;
    tabCount = 0;
}

}  // namespace ShaderTool
