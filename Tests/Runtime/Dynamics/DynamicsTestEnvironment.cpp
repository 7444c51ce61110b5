#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Player/RegisterAllClasses.h"

#include <gtest/gtest.h>

namespace
{
// The player's start-up order: classes, messages, then the class callbacks, which start the kit.
class DynamicsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        InitializeClassRegistry();
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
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
