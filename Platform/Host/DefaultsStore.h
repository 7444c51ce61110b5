#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The phone's per-application defaults database, on Linux: a typed key-value store kept in one
// file of our own. Every value remembers whether it was written as an integer, a float or a text,
// because readers only accept the kind that was written.
//
// Changes live in memory until Sync, which writes the whole store to a temporary file beside the
// store, flushes it to disk and renames it over the store. A failed write leaves the previous
// file whole; a torn or corrupt file found on load is set aside and the store starts empty.
//
// Any thread may call it (one lock); the player calls it from the main thread.
namespace Mirel::Host
{

class DefaultsStore
{
public:
    enum class Kind : uint8_t
    {
        Integer = 1,
        Float = 2,
        Text = 3,
    };

    struct Value
    {
        Kind kind = Kind::Integer;
        int32_t integer = 0;
        float real = 0.0f;
        std::string text;
    };

    enum class LoadResult
    {
        Loaded,  // the file was read
        Missing, // no file yet: an empty store
        Corrupt, // the file was set aside as path + ".corrupt"; an empty store
        Failed,  // the file exists but could not be read; an empty store, the file left alone
    };

    // A store backed by the file at path; nothing is read until Load. An empty path keeps the
    // store in memory only, and Sync then reports failure.
    explicit DefaultsStore(std::string path);

    // Reads the file, replacing what the store holds. error receives a one-line reason for
    // Corrupt and Failed.
    LoadResult Load(std::string* error = nullptr);

    // Writes the store when it changed since the last load or write. False, with a one-line
    // reason in error, when the file could not be written; the previous file is then unchanged
    // and the changes stay pending for the next Sync.
    bool Sync(std::string* error = nullptr);

    void SetInteger(const std::string& key, int32_t value);
    void SetFloat(const std::string& key, float value);
    void SetText(const std::string& key, const std::string& value);

    // False when nothing is stored under the key.
    bool Get(const std::string& key, Value* value) const;
    bool Has(const std::string& key) const;
    void Remove(const std::string& key);
    std::vector<std::string> Keys() const;

    const std::string& GetPath() const { return m_Path; }

    // The file's bytes, both ways. Parse is false for anything that is not a whole, undamaged
    // store file; values is then left partly filled.
    static bool ParseFile(const std::string& bytes, std::map<std::string, Value>* values);
    static std::string SerializeFile(const std::map<std::string, Value>& values);

private:
    void Store(const std::string& key, Value value);

    std::string m_Path;
    std::map<std::string, Value> m_Values;
    bool m_Dirty = false;
    mutable std::mutex m_Mutex;
};

// The player's own store, at GetStandardDefaultsPath(); not loaded until its owner calls Load.
DefaultsStore& GetStandardDefaults();

// "<library folder>/Preferences/PlayerPrefs.dat"; empty when the host has no library folder.
// The Preferences folder is created with mode 0700 when the store is first written.
std::string GetStandardDefaultsPath();

} // namespace Mirel::Host
