/*
 * Passes typed reads and writes on to a defaults store. Calls get the store from Store(), which
 * picks the test or the standard one and loads it before its first use, and named values go
 * through Key() so that reads, writes and deletes agree on the stored name. The two static
 * pointers are the state shared here, and nothing locks them.
 */
#include "Runtime/Utilities/PlayerPrefs.h"

#include "Platform/Host/Device/DefaultsStore.h"
#include "Runtime/Core/Diagnostics/Log.h"

#include <string>

namespace PlayerPrefs
{
namespace
{
using Mirel::Host::DefaultsStore;

DefaultsStore* s_TestStore = nullptr;
// The store last passed to EnsureLoaded; a different address in Store() triggers a load.
DefaultsStore* s_LoadedStore = nullptr;

// The store in use, loaded the first time it is asked for.
DefaultsStore& Store()
{
    DefaultsStore& store = s_TestStore != nullptr ? *s_TestStore : Mirel::Host::GetStandardDefaults();
    if (s_LoadedStore != &store)
    {
        // Set before loading, so a load that fails is logged once and not tried again on each
        // call.
        s_LoadedStore = &store;
        // Loaded once: the shell may have set values (the language) before the first use here.
        std::string error;
        store.EnsureLoaded(&error);
        if (!error.empty())
            MIREL_LOG_ERROR("%s", error.c_str());
    }
    return store;
}

// Since '@' is mapped, 'a@b' and 'a_b' name the same value.
std::string Key(const core::string& key)
{
    const core::string mangled = PlayerPrefsKey(key);
    return std::string(mangled.data(), mangled.size());
}
} // namespace

core::string PlayerPrefsKey(const core::string& key)
{
    core::string mangled(key);
    for (char& c : mangled)
    {
        if (c == '@')
            c = '_';
    }
    return mangled;
}

bool SetInt(const core::string& key, int32_t value)
{
    Store().SetInteger(Key(key), value);
    return true;
}

bool SetFloat(const core::string& key, float value)
{
    Store().SetFloat(Key(key), value);
    return true;
}

bool SetString(const core::string& key, const core::string& value)
{
    Store().SetText(Key(key), std::string(value.data(), value.size()));
    return true;
}

int32_t GetInt(const core::string& key, int32_t defaultValue)
{
    DefaultsStore::Value value;
    if (!Store().Get(Key(key), &value) || value.kind != DefaultsStore::Kind::Integer)
        return defaultValue;
    return value.integer;
}

float GetFloat(const core::string& key, float defaultValue)
{
    DefaultsStore::Value value;
    if (!Store().Get(Key(key), &value) || value.kind != DefaultsStore::Kind::Float)
        return defaultValue;
    return value.real;
}

core::string GetString(const core::string& key, const core::string& defaultValue)
{
    DefaultsStore::Value value;
    if (!Store().Get(Key(key), &value) || value.kind != DefaultsStore::Kind::Text)
        return defaultValue;
    return core::string(value.text.data(), value.text.size());
}

bool HasKey(const core::string& key)
{
    return Store().Has(Key(key));
}

void DeleteKey(const core::string& key)
{
    Store().Remove(Key(key));
}

void DeleteAll()
{
    DefaultsStore& store = Store();
    // These are already stored names, so they skip Key(). Values that were not set through this
    // interface are removed too.
    for (const std::string& key : store.Keys())
        store.Remove(key);
}

bool Sync()
{
    DefaultsStore& store = Store();
    std::string error;
    if (store.Sync(&error))
        return true;
    // The unread file is kept on purpose; only a failed write is an error.
    if (store.IsUnreadFileKept())
        MIREL_LOG_WARNING("%s", error.c_str());
    else
        MIREL_LOG_ERROR("%s", error.c_str());
    return false;
}

void SetStoreForTesting(Mirel::Host::DefaultsStore* store)
{
    s_TestStore = store;
    // Forces a load on next use. Without it, a new test store at the address of an earlier one
    // would pass for loaded.
    s_LoadedStore = nullptr;
}

} // namespace PlayerPrefs
