/*
 * Brings up the engine classes, the script runtime and the internal calls in one fixed order, and
 * offers a cheaper way to answer class lookups afterwards. The start installs the shared lookup
 * table. A later call swaps in a table whose two functions, one for each direction between class
 * and id, keep a function-local map in front of the shared search, so only the first question
 * about a key pays for it.
 */
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"

#include "Benchmarks/EngineClasses.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCalls/RegisterAllInternalCalls.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/ScriptAPIAssembly.h"
#include "Tests/TestSupport/EngineTwinLookups.h"
#include "Tests/TestSupport/LogCapture.h"

#include <unordered_map>

namespace
{
namespace SR = Mirel::ScriptRuntime;

SR::RuntimeClass* RememberedClassForId(ClassID classID)
{
    static std::unordered_map<ClassID, SR::RuntimeClass*> known;
    if (auto found = known.find(classID); found != known.end())
        return found->second;
    // A null answer is stored as well, so a class without a twin is searched for once and not on
    // every call.
    return known[classID] = test_support::EngineTwinClassForId(classID);
}

int32_t RememberedIdForClass(const SR::RuntimeClass* klass)
{
    static std::unordered_map<const SR::RuntimeClass*, int32_t> known;
    if (auto found = known.find(klass); found != known.end())
        return found->second;
    return known[klass] = test_support::EngineClassIdForTwinClass(klass);
}

const ScriptingManagerLookups kRememberingLookups = {nullptr, nullptr, &RememberedClassForId, &RememberedIdForClass};
} // namespace

void StartScriptAPIBenchmarkProcess(const char* domainName, const char* assemblyName,
                                    void (*registerClasses)(SR::AssemblyImage*))
{
    StartEngineClasses();
    SR::RuntimeApiInitialize(domainName);
    MirelEngine::RegisterScriptAPIAssembly();
    SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "MirelEngine.dll");
    // As with the engine's assembly above, registering comes before opening by name; a null name
    // skips both steps and leaves registerClasses unused.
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

void RememberScriptingClassLookups()
{
    SetScriptingManagerLookups(&kRememberingLookups);
}
