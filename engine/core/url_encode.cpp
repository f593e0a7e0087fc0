#include "engine/core/url_encode.h"

#include <string>

namespace {

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

void UrlEncode(String* text) {
    if (!text || text->IsEmpty()) return;
    static const char kHex[] = "0123456789ABCDEF";
    const char* source = text->c_str();
    std::string encoded;
    encoded.reserve(static_cast<size_t>(text->Length()) * 3);
    for (int i = 0; i < text->Length(); i++) {
        const unsigned char c = static_cast<unsigned char>(source[i]);
        if (c == '\r') continue;
        if (Unreserved(c)) {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[c >> 4]);
            encoded.push_back(kHex[c & 15]);
        }
    }
    text->Assign(encoded.c_str());
}
