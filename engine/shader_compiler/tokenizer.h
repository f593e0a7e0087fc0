// The shader lexer: cuts shader text into tokens for the language parser and
// the preprocessor, following file markers and reporting faults to the log.
#pragma once

#include <cstdint>

#include "engine/core/string.h"
#include "engine/shader_compiler/keyword_table.h"
#include "engine/shader_compiler/message_log.h"
#include "engine/shader_compiler/shader_description.h"
#include "engine/shader_compiler/struct_table.h"
#include "engine/shader_compiler/token.h"

namespace ShaderTool {

// Reads one text at a time; one thread at a time. Bad input never stops
// reading: the fault goes to the log and the next character is read.
// Columns are counted from 1; the shown column counts a tab as four.
class Tokenizer {
public:
    explicit Tokenizer(MessageLog* log = nullptr);
    virtual ~Tokenizer() {}
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    // Starts on the source's code: fileName, line from the source, column 1.
    // With copy set the text read is StripComments of the code (kept in
    // ownText); otherwise the source's code itself, which must outlive the
    // reading. position and tabCount stay as they are (0 after Reset).
    virtual void Begin(const ShaderSource& source, bool copy);
    // Forgets the text: no source, counters and token position 0.
    virtual void Reset();
    // Reads one token into token (which the caller cleared); kind 0 at the end.
    virtual void NextToken(Token* token);
    // The table identifiers are looked up in: the language table here.
    virtual const KeywordTable* GetKeywordTable();

    // Begin with the parts of a source: file name, code and first line.
    void BeginText(const char* file, const String& code, int32_t firstLine, bool copy);

    // The lexer's steps, for readers that build on it.
    // The next character as unsigned (0 at the end), advancing the position.
    int ReadChar();
    // Undoes the read of c; nothing for 0 (the end of the text).
    void PushBack(int c);
    // Stores the current line and shown column as the token's start.
    void MarkTokenStart(Token* token);
    // Reads one token whose first character c was just read (no whitespace).
    void ReadTokenFrom(int c, Token* token);
    // Reads a file marker after its "@f" and continues on the next line.
    void ReadFileMarker();
    // Appends c to the token's text, or drops it with the length message.
    void AppendChar(Token* token, int c);
    // "%s(%i:%i) error: %s\n" at the token's start.
    void Report(const char* message);

    String fileName;
    const String* source = nullptr;  // not owned: the caller's text or ownText
    String ownText;
    int32_t column = 0;
    int32_t line = 0;
    int32_t length = 0;
    int32_t position = 0;
    int32_t tabCount = 0;
    uint32_t tokenColumn = 0;
    uint32_t tokenLine = 0;
    unsigned char rejectLeadingUnderscore = 0;
    unsigned char reportLengthError = 0;
    MessageLog* log = nullptr;                // not owned
    const StructTable* userTypes = nullptr;   // not owned; may be null

private:
    void ReadIdentifier(int c, Token* token);
    void ReadNumber(int c, Token* token);
    void ReadFloatRest(int c, Token* token);
    void EndInteger(int next, Token* token);
    void ReadStringLiteral(Token* token);
    void ReadOperator(int c, Token* token);
};

}  // namespace ShaderTool
