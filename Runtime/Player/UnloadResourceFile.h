#pragma once

// Unloading an asset bundle's archive and its serialized files.

class AssetBundle;
class RuntimeCallbackRegistry;

// Unloads a bundle's archive: takes the bundle out of the manager, closes the archive's serialized
// files in the persistent manager (with unloadAllLoadedObjects also deleting every object loaded
// from them; otherwise those objects stay, without a file), unmounts and releases the archive and
// deletes a bundle's temporary data file. A second call logs that the file is already unloaded.
// Main thread.
void UnloadResourceFile(AssetBundle& bundle, bool unloadAllLoadedObjects);

// Start-up installs UnloadResourceFile as the unloader of bundles that fail to load; clean-up
// removes it.
void RegisterUnloadResourceFileModule(RuntimeCallbackRegistry& registry);
