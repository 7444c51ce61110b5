#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstddef>
#include <utility>

// The field renames that let the converting read find data stored under a field's old names.

class RuntimeCallbackRegistry;

// Field renames: for a type name and the field's current name, the old names the field was
// stored under, so that the converting read still finds data written before the rename. Keys are
// ordered by byte comparison of the type name, then of the new name; the old names of one key by
// byte comparison. Entries keep the given text pointers, so callers pass texts that outlive the
// set (string literals). One global set lives from start-up to shut-down (filled during start-up,
// read without a lock afterwards); a converting read may also carry a set of its own.
class FieldRenames
{
public:
    struct Entry
    {
        const char* typeName;
        const char* newName;
        const char* oldName;
    };
    using Range = std::pair<const Entry*, const Entry*>;

    explicit FieldRenames(MemoryLabel label = kMemSerialization) : m_Entries(label) {}

    // Adding a rename that is already present changes nothing.
    void Add(const char* typeName, const char* oldName, const char* newName);

    // The entries of (type name, new name), in old-name order; an empty range when there are none.
    Range Find(const char* typeName, const char* newName) const;

    static bool Contains(const Range& range, const char* oldName);

    size_t GetCount() const { return m_Entries.size(); }

private:
    dynamic_array<Entry> m_Entries;
};

// The global set; null before start-up and after shut-down.
const FieldRenames* GetFieldRenameRegistry();

// Adds to the global set. Classes call it from their start-up registration, before any file is read.
void RegisterFieldRename(const char* typeName, const char* oldName, const char* newName);

// The field renames' runtime module: the global set with the built-in renames, from start-up to
// clean-up (order -1, ahead of the classes that add to it).
void RegisterRenameRegistryModule(RuntimeCallbackRegistry& registry);
