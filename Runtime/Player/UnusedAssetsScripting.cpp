/*
 * Connects the collection of unused assets to the scripting runtime's liveness scan. BeginScan
 * opens a state, ScanBehaviour and ScanStatics feed it roots, and Report turns the managed objects
 * found into instance IDs for the collector's mark function. EndScan must close every scan that
 * BeginScan returned. The bridge keeps no state of its own; everything belonging to a scan travels
 * in its opaque pointer.
 */
#include "Runtime/Player/UnusedAssetsScripting.h"

#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Loading/UnloadUnusedAssets.h"
#include "Runtime/Mono/ScriptComponents/Coroutine.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"

#include <vector>

namespace
{
constexpr ClassID kObjectClassID = 0;

struct Scan
{
    ScriptingLivenessState* state = nullptr;
    UnusedAssetsScripting::MarkFunction mark = nullptr;
    void* userData = nullptr;
};

// Null entries are dropped, so three objects with one null give two IDs. A count of zero or less
// still calls mark, with no IDs.
void Report(ManagedObject** objects, int32_t count, void* userData)
{
    const Scan* scan = static_cast<const Scan*>(userData);
    std::vector<InstanceID> ids;
    ids.reserve(size_t(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; ++i)
        if (objects[i] != nullptr)
            ids.push_back(ScriptingObjectGetInstanceId(objects[i]));
    scan->mark(ids.data(), ids.size(), scan->userData);
}

class BridgeScripting final : public UnusedAssetsScripting
{
public:
    void* BeginScan(size_t entryCount, MarkFunction mark, void* userData) override
    {
        if (!ScriptingRuntimeIsRunning())
            return nullptr;
        RuntimeClass* filter = GetScriptingClassForClassID(kObjectClassID);
        if (filter == nullptr)
            return nullptr;
        // On the heap because the liveness state is given its address as user data for Report, so
        // it has to stay in place until EndScan.
        Scan* scan = new Scan{nullptr, mark, userData};
        scan->state = ScriptingLivenessBegin(filter, int32_t(entryCount), &Report, scan, nullptr, nullptr);
        if (scan->state == nullptr)
        {
            delete scan;
            return nullptr;
        }
        return scan;
    }

    void ScanBehaviour(void* scan, Object& behaviour) override
    {
        ScriptingLivenessState* state = static_cast<Scan*>(scan)->state;
        // Unchecked cast: the caller must pass a MonoBehaviour, and a scan that is not null.
        MonoBehaviour& script = static_cast<MonoBehaviour&>(behaviour);
        if (ManagedObject* instance = script.GetInstance())
            ScriptingLivenessFromRoot(state, instance);
        // Enumerators are roots of their own, walked even when the behaviour has no managed
        // instance.
        for (Coroutine* coroutine = script.GetCoroutineListHead(); coroutine != nullptr; coroutine = coroutine->next)
            if (coroutine->enumerator != nullptr)
                ScriptingLivenessFromRoot(state, coroutine->enumerator);
    }

    void ScanStatics(void* scan) override { ScriptingLivenessFromStatics(static_cast<Scan*>(scan)->state); }

    void EndScan(void* scan) override
    {
        Scan* open = static_cast<Scan*>(scan);
        // The state ends first, since it was given the address of the Scan deleted next.
        ScriptingLivenessEnd(open->state);
        delete open;
    }

    void CallDisableBeforeUnload(Object& behaviour) override
    {
        static_cast<MonoBehaviour&>(behaviour).CallDisableForUnload();
    }
};

BridgeScripting s_Bridge;

void Install(void*)
{
    SetUnusedAssetsScripting(&s_Bridge);
}

void Clear(void*)
{
    SetUnusedAssetsScripting(nullptr);
}
} // namespace

void RegisterUnusedAssetsScriptingModule(RuntimeCallbackRegistry& registry)
{
    registry.Register(&Install, &Clear, 0, nullptr);
}
