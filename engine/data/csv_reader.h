// A small reader of ';'-separated text through the engine's file system: the first row
// names the columns, then fields are taken one by one. No quoting, no escaping.
#pragma once

#include <cstdint>

struct dr_file_t;

class CSVReader {
public:
    // Longest header text kept; the rest of a longer name is skipped.
    static const int kMaxColumnName = 511;

    CSVReader();
    ~CSVReader();
    CSVReader(const CSVReader&) = delete;
    CSVReader& operator=(const CSVReader&) = delete;

    // Opens the file ("r") and reads its header row: each ';' of the first row adds a
    // column and its row end adds one more (a file without a row end counts only its
    // separators). Afterwards the file stands at the second row. False when the file
    // cannot be opened or the header cannot be stored.
    bool Open(const char* path);
    // The next field into buffer (max + 1 bytes), zero-terminated, or null when there is
    // no further field. ';' and row ends both end a field, '\r' is dropped, characters past
    // max are dropped. A field cut off by the end of the file is returned when it holds at
    // least one character.
    char* ReadField(char* buffer, int max);
    // True once every byte of the file was read. A file with text but no column never
    // gets there through ReadField, which gives null at once: callers stop on their own.
    bool IsAtEnd() const { return read_ >= size_; }
    int GetColumnCount() const { return column_count_; }
    // Null for an index outside 0..count-1 or when there is no header.
    const char* GetColumnName(int index) const;
    // Closes the file and frees the header.
    void Close();

private:
    // Reads one byte; false at the end of the file or on a read error (which then counts
    // as the end).
    bool ReadByte(char* byte);
    // Reads the next field into buffer as ReadField does; gives the characters stored,
    // or -1 when the field ended at the end of the file with nothing stored.
    int ReadInto(char* buffer, int max);

    int column_count_;
    char** header_;  // column_count_ texts, each malloc'd
    dr_file_t* file_;
    int separator_;  // ';'
    int row_end_;    // '\n'
    uint64_t size_;  // bytes in the file when opened
    uint64_t read_;  // bytes read so far
};
