// World matrix of the leaf of a 16-deep chain through GetCachedWorldMatrix, on a warm cache and
// after the whole chain was invalidated, against the same parent * local products computed
// directly from the local values in the same run; "ratio" = ours / direct.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Transform/Transform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kChainLength = 16;

// A chain of bare transforms: the matrix code needs no game object.
class Chain
{
public:
    Chain()
    {
        const Quaternionf rotation(0.0f, std::sin(0.05f), 0.0f, std::cos(0.05f));
        for (int i = 0; i < kChainLength; ++i)
        {
            Transform* t = MIREL_NEW(Transform, kMemTransform, kMemTransform);
            // A uniform scale other than 1, so both sides build full T*R*S matrices.
            t->SetLocalPositionSilently({0.5f, 0.1f * float(i), 0.0f});
            t->SetLocalRotationSilently(rotation);
            t->SetLocalScaleSilently({1.01f, 1.01f, 1.01f});
            if (!m_Transforms.empty())
            {
                t->SetParentInternal(m_Transforms.back());
                m_Transforms.back()->GetChildrenInternal().push_back(t);
            }
            m_Transforms.push_back(t);
        }
    }
    ~Chain()
    {
        for (Transform* t : m_Transforms)
            MIREL_DELETE(t, kMemTransform);
    }

    Transform& Root() { return *m_Transforms.front(); }
    Transform& Leaf() { return *m_Transforms.back(); }

    // parent * local from the root down, with nothing cached.
    Matrix4x4f DirectWorldMatrix() const
    {
        Matrix4x4f world;
        m_Transforms[0]->GetLocalTRSMatrix(world);
        for (size_t i = 1; i < m_Transforms.size(); ++i)
        {
            Matrix4x4f local;
            m_Transforms[i]->GetLocalTRSMatrix(local);
            Matrix4x4f product;
            MultiplyMatrices3x4(world, local, product);
            world = product;
        }
        return world;
    }

private:
    std::vector<Transform*> m_Transforms;
};

template <bool kInvalidate>
void WorldMatrixOfChainLeaf(benchmark::State& state)
{
    Chain chain;
    CompareWithReference(
        state, {.reference = "direct", .roundsPerIteration = 1000},
        [&] {
            if (kInvalidate)
                chain.Root().InvalidateHierarchy();
            Matrix4x4f world;
            chain.Leaf().GetCachedWorldMatrix(world);
            benchmark::DoNotOptimize(world);
        },
        [&] {
            Matrix4x4f world = chain.DirectWorldMatrix();
            benchmark::DoNotOptimize(world);
        });
}

void WarmCache(benchmark::State& state)
{
    WorldMatrixOfChainLeaf<false>(state);
}

void AfterInvalidation(benchmark::State& state)
{
    WorldMatrixOfChainLeaf<true>(state);
}
}

BENCHMARK(WarmCache);
BENCHMARK(AfterInvalidation);
