#include "Tests/Runtime/GfxDevice/GLES/GLESEngineClasses.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Player/RegisterAllClasses.h"

void StartEngineClasses()
{
    RegisterAllClasses();
    InitializeClassRegistry();
    if (GetMessageHandler() == nullptr)
        MessageRegistry::Initialize();
    RunClassInitCallbacks();
    GetMessageHandler()->BuildTables();
}

void StopEngineClasses()
{
    RunClassCleanupCallbacks();
    if (GetMessageHandler() != nullptr)
        MessageRegistry::Cleanup();
}
