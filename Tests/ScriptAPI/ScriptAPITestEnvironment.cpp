#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCalls/RegisterAllInternalCalls.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/ScriptAPIAssembly.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// Every engine object's twin is a MirelEngine.Object: the assembly has no other engine classes yet.
RuntimeClass* ClassForId(ClassID)
{
    return MirelEngine::Object::StaticClass();
}

int32_t IdForClass(const RuntimeClass* klass)
{
    return klass == MirelEngine::Object::StaticClass() ? 0 : -1;
}

const ScriptingManagerLookups kLookups = {nullptr, nullptr, &ClassForId, &IdForClass};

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
        SetScriptingManagerLookups(&kLookups);
        RegisterAllInternalCalls();
        // Built here, quietly: the assembly does not have most of the classes the table names yet.
        LogCapture quiet;
        GetCommonScriptingClasses();
    }
    void TearDown() override
    {
        SetScriptingManagerLookups(nullptr);
        RunClassCleanupCallbacks();
        MessageRegistry::Cleanup();
    }
};

[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ScriptAPIEnvironment);
} // namespace
