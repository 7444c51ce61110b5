#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Player/RegisterAllClasses.h"

#include <gtest/gtest.h>

namespace
{
// The player's start-up order: classes, messages, the class callbacks (the render settings' make
// the light list, the graphics settings' the halo manager).
class LightEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        InitializeClassRegistry();
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        RunClassInitCallbacks();
        GetMessageHandler()->BuildTables();
        ASSERT_NE(GetLightManager(), nullptr);
    }
    void TearDown() override
    {
        RunClassCleanupCallbacks();
        if (GetMessageHandler() != nullptr)
            MessageRegistry::Cleanup();
    }
};
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new LightEnvironment);
} // namespace
