// The texts an editor screen last wrote into its fields, by field name. A field whose text is
// still the one written is not read back, so merely viewing a value never rounds it to its
// shown form; once the user changes a field it is read from then on, whatever it holds, until
// the screen writes it again.
#pragma once

#include <map>
#include <string>

class EditorWrittenTexts {
public:
    void Remember(const char* name, const char* text) { texts_[name ? name : ""] = text ? text : ""; }
    // Whether the field's text is to be read: none was written, or it differs from the written
    // one (the field then counts as changed until written again).
    bool Changed(const char* name, const char* text) {
        const auto written = texts_.find(name ? name : "");
        if (written == texts_.end()) return true;
        if (written->second == (text ? text : "")) return false;
        texts_.erase(written);
        return true;
    }
    void Forget() { texts_.clear(); }

private:
    std::map<std::string, std::string> texts_;
};
