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
// Changes live in memory until Sync, which writes the whole store to a temporary file of its own
// beside the store, flushes it to disk and renames it over the store, holding an advisory lock
// on "<path>.lock" meanwhile, so that processes saving one store take turns and the file is always
// whole. A failed write leaves the previous file whole; a torn or corrupt file found on load is
// set aside under a name of its own and the store starts empty; a file that exists but could not
// be read is never overwritten by this store.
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
        Corrupt, // the file was set aside as path + ".corrupt" (".corrupt.1", ... when that name is
                 // taken: no earlier copy is replaced); an empty store
        Failed,  // the file exists but could not be read; an empty store, the file left alone and
                 // never written by Sync until a later Load reads it
    };

    // A store backed by the file at path; nothing is read until Load. An empty path keeps the
    // store in memory only, and Sync then reports failure.
    explicit DefaultsStore(std::string path);

    // Reads the file, replacing what the store holds. error receives a one-line reason for
    // Corrupt and Failed.
    LoadResult Load(std::string* error = nullptr);
    // Loads the file unless a load has happened already, so that values set before a lazy first
    // use are not cleared by it. The first load's reason, if any, goes to the first caller that
    // asks for it; the result is the first load's.
    LoadResult EnsureLoaded(std::string* error = nullptr);
    // True after a load that could not read the file: Sync refuses to replace it.
    bool IsUnreadFileKept() const;

    // Writes the store when it changed since the last load or write. False, with a one-line
    // reason in error, when the file could not be written, or must not be (IsUnreadFileKept);
    // the previous file is then unchanged and the changes stay pending for the next Sync.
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

    LoadResult LoadLocked(std::string* error);

    std::string m_Path;
    std::map<std::string, Value> m_Values;
    bool m_Dirty = false;
    bool m_Loaded = false;
    bool m_UnreadFileKept = false;
    LoadResult m_FirstLoadResult = LoadResult::Missing;
    // The first load's reason, until a caller takes it.
    std::string m_FirstLoadError;
    mutable std::mutex m_Mutex;
};

// The player's own store, at GetStandardDefaultsPath(); not loaded until its first user calls
// EnsureLoaded (or Load).
DefaultsStore& GetStandardDefaults();

// "<library folder>/Preferences/PlayerPrefs.dat"; empty when the host has no library folder.
// The Preferences folder is created with mode 0700 when the store is first written.
std::string GetStandardDefaultsPath();

} // namespace Mirel::Host
