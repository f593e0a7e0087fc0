// The structure types a shader declares, as the parser records them: each
// structure name maps member names to their declared types.
#pragma once

#include <cstring>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/shader_compiler/variable_type.h"

namespace ShaderTool {

// Names are exact, case-sensitive and unique within their map. Entries are
// held by pointer, so pointers returned stay valid until Clear.
class StructTable {
public:
    struct Member {
        String name;
        VariableType type;
    };
    struct Entry {
        String name;
        Array<Member> members;

        const VariableType* FindMember(const char* memberName) const {
            if (!memberName) return nullptr;
            for (const Member& member : members) {
                if (strcmp(member.name.c_str(), memberName) == 0) return &member.type;
            }
            return nullptr;
        }
        // False when the structure has that member already.
        bool AddMember(const char* memberName, const VariableType& type) {
            if (!memberName || FindMember(memberName)) return false;
            Member member;
            member.name = memberName;
            member.type = type;
            members.Add(member);
            return true;
        }
    };

    StructTable() {}
    ~StructTable() { Clear(); }
    StructTable(const StructTable&) = delete;
    StructTable& operator=(const StructTable&) = delete;

    // A new, empty structure; null when the name is taken (or null).
    Entry* Add(const char* name) {
        if (!name || Find(name)) return nullptr;
        Entry* entry = new Entry;
        entry->name = name;
        entries.Add(entry);
        return entry;
    }
    // The structure of that name, made empty when missing; an existing one
    // keeps its members. Null only for a null name.
    Entry* FindOrAdd(const char* name) {
        if (!name) return nullptr;
        Entry* entry = Find(name);
        return entry ? entry : Add(name);
    }
    const Entry* Find(const char* name) const {
        if (!name) return nullptr;
        for (const Entry* entry : entries) {
            if (strcmp(entry->name.c_str(), name) == 0) return entry;
        }
        return nullptr;
    }
    Entry* Find(const char* name) {
        return const_cast<Entry*>(static_cast<const StructTable*>(this)->Find(name));
    }
    bool Has(const char* name) const { return Find(name) != nullptr; }
    // The declared type of a member, or null when structure or member is missing.
    const VariableType* FindMember(const char* structName, const char* memberName) const {
        const Entry* entry = Find(structName);
        return entry ? entry->FindMember(memberName) : nullptr;
    }
    void Clear() {
        for (Entry* entry : entries) delete entry;
        entries.Clear();
    }
    int Count() const { return entries.Count(); }

    Array<Entry*> entries;
};

// A copy of the member's declared type (with its own struct name), or the
// default type (base None) when the structure or the member is unknown.
// Reports nothing. (Also known as StructTable::GetMemberType.)
inline VariableType GetStructMemberType(const StructTable& table, const char* structName, const char* memberName) {
    const VariableType* type = table.FindMember(structName, memberName);
    return type ? *type : VariableType();
}

}  // namespace ShaderTool
