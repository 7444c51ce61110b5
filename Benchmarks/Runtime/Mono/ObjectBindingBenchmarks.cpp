// Internal calls of transforms and component lookups through the call sites compiled scripts use,
// against calling the engine operations they wrap directly, in the same run.
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/InternalCalls/RegisterAllInternalCalls.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingValueTypes.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Mono/ScriptComponentTestScripts.h"

#include "Benchmarks/BenchmarkCompare.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kTransforms = 10000;
constexpr int kLookupsPerRound = 10000;

using GetPosition = void(ManagedObject*, ScriptingVector3*);
using SetPosition = void(ManagedObject*, const ScriptingVector3*);
using FastPath = void(ManagedObject*, ManagedObject*, void*);

// The string names the managed signature and the template argument the native one, and the two
// have to agree: a Vector3& arrives as a pointer to ScriptingVector3, a System.IntPtr as void*.
InternalCallSlot<GetPosition> s_GetPosition("MirelEngine.Transform::INTERNAL_get_position(MirelEngine.Vector3&)");
InternalCallSlot<SetPosition> s_SetPosition("MirelEngine.Transform::INTERNAL_set_position(MirelEngine.Vector3&)");
InternalCallSlot<FastPath> s_FastPath("MirelEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)");

// The work sits in the initializer of a function-local static, so it runs on the first call only,
// whichever benchmark makes it. Later calls just test the guard.
void StartEngineOnce()
{
    static const bool started = [] {
        ScriptComponentTests::StartScriptComponentTestEngine();
        RegisterAllInternalCalls();
        return true;
    }();
    (void)started;
}

// Each transform under a parent of its own, so that the world position walks one level.
struct Transforms
{
    // Both vectors are filled in step: natives[i] and twins[i] stand for the same child, so the
    // two sides of the comparison move the same objects.
    std::vector<Transform*> natives;
    std::vector<ManagedObject*> twins;
};

// The scene is built on the first call and then kept, so callers fetch it before timing starts.
// Positions carry over from one round to the next.
Transforms& GetTransforms()
{
    static Transforms transforms = [] {
        StartEngineOnce();
        Transforms t;
        for (int i = 0; i < kTransforms; ++i)
        {
            Transform& parent = CreateGameObjectFromScript("Parent").GetTransform();
            Transform& child = CreateGameObjectFromScript("Child").GetTransform();
            child.SetParent(&parent);
            // Gives every parent a different offset; the parent for i = 3 has local position (3,
            // 1, 0).
            parent.SetLocalPosition(Vector3f(float(i), 1.0f, 0.0f));
            t.natives.push_back(&child);
            t.twins.push_back(ObjectToScriptingObject(&child));
        }
        return t;
    }();
    return transforms;
}

void BM_TransformPositionThroughCallSites(benchmark::State& state)
{
    Transforms& t = GetTransforms();
    // A round is one get and one set for each of the 10,000 transforms, hence 20,000 units.
    CompareWithReference(
        state, {.ours = "call_sites", .reference = "transform_methods", .unitsPerRound = 2 * kTransforms},
        [&t] {
            for (ManagedObject* twin : t.twins)
            {
                ScriptingVector3 position;
                s_GetPosition(twin, &position);
                // Makes the written value depend on the one just read. Nothing resets y, so it
                // climbs with the passes of both sides.
                position.y += 0.5f;
                s_SetPosition(twin, &position);
            }
            // Forces the compiler to treat the stores of the loop as observed, so it cannot drop
            // them.
            benchmark::ClobberMemory();
        },
        [&t] {
            for (Transform* transform : t.natives)
            {
                Vector3f position = transform->GetPosition();
                position.y += 0.5f;
                transform->SetPosition(position);
            }
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_TransformPositionThroughCallSites);

// A transform, eight script components of one class and the one searched for last: the lookup
// by a script type runs the general single query, by an engine type the class-id walk.
struct TenComponents
{
    GameObject* gameObject = nullptr;
    ManagedObject* twin = nullptr;
};

TenComponents& GetTenComponents()
{
    static TenComponents ten = [] {
        StartEngineOnce();
        TenComponents t;
        t.gameObject = &CreateGameObjectFromScript("Ten");
        // These eight are added ahead of the Waiter; with the transform and the Waiter they make
        // ten components.
        for (int i = 0; i < 8; ++i)
            AddComponent(*t.gameObject, MonoBehaviour::kClassID, ScriptComponentTests::Receiver::StaticClass());
        AddComponent(*t.gameObject, MonoBehaviour::kClassID, ScriptComponentTests::Waiter::StaticClass());
        t.twin = ObjectToScriptingObject(t.gameObject);
        return t;
    }();
    return ten;
}

// managedClass selects what the call site looks up, classID and script what the direct call looks
// up. They must describe the same type, or the ratio compares two different searches.
void FastPathAgainstFindComponentOfType(benchmark::State& state, RuntimeClass* managedClass, ClassID classID,
                                        RuntimeClass* script)
{
    TenComponents& t = GetTenComponents();
    // Fetched once, outside the timed lambdas, so that the call site is charged for the lookup
    // alone.
    ManagedObject* type = ScriptingClassGetTypeObject(managedClass);
    CompareWithReference(
        state, {.ours = "fast_path", .reference = "find_component_of_type", .unitsPerRound = kLookupsPerRound},
        [&t, type] {
            // The call is handed the address of slot[1], but the result is read from slot[0], the
            // pointer just before it. Both elements are therefore needed, side by side in one
            // array.
            ManagedObject* slot[2] = {};
            for (int i = 0; i < kLookupsPerRound; ++i)
            {
                s_FastPath(t.twin, type, &slot[1]);
                benchmark::DoNotOptimize(slot[0]);
            }
        },
        [&t, classID, script] {
            for (int i = 0; i < kLookupsPerRound; ++i)
            {
                Component* component = FindComponentOfType(*t.gameObject, classID, script);
                benchmark::DoNotOptimize(component);
            }
        });
}

// The classes exist once the engine has started.
void BM_GetComponentFastPathScriptType(benchmark::State& state)
{
    // Needed although GetTenComponents also starts the engine: the StaticClass() arguments below
    // are evaluated before the callee's body runs.
    StartEngineOnce();
    FastPathAgainstFindComponentOfType(state, ScriptComponentTests::Waiter::StaticClass(), MonoBehaviour::kClassID,
                                       ScriptComponentTests::Waiter::StaticClass());
}
BENCHMARK(BM_GetComponentFastPathScriptType);

void BM_GetComponentFastPathEngineType(benchmark::State& state)
{
    StartEngineOnce();
    // With a null script the direct side searches by class id alone, unlike the script-type
    // benchmark, which passes its class to both sides.
    FastPathAgainstFindComponentOfType(state, ScriptComponentTests::Behaviour::StaticClass(), 8, nullptr);
}
BENCHMARK(BM_GetComponentFastPathEngineType);
} // namespace
