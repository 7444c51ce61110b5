#pragma once

#include "Runtime/BaseClasses/Object.h"

// The base of the engine's settings and service objects (input, tags, audio, time, physics, ...).
// Each manager lives in a fixed slot of the global manager table (ManagerTable.h), from which the
// engine reads it. Registered abstract; owned by the object system like any object. Main thread.
class GameManager : public Object
{
    MIREL_DECLARE_OBJECT_CLASS(GameManager, Object, 9)

public:
    explicit GameManager(MemoryLabel label) : Object(label) {}

    // Clears every slot of the manager table that still points at this manager, so that no
    // getter hands out a destroyed manager.
    void CleanupBeforeDestroy() override;

    // Slot 23: a class property; true for every manager, and nothing in the object system reads it.
    virtual bool ManagerFlagQuery() const { return true; }
    // Slot 24: called when the application quits on the network managers, which close their
    // connections there.
    virtual void ManagerHookA() {}
    // Slot 25: called once per frame by the player loop on the network managers.
    virtual void ManagerHookB() {}
};

// The base of the managers that come with each loaded scene. Named after its class. Registered
// abstract; main thread.
class LevelGameManager : public GameManager
{
    MIREL_DECLARE_OBJECT_CLASS(LevelGameManager, GameManager, 3)

public:
    explicit LevelGameManager(MemoryLabel label) : GameManager(label) {}

    const char* GetName() const override;
};

// The base of the project-wide managers, loaded once from the player data at start-up. Named
// after its class. Registered abstract; main thread.
class GlobalGameManager : public GameManager
{
    MIREL_DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager, 6)

public:
    explicit GlobalGameManager(MemoryLabel label) : GameManager(label) {}

    const char* GetName() const override;
};

// None of the three stores fields of its own; defined here so that every concrete manager's
// routine can run its base's.
template <class TransferFunction>
void GameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template <class TransferFunction>
void LevelGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template <class TransferFunction>
void GlobalGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
