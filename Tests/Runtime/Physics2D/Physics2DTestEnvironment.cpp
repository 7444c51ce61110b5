#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Tests/Runtime/Physics2D/TestColliders2D.h"
#include "Tests/Runtime/Physics2D/TestJoint2D.h"

#include <gtest/gtest.h>

namespace
{
// The player's start-up order: classes (with the test colliders and joint), messages, then the class
// callbacks, which create the 2D physics state and register the components' handlers.
class Physics2DEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        RegisterTestColliders2D();
        RegisterTestJoint2D();
        InitializeClassRegistry();
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        RunClassInitCallbacks();
        GetMessageHandler()->BuildTables();
    }
    void TearDown() override
    {
        RunClassCleanupCallbacks();
        if (GetMessageHandler() != nullptr)
            MessageRegistry::Cleanup();
    }
};

[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new Physics2DEnvironment);
} // namespace
