#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Player/RegisterAllClasses.h"

#include <gtest/gtest.h>

namespace
{
// The player's start-up order, once for the suite: classes, manager slots, messages, the class
// callbacks and the persistent manager the scene loads read through.
class LoadingEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        InitializeClassRegistry();
        FillManagerClassIds();
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        GetMessageHandler()->BuildTables();
        RunClassInitCallbacks();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        DestroyPreloadManager();
        CleanupPersistentManager();
        RunClassCleanupCallbacks();
        MessageRegistry::Cleanup();
    }
};

[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new LoadingEnvironment);
} // namespace
