#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Diagnostics/Assert.h"

// The fixed slots of the global manager table. Slots below kFirstLevelManagerSlot hold the
// project-wide managers stored in the player data, where the object of slot i has the local id
// i + 1; the others hold the managers of the loaded scene.
enum ManagerSlot : int
{
    kManagerPlayerSettings = 0,
    kManagerInputManager = 1,
    kManagerTagManager = 2,
    kManagerAudioManager = 3,
    kManagerScriptMapper = 4,
    kManagerMonoManager = 5,
    kManagerGraphicsSettings = 6,
    kManagerTimeManager = 7,
    kManagerDelayedCallManager = 8,
    kManagerPhysicsManager = 9,
    kManagerBuildSettings = 10,
    kManagerQualitySettings = 11,
    kManagerResourceManager = 12,
    kManagerNetworkManager = 13,
    kManagerMasterServerInterface = 14,
    kManagerNavMeshAreas = 15,
    kManagerPhysics2DSettings = 16,
    kManagerAdsSettings = 17,
    kManagerClusterInputManager = 18,
    kManagerRuntimeInitializeOnLoadManager = 19,
    kManagerCloudWebServicesManager = 20,
    kManagerAnalyticsManager = 21,
    kManagerConnectSettings = 22,
    kManagerSceneSettings = 23,
    kManagerRenderSettings = 24,
    kManagerLightmapSettings = 25,
    kManagerNavMeshSettings = 26,
    kManagerCount = 27,
    kFirstLevelManagerSlot = kManagerSceneSettings,
};

// The global manager table, one per process: the manager of each slot (null when absent) and the
// class id each slot expects (-1 when no registered class carries the slot's name). Written on
// the main thread during start-up, scene loads and shut-down; read from any thread afterwards
// without locks.
struct ManagerTable
{
    Object* managers[kManagerCount];
    ClassID classIDs[kManagerCount];
};

// Both halves, for the loaders of the global managers and the scene manager. Every pointer is null
// when the process starts; the class ids are meaningful after FillManagerClassIds.
ManagerTable& GetManagerTable();

// The class name a slot is filled by; null for a slot outside the table.
const char* GetManagerSlotClassName(int slot);

// Sets every slot's class id from its class name: -1 first, then the registered id of the name.
// Called at start-up once the class registry is filled.
void FillManagerClassIds();

// The one table, zero-initialised before any code runs. Read inline by GetGlobalManager, which
// the delayed calls and coroutine steps of every frame go through.
extern ManagerTable g_ManagerTable;

// The slot's manager or null. The slot must lie in the table.
inline Object* GetGlobalManager(int slot)
{
    const bool valid = slot >= 0 && slot < kManagerCount;
    MIREL_ASSERT(valid);
    return valid ? g_ManagerTable.managers[slot] : nullptr;
}
// True when the slot holds a manager.
bool HasGlobalManager(int slot);
// Stores a manager (or null) in the slot.
void SetGlobalManager(int slot, Object* manager);

// The shader name map, or null; GetScriptMapperManager (Runtime/Shaders/ScriptMapper.h) types it.
inline Object* GetScriptMapper()
{
    return GetGlobalManager(kManagerScriptMapper);
}

// The process-wide play-mode flag: true from the start of the process and never cleared here.
bool IsPlayModeActive();
