#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"

#include "Benchmarks/Runtime/Dynamics/EngineClasses.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCalls/RegisterAllInternalCalls.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/ScriptAPIAssembly.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
namespace SR = Mirel::ScriptRuntime;

RuntimeClass* EngineClassNamed(const char* name)
{
    RuntimeClass* engineObject = MirelEngine::Object::StaticClass();
    RuntimeClass* klass =
        name != nullptr ? SR::RuntimeApiFindClass(SR::RuntimeApiClassGetImage(engineObject), "MirelEngine", name) : nullptr;
    return klass != nullptr && SR::RuntimeApiClassIsSubclassOf(klass, engineObject, false) ? klass : nullptr;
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
    const char* name = SR::RuntimeApiClassGetName(klass);
    return EngineClassNamed(name) == klass ? ClassNameToId(name) : -1;
}

const ScriptingManagerLookups kLookups = {nullptr, nullptr, &ClassForId, &IdForClass};
} // namespace

void StartScriptAPIBenchmarkProcess(const char* domainName, const char* assemblyName,
                                    void (*registerClasses)(SR::AssemblyImage*))
{
    StartEngineClasses();
    SR::RuntimeApiInitialize(domainName);
    MirelEngine::RegisterScriptAPIAssembly();
    SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "MirelEngine.dll");
    if (assemblyName != nullptr)
    {
        SR::RuntimeApiRegisterAssembly(assemblyName, registerClasses);
        SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), assemblyName);
    }
    SetScriptingManagerLookups(&kLookups);
    RegisterAllInternalCalls();
    // Quietly: the assembly lacks most of the classes the table names.
    LogCapture quiet;
    GetCommonScriptingClasses();
}
