#pragma once

// The engine's classes and messages for a whole test program: every class registered (and the
// program's own, through AddClasses), their init callbacks run, the program's message handlers
// registered (RegisterHandlers) and the tables built; cleaned up after the last test.
//
//   class CollisionEnvironment : public EngineClassesEnvironment
//   {
//       void RegisterHandlers() override { RegisterClassMessageHandler(...); }
//   };
//   [[maybe_unused]] testing::Environment* const s_Environment =
//       testing::AddGlobalTestEnvironment(new CollisionEnvironment);
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/Player/RegisterAllClasses.h"

#include <gtest/gtest.h>

class EngineClassesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        AddClasses();
        InitializeClassRegistry();
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        RunClassInitCallbacks();
        RegisterHandlers();
        GetMessageHandler()->BuildTables();
    }
    void TearDown() override
    {
        RunClassCleanupCallbacks();
        if (GetMessageHandler() != nullptr)
            MessageRegistry::Cleanup();
    }

protected:
    // Classes of the test program's own, added before the registry is initialised.
    virtual void AddClasses() {}
    // Handlers registered after the class init callbacks, before the tables are built.
    virtual void RegisterHandlers() {}
};
