#include "Runtime/BaseClasses/Managers/ManagerTable.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Diagnostics/Assert.h"

// Zero-initialised before any code runs: no slot can be read before it is null.
ManagerTable g_ManagerTable;

namespace
{

// The name each slot is filled by, in slot order. Several have no registered class yet; their
// slots keep the id -1 and stay null.
constexpr const char* kManagerSlotClassNames[kManagerCount] = {
    "PlayerSettings",
    "InputManager",
    "TagManager",
    "AudioManager",
    "ScriptMapper",
    "MonoManager",
    "GraphicsSettings",
    "TimeManager",
    "DelayedCallManager",
    "PhysicsManager",
    "BuildSettings",
    "QualitySettings",
    "ResourceManager",
    "NetworkManager",
    "MasterServerInterface",
    "NavMeshAreas",
    "Physics2DSettings",
    "MirelAdsSettings",
    "ClusterInputManager",
    "RuntimeInitializeOnLoadManager",
    "CloudWebServicesManager",
    "MirelAnalyticsManager",
    "MirelConnectSettings",
    "SceneSettings",
    "RenderSettings",
    "LightmapSettings",
    "NavMeshSettings",
};

bool IsValidSlot(int slot)
{
    return slot >= 0 && slot < kManagerCount;
}

bool s_PlayModeActive = true;
}

ManagerTable& GetManagerTable()
{
    return g_ManagerTable;
}

const char* GetManagerSlotClassName(int slot)
{
    return IsValidSlot(slot) ? kManagerSlotClassNames[slot] : nullptr;
}

void FillManagerClassIds()
{
    for (ClassID& classID : g_ManagerTable.classIDs)
        classID = -1;
    for (int slot = 0; slot < kManagerCount; ++slot)
        g_ManagerTable.classIDs[slot] = ClassNameToId(kManagerSlotClassNames[slot]);
}

bool HasGlobalManager(int slot)
{
    return GetGlobalManager(slot) != nullptr;
}

void SetGlobalManager(int slot, Object* manager)
{
    MIREL_ASSERT(IsValidSlot(slot));
    if (IsValidSlot(slot))
        g_ManagerTable.managers[slot] = manager;
}

bool IsPlayModeActive()
{
    return s_PlayModeActive;
}
