#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"

#include "Benchmarks/Runtime/Dynamics/EngineClasses.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCalls/RegisterAllInternalCalls.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/ScriptAPIAssembly.h"
#include "Tests/TestSupport/EngineTwinLookups.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
namespace SR = Mirel::ScriptRuntime;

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
    SetScriptingManagerLookups(&test_support::kEngineTwinLookups);
    RegisterAllInternalCalls();
    // Quietly: the assembly lacks most of the classes the table names.
    LogCapture quiet;
    GetCommonScriptingClasses();
}
