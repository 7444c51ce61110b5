#pragma once

#include "Runtime/Core/Containers/String.h"

#include <cstdint>

// Player preferences: small named values that survive restarts.

namespace Mirel::Host
{
class DefaultsStore;
}

// Small named values (integers, floats, texts) that survive restarts, kept in the host's defaults
// store. A value is read back only as the kind it was written as; any other read gives the
// caller's default. Keys are case-sensitive and every '@' in them is stored as '_'.
//
// Main thread only. The store is loaded on first use; a damaged store file is reported once and
// replaced by empty preferences. Changes reach the disk on Sync (the script "Save" call), on each
// pause or resume of the player, and at shut-down.
namespace PlayerPrefs
{

// Always true: the store accepts every value.
bool SetInt(const core::string& key, int32_t value);
bool SetFloat(const core::string& key, float value);
bool SetString(const core::string& key, const core::string& value);

int32_t GetInt(const core::string& key, int32_t defaultValue = 0);
float GetFloat(const core::string& key, float defaultValue = 0.0f);
core::string GetString(const core::string& key, const core::string& defaultValue = core::string());

bool HasKey(const core::string& key);
void DeleteKey(const core::string& key);
void DeleteAll();

// Writes pending changes. A failed write is logged and leaves the previous file whole; the
// changes stay pending for the next Sync. Returns whether the store is now on disk.
bool Sync();

// The stored form of a key: every '@' replaced by '_'.
core::string PlayerPrefsKey(const core::string& key);

// Seam for tests: while a store is installed it is used in place of the player's own (it is
// loaded on first use like the standard one). Null restores the standard store.
void SetStoreForTesting(Mirel::Host::DefaultsStore* store);

} // namespace PlayerPrefs
