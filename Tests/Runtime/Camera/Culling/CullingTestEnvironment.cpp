/*
 * Brings up the engine parts the culling tests rely on once for the whole test program, and takes
 * them down after the last test.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/Camera/Culling/CullingGroup.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Player/RegisterAllClasses.h"

#include <gtest/gtest.h>

namespace
{
// The player's start-up order (classes, messages, class callbacks, a screen), the culling-group list
// and a job system of eight workers.
class CullingEnvironment : public testing::Environment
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
        CreateScreenManager();
        CullingGroups::Create();
        CreateJobSystemWithWorkerCount(8, "Culling", "Culling worker");
        ASSERT_NE(GetLightManager(), nullptr);
    }
    void TearDown() override
    {
        // Stops the workers before anything their jobs could use is destroyed. A test may have
        // replaced the job system meanwhile; this ends the current one.
        DestroyJobSystem();
        CullingGroups::Destroy();
        ReleaseScreenManager();
        RunClassCleanupCallbacks();
        if (GetMessageHandler() != nullptr)
            MessageRegistry::Cleanup();
    }
};
// Initialising this variable registers the environment before main runs the tests; googletest owns
// the object and deletes it.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new CullingEnvironment);
} // namespace
