#include "Runtime/BaseClasses/Managers/GameManager.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"

void GameManager::CleanupBeforeDestroy()
{
    // A manager may have been set into more than one slot; every one of them goes.
    ManagerTable& table = GetManagerTable();
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        if (table.managers[slot] == this)
            table.managers[slot] = nullptr;
    }
    Super::CleanupBeforeDestroy();
}

const char* LevelGameManager::GetName() const
{
    return GetClassNameOfObject(*this);
}

const char* GlobalGameManager::GetName() const
{
    return GetClassNameOfObject(*this);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(GameManager)
MIREL_IMPLEMENT_OBJECT_TRANSFERS(LevelGameManager)
MIREL_IMPLEMENT_OBJECT_TRANSFERS(GlobalGameManager)
