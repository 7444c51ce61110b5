#pragma once

// The internal calls of the player preferences ("MirelEngine.PlayerPrefs::..."): typed writes
// (always successful), typed reads that give the caller's default for a value of another kind,
// the key test, deletion and the save, over the preferences store. Every "@" of a key names the
// same preference as "_".
void RegisterPlayerPrefsBindings();
