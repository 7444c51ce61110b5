#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/String.h"

// What loading the global managers needs from the persistent manager, until that manager exists.
// Set by whoever owns the store; main thread during start-up, the store takes its own locks.
class IGlobalManagerStore
{
public:
    virtual ~IGlobalManagerStore() = default;
    // The instance id of the object stored at localID in the file; the mapping is made when new.
    virtual InstanceID GetInstanceIDFromPathAndLocalID(const char* path, int64_t localID) = 0;
    // Loads every asset the preload object lists.
    virtual void LoadPreloadedAssets(Object& preloadData) = 0;
    // Loads every object of the file; false when that fails.
    virtual bool LoadFileCompletely(const char* path) = 0;
    // The next positive id the store hands out becomes at least minimum.
    virtual void RaiseNextInstanceID(InstanceID minimum) = 0;
};
IGlobalManagerStore* GetGlobalManagerStore();
void SetGlobalManagerStore(IGlobalManagerStore* store);

// The positive ids continue no lower than this once the managers and their assets are loaded.
constexpr InstanceID kPersistentInstanceIdFloorAfterStartup = 10000;

// Engine start without graphics: loads the managers needed to configure the engine (player,
// input, build, graphics and quality settings, the start-up method list) from the managers file.
// Returns an error text, empty on success; the first missing or mistyped manager stops the step.
core::string LoadGlobalManagersNoGraphics(const char* managersPath);

// Graphics start-up: loads every global manager slot set in slotMask whose class is registered
// (missing ones stay null silently), then the preload object at local id 1 of the assets file,
// its assets and the whole assets file, and raises the id ranges. Returns an error text, empty on
// success; on failure the id ranges are left as they were.
core::string LoadGlobalManagersWithGraphics(const char* managersPath, const char* assetsPath, int32_t slotMask);
