#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCalls/RegisterAllInternalCalls.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/ScriptAPIAssembly.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// An engine object's twin is of the assembly's class of the same name as its engine class, or of
// its nearest base's; MirelEngine.Object for classes the assembly does not have.
RuntimeClass* EngineClassNamed(const char* name)
{
    RuntimeClass* engineObject = MirelEngine::Object::StaticClass();
    RuntimeClass* klass = name != nullptr ? Mirel::ScriptRuntime::RuntimeApiFindClass(
                                                Mirel::ScriptRuntime::RuntimeApiClassGetImage(engineObject), "MirelEngine", name)
                                          : nullptr;
    return klass != nullptr && Mirel::ScriptRuntime::RuntimeApiClassIsSubclassOf(klass, engineObject, false) ? klass : nullptr;
}

RuntimeClass* ClassForId(ClassID classID)
{
    for (ClassID id = classID; id > 0 && FindClassRecord(id) != nullptr; id = GetSuperClassId(id))
    {
        if (RuntimeClass* klass = EngineClassNamed(ClassIdToName(id)))
            return klass;
    }
    return MirelEngine::Object::StaticClass();
}

int32_t IdForClass(const RuntimeClass* klass)
{
    if (klass == MirelEngine::Object::StaticClass())
        return 0;
    const char* name = Mirel::ScriptRuntime::RuntimeApiClassGetName(klass);
    return EngineClassNamed(name) == klass ? ClassNameToId(name) : -1;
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
