// The script API's hot value paths against the plain code they must stay as cheap as: the null
// tests of engine references against a raw pointer test over the same array, and the vector,
// rotation and matrix products against the engine's own math types; "ratio" = ours / reference.
#include "Benchmarks/BenchmarkCompare.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/ScriptAPIAssembly.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kReferences = 4096;
constexpr int kProducts = 4096;

using MirelEngine::Object;
using Mirel::ScriptRuntime::Ref;

void StartRuntimeOnce()
{
    // The initialiser of a function-local static runs once per process, so calling this again does
    // not initialise the runtime twice.
    static const bool started = [] {
        Mirel::ScriptRuntime::RuntimeApiInitialize("Script API Benchmarks");
        MirelEngine::RegisterScriptAPIAssembly();
        Mirel::ScriptRuntime::RuntimeApiOpenAssembly(Mirel::ScriptRuntime::RuntimeApiGetDomain(), "MirelEngine.dll");
        return true;
    }();
    (void)started;
}

// Wrappers as the native side leaves them: a third destroyed (no native pointer), a third null.
struct References
{
    std::vector<Ref<Object>> refs;
    std::vector<Object*> raw;
};

References& GetReferences()
{
    static References references = [] {
        StartRuntimeOnce();
        // Its address serves as the non-null native pointer of the live wrappers; it is static so
        // that the address outlives the lambda.
        static int s_Native = 0;
        References r;
        for (int i = 0; i < kReferences; ++i)
        {
            Object* wrapper = nullptr;
            // i = 0 gets a wrapper with a native pointer, i = 1 one without, i = 2 no wrapper at
            // all, and so on: 1366, 1365 and 1365 of the 4096 entries.
            if (i % 3 != 2)
            {
                wrapper = Mirel::ScriptRuntime::New<Object>();
                wrapper->m_InstanceID = -2 * (i + 1);
                wrapper->m_CachedPtr.value = i % 3 == 0 ? &s_Native : nullptr;
            }
            r.refs.push_back(wrapper);
            r.raw.push_back(wrapper);
        }
        return r;
    }();
    return references;
}

void EngineReferenceNullTests(benchmark::State& state)
{
    References& r = GetReferences();
    CompareWithReference(
        state, {.ours = "engine_refs", .reference = "raw_pointers", .unitsPerRound = 3.0 * kReferences},
        [&r] {
            int count = 0;
            for (const Ref<Object>& ref : r.refs)
            {
                // Three tests per reference, hence the 3 x 4096 = 12288 units of a round.
                count += ref == nullptr;
                count += ref != nullptr;
                count += bool(ref);
            }
            benchmark::DoNotOptimize(count);
        },
        [&r] {
            int count = 0;
            for (const Object* pointer : r.raw)
            {
                // Makes each pointer opaque to the optimiser, which could otherwise merge the
                // repeated tests or vectorise the whole loop. A wrapper without a native pointer
                // still counts as non-null on this side.
                benchmark::DoNotOptimize(pointer);
                count += pointer == nullptr;
                count += pointer != nullptr;
                count += pointer != nullptr;
            }
            benchmark::DoNotOptimize(count);
        });
}
BENCHMARK(EngineReferenceNullTests);

void ValueTypeProducts(benchmark::State& state)
{
    using namespace MirelEngine;
    std::vector<Vector3> vectors(kProducts);
    std::vector<Quaternion> rotations(kProducts);
    std::vector<Matrix4x4> matrices(kProducts);
    std::vector<Vector3f> engineVectors(kProducts);
    std::vector<Quaternionf> engineRotations(kProducts);
    std::vector<Matrix4x4f> engineMatrices(kProducts);
    for (int i = 0; i < kProducts; ++i)
    {
        // f runs from 0 to 4.095, so i = 1000 gives the vector (1, 0, 0.5). Both sets of arrays
        // are filled from the same f and must stay in step, or the ratio would compare different
        // work.
        const float f = float(i) * 0.001f;
        vectors[i] = Vector3{f, 1.0f - f, 0.5f};
        engineVectors[i] = Vector3f(f, 1.0f - f, 0.5f);
        rotations[i] = Quaternion{f, 0.2f, 0.1f, 0.97f};
        engineRotations[i] = Quaternionf(f, 0.2f, 0.1f, 0.97f);
        matrices[i] = Matrix4x4GetIdentity();
        // An x translation in row 0, column 3, the same element as Get(0, 3) below; the running
        // matrix product therefore sums the f values.
        matrices[i].m03 = f;
        engineMatrices[i].SetIdentity();
        engineMatrices[i].Get(0, 3) = f;
    }
    CompareWithReference(
        state, {.ours = "script_values", .reference = "engine_values", .unitsPerRound = kProducts},
        [&] {
            Vector3 v = Vector3Zero();
            Quaternion q = QuaternionIdentity();
            Matrix4x4 m = Matrix4x4GetIdentity();
            for (int i = 0; i < kProducts; ++i)
            {
                // Each step feeds v, q and m into the next, so the iterations depend on one
                // another. At i = 0 v stays zero because f is 0; at i = 1 the matrix moves it by
                // 0.001 in x, and only then does the dot product have a non-zero v to work on.
                v = v + Vector3Cross(vectors[i], Vector3Up()) * Vector3Dot(vectors[i], v);
                q = QuaternionMultiply(q, rotations[i]);
                m = Matrix4x4Multiply(m, matrices[i]);
                v = QuaternionRotateVector(q, m.Matrix4x4MultiplyPoint3x4(v));
            }
            // All three results are consumed, or the compiler could drop the chain that computes
            // them.
            benchmark::DoNotOptimize(v);
            benchmark::DoNotOptimize(q);
            benchmark::DoNotOptimize(m);
        },
        [&] {
            Vector3f v(0.0f, 0.0f, 0.0f);
            Quaternionf q = Quaternionf::identity();
            Matrix4x4f m;
            m.SetIdentity();
            for (int i = 0; i < kProducts; ++i)
            {
                // The same four steps in the same order as the script side; change one only
                // together with the other.
                v = v + Cross(engineVectors[i], Vector3f(0.0f, 1.0f, 0.0f)) * Dot(engineVectors[i], v);
                q = q * engineRotations[i];
                m = m * engineMatrices[i];
                v = RotateVectorByQuat(q, m.MultiplyPoint3(v));
            }
            benchmark::DoNotOptimize(v);
            benchmark::DoNotOptimize(q);
            benchmark::DoNotOptimize(m);
        });
}
BENCHMARK(ValueTypeProducts);
} // namespace
