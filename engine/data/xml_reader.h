// The engine's small XML tokenizer: reads a whole document into memory and hands it out
// element by element as XmlBlock records (name, attribute pairs, closing flag).
#pragma once

#include <cstddef>
#include <cstdint>

// The two readers differ in their sizes; the engine's reader never unpacks compressed text
// and takes text given from memory as it is (files are still unscrambled).
enum XmlReaderKind {
    XML_READER_GAME = 0,    // the program's databases: 65536-byte tags, 1024 attributes
    XML_READER_ENGINE = 1,  // the engine's own databases: 16384-byte tags, 512 attributes
};

enum {
    XML_READER_GAME_TOKEN_SIZE = 65536,
    XML_READER_ENGINE_TOKEN_SIZE = 16384,
    XML_READER_GAME_ATTRIBUTE_SLOTS = 1024,
    XML_READER_ENGINE_ATTRIBUTE_SLOTS = 512,
};

// One element, end tag, text or CDATA section. Text and CDATA come out nameless with one
// attribute keyed "DATA" or "CDATA" whose value is the text. Every pointer stays valid only
// until the next ReadNextBlock; callers copy what they keep.
struct XmlBlock {
    const char* name;  // element name; null for text and CDATA
    int count;         // attributes in keys/values
    const char* keys[XML_READER_GAME_ATTRIBUTE_SLOTS];
    const char* values[XML_READER_GAME_ATTRIBUTE_SLOTS];
    size_t value_lengths[XML_READER_GAME_ATTRIBUTE_SLOTS];  // strlen of each value
    uint8_t closing;  // an end tag (</a>) or a self-closing one (<a/>)
    uint8_t end_tag;  // an end tag (</a>) only: tells it apart from a self-closing tag
};

// Replaces every "&quot;" by '"', then every "&amp;" by '&', in place. No other entity is known.
void DecodeXmlEntities(char* text);

class XmlReader {
public:
    explicit XmlReader(XmlReaderKind kind = XML_READER_GAME);
    ~XmlReader();
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;

    // Reads the whole file through the file system ("rb"), unpacks and unscrambles it and
    // checks the prolog. False for a null or empty path, an unreadable file or failed
    // unscrambling (no message), or a bad prolog (a popup).
    bool OpenFile(const char* path);
    // The same over a copy of length bytes, named "FromMem"; 3 bytes or less fail.
    bool OpenMemory(const void* data, size_t length);

    // The next block, or null at the end of the document or after an error (reported
    // with a popup; the reader then stays at its end).
    XmlBlock* ReadNextBlock();
    bool IsAtEnd() const;

    // Whether a document may start without its "<?xml ... ?>" prolog (read from its first
    // tag on); off by default. Set before opening.
    void SetPrologOptional(bool optional) { prolog_optional_ = optional; }

    void ClearFileName();
    const char* GetFileName() const { return file_name_; }
    // The encoding named in the prolog, or null when it names none.
    const char* GetEncoding() const { return encoding_; }
    bool IsValid() const { return valid_ != 0; }

private:
    bool UnpackText(bool from_memory);
    bool CheckText();
    bool CheckProlog();
    void ReadEncoding(size_t prolog_start, size_t prolog_end);
    char* ReadToken();
    bool ReadPlainTag(size_t start);
    bool ReadAttributes(char* cursor);
    void DropText();
    void TokenError(const char* reason, size_t position, int character);
    void BlockError(const char* reason, int character);
    void ReportParsingError(const char* reason, size_t position, size_t line_end, int character);

    XmlReaderKind kind_;
    char* file_name_ = nullptr;
    char* encoding_ = nullptr;
    size_t text_length_ = 0;
    size_t read_position_ = 0;
    XmlBlock block_;
    char* token_ = nullptr;     // tags are assembled here
    size_t token_length_ = 0;   // length of the token ReadToken returned last
    int token_limit_ = 0;       // characters a token keeps (the buffer holds one more)
    int attribute_slots_ = 0;
    char* text_ = nullptr;      // the document, with a terminating zero
    uint8_t valid_ = 0;
    bool cdata_token_ = false;  // the last token was a CDATA section
    bool plain_block_ = false;  // the last token was a plain tag, read into the block
    bool prolog_optional_ = false;
};
