// A frame's script messages dispatched through the shared method cache of their classes, against
// finding each method by name on every call, as the engine would without the cache.
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Player/RegisterAllClasses.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Mirel::ScriptRuntime;

namespace DispatchBench
{
class Object : public EngineObjectWrapper
{
    MIREL_CLASS(Object, EngineObjectWrapper, "MirelEngine", "Object")
};
class MonoBehaviour : public Object
{
    MIREL_CLASS(MonoBehaviour, Object, "MirelEngine", "MonoBehaviour")
    // Methods a script class inherits: the by-name search walks past them.
    void Invoke() {}
    void CancelInvoke() {}
    void StartCoroutine() {}
    void StopAllCoroutines() {}
    MIREL_METHOD(Invoke)
    MIREL_METHOD(CancelInvoke)
    MIREL_METHOD(StartCoroutine)
    MIREL_METHOD(StopAllCoroutines)
};
// Its Update is the message both benchmarks send. Counting into m_Frames gives the call a small
// body with an effect, so what is measured is mostly the dispatch.
class Girder : public MonoBehaviour
{
    MIREL_CLASS(Girder, MonoBehaviour, "Game", "Girder")
    MIREL_FIELD(int32_t, m_Frames);
    void Awake() {}
    void OnEnable() {}
    void Update() { ++m_Frames; }
};
// Declares no Update of its own, so a search by name that starts here has to go on to Girder to
// find one.
class Cable final : public Girder
{
    MIREL_CLASS(Cable, Girder, "Game", "Cable")
    void Start() {}
    void LateUpdate() {}
};
class Wheel final : public MonoBehaviour
{
    MIREL_CLASS(Wheel, MonoBehaviour, "Game", "Wheel")
    MIREL_FIELD(int32_t, m_Frames);
    void FixedUpdate() {}
    void OnDisable() {}
    void Update() { ++m_Frames; }
};

// Handed by address to RuntimeApiRegisterAssembly in GetScene. Base classes are registered ahead
// of the classes that derive from them.
void Register(AssemblyImage* image)
{
    RegisterClass<Object>(image);
    RegisterClass<MonoBehaviour>(image);
    RegisterClass<Girder>(image);
    RegisterClass<Cable>(image);
    RegisterClass<Wheel>(image);
}
} // namespace DispatchBench

namespace
{
constexpr int kComponents = 1000;

// What both benchmarks share. classes and records run in parallel, and kinds[i] picks the entry of
// either that belongs to objects[i], so the three lists must keep their order.
struct Scene
{
    std::vector<RuntimeClass*> classes;
    std::vector<MonoScriptCache*> records;
    GCHandle handle = 0;
    Mirel::ScriptRuntime::ManagedArray<Ref<DispatchBench::MonoBehaviour>>* objects = nullptr;
    // The class index of each object.
    std::vector<int> kinds;
};

void WriteMarker(const std::string& folder, const char* name)
{
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before the runtime looks into the folder.
    std::ofstream(folder + "/" + name, std::ios::binary) << MakeAssemblyMarkerText(name);
}

// The engine classes, a started script manager over a managed folder naming the bench assembly,
// and 1,000 script objects of three classes with their classes' records.
Scene& GetScene()
{
    // A function-local static: the setup runs once, on the first call, and later calls return the
    // same scene. Both benchmarks call GetScene ahead of their loops, which keeps the setup out of
    // the timings.
    static Scene scene = []
    {
        Scene s;
        RegisterAllClasses();
        InitializeClassRegistry();
        RunClassInitCallbacks();
        FillManagerClassIds();
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/mirel-bench-XXXXXX";
        const std::string folder = mkdtemp(pattern);
        WriteMarker(folder, "mscorlib.dll");
        WriteMarker(folder, "DispatchBench.dll");
        // The same name appears in the marker file, here and in SetAssemblyNames. The registration
        // comes before the runtime starts and before the manager loads its assemblies.
        RuntimeApiRegisterAssembly("DispatchBench.dll", &DispatchBench::Register);
        const char* argv[] = {""};
        InitializeScriptingRuntime(folder.c_str(), folder.c_str(), 1, argv);
        auto* manager = static_cast<MonoManager*>(ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        manager->SetAssemblyNames({core::string("DispatchBench.dll")});
        manager->InitializeAfterLoad(0);
        SetGlobalManager(kManagerMonoManager, manager);
        std::filesystem::remove_all(folder);

        s.classes = {DispatchBench::Girder::StaticClass(), DispatchBench::Cable::StaticClass(),
                     DispatchBench::Wheel::StaticClass()};
        for (RuntimeClass* klass : s.classes)
            s.records.push_back(AcquireScriptCache(klass, false, nullptr));
        s.objects = Mirel::ScriptRuntime::ManagedArray<Ref<DispatchBench::MonoBehaviour>>::New(kComponents);
        // The array is otherwise known only to native memory, so the handle is taken before the
        // loop below allocates 1,000 more objects. It is held until the process ends.
        s.handle = RuntimeApiGCHandleNew(s.objects, false);
        for (int i = 0; i < kComponents; ++i)
        {
            // Classes alternate, so neighbouring objects differ: object 4 has kind 1, a Cable. Of
            // the 1,000 objects 334 are Girders, 333 Cables and 333 Wheels.
            const int kind = i % 3;
            s.kinds.push_back(kind);
            (*s.objects)[i] = Ref<DispatchBench::MonoBehaviour>::FromObject(RuntimeApiObjectNew(s.classes[size_t(kind)]));
        }
        return s;
    }();
    return scene;
}

void BM_UpdateThroughMethodCache(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
    {
        for (int i = 0; i < kComponents; ++i)
        {
            // From object to kind to record: the class was resolved in the setup, and only the
            // GetMethod call is left to do per object.
            MethodRecord* update = scene.records[size_t(scene.kinds[size_t(i)])]->GetMethod(kScriptUpdate);
            ManagedObject* exception = nullptr;
            benchmark::DoNotOptimize(ScriptingInvokeMethod(update, (*scene.objects)[i].GetObject(), nullptr, &exception));
        }
    }
    // An item is one Update call, so the reported rate is calls per second and can be compared
    // directly between the two benchmarks.
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_UpdateThroughMethodCache);

void BM_UpdateByNameLookup(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
    {
        for (int i = 0; i < kComponents; ++i)
        {
            // Repeated for each object on purpose. The rest of the loop matches
            // BM_UpdateThroughMethodCache, so the difference between the two results is the cost
            // of this search.
            MethodRecord* update = FindMethodInClassHierarchy(scene.classes[size_t(scene.kinds[size_t(i)])], "Update",
                                                              kFindMethodInstanceOnly);
            ManagedObject* exception = nullptr;
            benchmark::DoNotOptimize(ScriptingInvokeMethod(update, (*scene.objects)[i].GetObject(), nullptr, &exception));
        }
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_UpdateByNameLookup);
} // namespace
