#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCalls/RegisterAllInternalCalls.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptComponents/Coroutine.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/ScriptAPIAssembly.h"
#include "Tests/TestSupport/EngineTwinLookups.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
class ScriptAPIEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        InitializeClassRegistry();
        FillManagerClassIds();
        MessageRegistry::Initialize();
        RunClassInitCallbacks();
        GetMessageHandler()->BuildTables();

        using namespace Mirel::ScriptRuntime;
        RuntimeApiInitialize("Script API Tests");
        MirelEngine::RegisterScriptAPIAssembly();
        ASSERT_NE(RuntimeApiOpenAssembly(RuntimeApiGetDomain(), "MirelEngine.dll"), nullptr);
        SetScriptingManagerLookups(&test_support::kEngineTwinLookups);
        RegisterAllInternalCalls();
        // Built here, quietly: the assembly does not have most of the classes the table names yet.
        LogCapture quiet;
        GetCommonScriptingClasses();
    }
    // The engine's shut-down as far as a test process has it: what the suites left standing goes,
    // objects first, then what their finalisers and the collector's survivors still own.
    void TearDown() override
    {
        DestroyAllGameObjects();
        for (int slot = kManagerCount - 1; slot >= 0; --slot)
            SetGlobalManager(slot, nullptr);
        DestroyAllRemainingObjects();
        FreeUncollectedCoroutineRecords();
        ScriptingCollectGarbage();
        ScriptingRunPendingFinalizers();
        ReleaseUncollectedPointerHolderNatives();
        SetScriptingManagerLookups(nullptr);
        RunClassCleanupCallbacks();
        MessageRegistry::Cleanup();
    }
};

[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ScriptAPIEnvironment);
} // namespace
