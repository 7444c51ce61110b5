/*
 * Registers a process-wide googletest environment that brings up the class registry, message
 * tables and screen manager before the first test and takes them down after the last, so suites
 * can create real objects.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/Camera/CameraManager.h"
#include "Tests/Runtime/Camera/Renderers/RendererComponentTestSupport.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Player/RegisterAllClasses.h"

#include <gtest/gtest.h>

namespace
{
// The player's start-up order: classes, messages, the class callbacks (the graphics settings' makes
// the renderer scene and the camera manager), a screen.
class RendererEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        AddClassRegistration(RendererTesting::TestDrawable::kClassID, &RendererTesting::TestDrawable::RegisterClass,
                             &RendererTesting::TestDrawable::InitializeClass, nullptr, nullptr);
        // Both test classes join the registry before InitializeClassRegistry runs over it.
        AddClassRegistration(RendererTesting::CallbackBehaviour::kClassID,
                             &RendererTesting::CallbackBehaviour::RegisterClass,
                             &RendererTesting::CallbackBehaviour::InitializeClass, nullptr, nullptr);
        InitializeClassRegistry();
        // Made just when absent, so that BuildTables below has a handler in either case.
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        RunClassInitCallbacks();
        GetMessageHandler()->BuildTables();
        CreateScreenManager();
        ASSERT_NE(GetCameraManagerPtr(), nullptr);
    }
    void TearDown() override
    {
        // The screen manager was made last, so it goes first, before the class clean-up callbacks.
        ReleaseScreenManager();
        RunClassCleanupCallbacks();
        if (GetMessageHandler() != nullptr)
            MessageRegistry::Cleanup();
    }
};
// googletest owns and deletes the environment; the variable exists so that registration happens
// during static initialization.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new RendererEnvironment);
} // namespace
