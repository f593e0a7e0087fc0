// The ';'-separated field reader: one byte per file-system read, header row first.
#include "engine/data/csv_reader.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/file_system.h"

CSVReader::CSVReader()
    : column_count_(0), header_(nullptr), file_(nullptr), separator_(';'), row_end_('\n'), size_(0), read_(0) {}

CSVReader::~CSVReader() { Close(); }

bool CSVReader::Open(const char* path) {
    Close();
    if (!path || !dr || !dr->fs) return false;
    file_ = dr->fs->DR_FileSystem_OpenFile(path, "r");
    if (!file_) return false;
    size_ = file_->size > 0 ? static_cast<uint64_t>(file_->size) : 0;
    read_ = 0;
    const int64_t start = dr->fs->DR_FileSystem_GetFilePosition(file_);

    // Count the columns of the first row.
    int columns = 0;
    char byte;
    while (ReadByte(&byte)) {
        if (byte == separator_) {
            columns++;
        } else if (byte == row_end_) {
            columns++;
            break;
        }
    }
    dr->fs->DR_FileSystem_SeekFile(file_, static_cast<int32_t>(start), 0);
    read_ = 0;

    // Read the names.
    if (columns > 0) {
        header_ = static_cast<char**>(calloc(static_cast<size_t>(columns), sizeof(char*)));
        if (!header_) {
            Close();
            return false;
        }
        column_count_ = columns;
    }
    char name[kMaxColumnName + 1];
    for (int i = 0; i < columns; i++) {
        int stored = IsAtEnd() ? -1 : ReadInto(name, kMaxColumnName);
        if (stored < 0) name[0] = '\0';
        const size_t length = strlen(name);
        header_[i] = static_cast<char*>(malloc(length + 1));
        if (!header_[i]) {
            Close();
            return false;
        }
        memcpy(header_[i], name, length + 1);
    }
    return true;
}

char* CSVReader::ReadField(char* buffer, int max) {
    if (!file_ || max < 1 || !buffer || column_count_ == 0 || IsAtEnd()) return nullptr;
    return ReadInto(buffer, max) < 0 ? nullptr : buffer;
}

const char* CSVReader::GetColumnName(int index) const {
    if (!header_ || index < 0 || index >= column_count_) return nullptr;
    return header_[index];
}

void CSVReader::Close() {
    if (file_) dr->fs->DR_FileSystem_CloseFile(file_);
    file_ = nullptr;
    if (header_) {
        for (int i = 0; i < column_count_; i++) free(header_[i]);
        free(header_);
    }
    header_ = nullptr;
    column_count_ = 0;
}

bool CSVReader::ReadByte(char* byte) {
    if (read_ >= size_) return false;
    if (dr->fs->DR_FileSystem_ReadFile(byte, 1, file_) != 1) {
        read_ = size_;  // a read error ends the text like the end of the file
        return false;
    }
    read_++;
    return true;
}

int CSVReader::ReadInto(char* buffer, int max) {
    int stored = 0;
    char byte;
    while (ReadByte(&byte)) {
        if (byte == separator_ || byte == row_end_) {
            buffer[stored] = '\0';
            return stored;
        }
        if (byte != '\r' && stored < max) buffer[stored++] = byte;
        if (IsAtEnd()) break;
    }
    // The field ended at the end of the file.
    if (stored < 1) return -1;
    buffer[stored] = '\0';
    return stored;
}
