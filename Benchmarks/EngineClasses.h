#pragma once

// Registers and initialises the engine's classes and messages once per benchmark process, so that
// a benchmark can make game objects and components without the player.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/Player/RegisterAllClasses.h"

inline void StartEngineClasses()
{
    if (FindClassRecord(GameObject::kClassID) != nullptr)
        return;
    RegisterAllClasses();
    InitializeClassRegistry();
    if (GetMessageHandler() == nullptr)
        MessageRegistry::Initialize();
    RunClassInitCallbacks();
    GetMessageHandler()->BuildTables();
}
