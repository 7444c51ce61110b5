#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Tests/Runtime/Dynamics/PhysicsListener.h"

#include <gtest/gtest.h>

namespace
{
// The player's start-up order: classes, messages, then the class callbacks, which start the kit;
// the physics listener's class and handlers go in with the engine's.
class DynamicsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        RegisterPhysicsListenerClass();
        InitializeClassRegistry();
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        RegisterPhysicsListenerHandlers();
        RunClassInitCallbacks();
        // After the class callbacks, which register the components' handlers.
        GetMessageHandler()->BuildTables();
    }
    void TearDown() override
    {
        RunClassCleanupCallbacks();
        if (GetMessageHandler() != nullptr)
            MessageRegistry::Cleanup();
    }
};

[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new DynamicsEnvironment);
} // namespace
