/*
 * Starts and stops the engine's classes for a suite: registration comes before the registry is
 * initialized, and the classes' init callbacks run before the message tables are built.
 */
#include "Tests/Runtime/GfxDevice/GLES/GLESEngineClasses.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/Player/RegisterAllClasses.h"

void StartAllEngineClasses()
{
    RegisterAllClasses();
    InitializeClassRegistry();
    if (GetMessageHandler() == nullptr)
        MessageRegistry::Initialize();
    RunClassInitCallbacks();
    GetMessageHandler()->BuildTables();
}

void StopAllEngineClasses()
{
    RunClassCleanupCallbacks();
    if (GetMessageHandler() != nullptr)
        MessageRegistry::Cleanup();
}
