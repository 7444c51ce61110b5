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
// The twins of the engine classes the assembly has; every other engine object's twin is the
// nearest of these, or a MirelEngine.Object.
RuntimeClass* ClassForId(ClassID classID)
{
    switch (classID)
    {
        case 1: return MirelEngine::GameObject::StaticClass();
        case 2: return MirelEngine::Component::StaticClass();
        case 4: return MirelEngine::Transform::StaticClass();
        case 8: return MirelEngine::Behaviour::StaticClass();
        case 114: return MirelEngine::MonoBehaviour::StaticClass();
        default: return IsDerivedFrom(classID, 2) ? nullptr : MirelEngine::Object::StaticClass();
    }
}

int32_t IdForClass(const RuntimeClass* klass)
{
    for (ClassID id : {1, 2, 4, 8, 114})
    {
        if (ClassForId(id) == klass)
            return id;
    }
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
