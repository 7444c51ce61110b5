/*
 * Fills the global manager table from the installed store in two start-up steps, one before the
 * graphics exist and one after. Both go slot by slot through LoadManagerSlot, which loads the
 * stored object, checks its class and writes the result into the table. That check uses the
 * table's class ids, so FillManagerClassIds has to run before either step. The second step then
 * loads the preload object and the assets file through the same store.
 */
#include "Runtime/BaseClasses/Managers/GlobalManagerLoader.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"

#include <cstdio>

namespace
{
IGlobalManagerStore* s_GlobalManagerStore = nullptr;

constexpr ClassID kPreloadDataClassID = 150;

// The managers the engine reads before the graphics exist, in load order.
constexpr int kNoGraphicsSlots[] = {
    kManagerPlayerSettings,  kManagerInputManager,    kManagerBuildSettings,
    kManagerGraphicsSettings, kManagerQualitySettings, kManagerRuntimeInitializeOnLoadManager,
};

// The object stored at localID of the file, kept only when its class is registered.
Object* LoadStoredObject(IGlobalManagerStore& store, const char* path, int64_t localID)
{
    const InstanceID instanceID = store.GetInstanceIDFromPathAndLocalID(path, localID);
    Object* object = DereferenceInstanceID(instanceID);
    if (object == nullptr || FindClassRecord(object->GetClassID()) == nullptr)
        return nullptr;
    return object;
}

// A stored object of another class is refused as well: the slot's getters hand it out as the
// slot's class, so a mistyped object there would be read as something it is not.
void LoadManagerSlot(IGlobalManagerStore& store, const char* managersPath, int slot)
{
    // Slot 10 (build settings), for example, is read from local id 11.
    Object* manager = LoadStoredObject(store, managersPath, slot + 1);
    const ClassID classID = GetManagerTable().classIDs[slot];
    // A slot without a registered class has the id -1; the sign test refuses its object before
    // IsDerivedFrom is given that id.
    if (manager != nullptr && (classID < 0 || !IsDerivedFrom(*manager, classID)))
        manager = nullptr;
    SetGlobalManager(slot, manager);
}
}

IGlobalManagerStore* GetGlobalManagerStore()
{
    return s_GlobalManagerStore;
}

void SetGlobalManagerStore(IGlobalManagerStore* store)
{
    s_GlobalManagerStore = store;
}

core::string LoadGlobalManagersNoGraphics(const char* managersPath)
{
    IGlobalManagerStore* store = s_GlobalManagerStore;
    for (int slot : kNoGraphicsSlots)
    {
        // With no store the slot keeps what it holds, so a manager set there beforehand still
        // passes the check below.
        if (store != nullptr)
            LoadManagerSlot(*store, managersPath, slot);
        if (!HasGlobalManager(slot))
        {
            char text[256];
            std::snprintf(text, sizeof(text),
                          "Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built with "
                          "mismatching\r\neditor and platform support versions.",
                          ClassIdToName(GetManagerTable().classIDs[slot]), slot);
            return core::string(text);
        }
    }
    return core::string();
}

core::string LoadGlobalManagersWithGraphics(const char* managersPath, const char* assetsPath, int32_t slotMask)
{
    IGlobalManagerStore* store = s_GlobalManagerStore;
    const ManagerTable& table = GetManagerTable();
    for (int slot = 0; slot < kFirstLevelManagerSlot; ++slot)
    {
        // Bit i selects slot i: a mask of 0x5 loads slots 0 and 2. Slots end at 22 here, so the
        // shift fits in 32 bits.
        if ((uint32_t(slotMask) & (1u << slot)) == 0 || table.classIDs[slot] == -1)
            continue;
        if (store != nullptr)
            LoadManagerSlot(*store, managersPath, slot);
        else
            SetGlobalManager(slot, nullptr);
    }

    // A null store gives a null object and so returns just below; the later uses of the store need
    // no check of their own.
    Object* preloadData = store != nullptr ? LoadStoredObject(*store, assetsPath, 1) : nullptr;
    if (preloadData == nullptr || !IsDerivedFrom(*preloadData, kPreloadDataClassID))
        return core::string("PreloadData is missing. It should always be there.");
    store->LoadPreloadedAssets(*preloadData);
    if (!store->LoadFileCompletely(assetsPath))
        return core::string("PlayerInitEngineGraphics: Loading game manager assets failed");

    store->RaiseNextInstanceID(kPersistentInstanceIdFloorAfterStartup);
    LowerRuntimeInstanceIdCounter(kRuntimeInstanceIdFloorAfterStartup);
    return core::string();
}
