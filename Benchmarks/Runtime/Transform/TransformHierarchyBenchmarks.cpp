// World matrices of a 100,000-node hierarchy (each node's parent is node (i - 1) / 4, so parents
// come before their children and the tree is about nine levels deep), measured against plain
// references in the same run; "ratio" = ours / reference.
//
// SparseTouches: one node in every 100 gets a new local position (through SetLocalPosition, which
// invalidates its subtree), then every node's GetCachedWorldMatrix; the reference writes the same
// positions and recomputes every world matrix as parent x local along the whole chain to the root.
//
// FullUpdate: the root moves, which invalidates every node, then every node's GetCachedWorldMatrix;
// the reference is a flat parent-before-child array: world[i] = world[parent[i]] x local[i], built
// from flat arrays of the same local values.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Transform/Transform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kNodeCount = 100000;
constexpr int kBranching = 4;
constexpr int kTouchStride = 100;
// Not the root: touching it would invalidate everything.
constexpr int kTouchOffset = 37;
constexpr int kMaxDepth = 32;

int ParentIndex(int i)
{
    return i == 0 ? -1 : (i - 1) / kBranching;
}

Vector3f LocalPosition(int i)
{
    return {0.1f * float(i % 7), 0.5f, -0.2f * float(i % 3)};
}

Quaternionf LocalRotation(int i)
{
    const float half = 0.01f * float(i % 11);
    const Vector3f axis = Normalize(Vector3f(1.0f, float(i % 5), 0.5f));
    const float s = std::sin(half);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

// A mix of unscaled, uniformly and non-uniformly scaled nodes.
Vector3f LocalScale(int i)
{
    switch (i % 4)
    {
    case 0:
        return {1.01f, 1.01f, 1.01f};
    case 1:
        return {1.0f, 1.02f, 1.0f};
    default:
        return {1.0f, 1.0f, 1.0f};
    }
}

// Bare transforms: the matrix code needs no game object.
class Hierarchy
{
public:
    Hierarchy()
    {
        m_Nodes.reserve(kNodeCount);
        for (int i = 0; i < kNodeCount; ++i)
        {
            Transform* t = MIREL_NEW(Transform, kMemTransform, kMemTransform);
            t->SetLocalPositionSilently(LocalPosition(i));
            t->SetLocalRotationSilently(LocalRotation(i));
            t->SetLocalScaleSilently(LocalScale(i));
            if (const int parent = ParentIndex(i); parent >= 0)
            {
                t->SetParentInternal(m_Nodes[size_t(parent)]);
                m_Nodes[size_t(parent)]->GetChildrenInternal().push_back(t);
            }
            m_Nodes.push_back(t);
        }
        // Warm every cache once, as a running scene would have it.
        Matrix4x4f world;
        for (Transform* t : m_Nodes)
            t->GetCachedWorldMatrix(world);
    }
    ~Hierarchy()
    {
        for (Transform* t : m_Nodes)
            MIREL_DELETE(t, kMemTransform);
    }
    Hierarchy(const Hierarchy&) = delete;
    Hierarchy& operator=(const Hierarchy&) = delete;

    Transform& Node(int i) { return *m_Nodes[size_t(i)]; }

    // Sums one element of every world matrix, so that no computation can be left out.
    float AllCachedWorldMatrices() const
    {
        float sum = 0.0f;
        Matrix4x4f world;
        for (const Transform* t : m_Nodes)
        {
            t->GetCachedWorldMatrix(world);
            sum += world[12];
        }
        return sum;
    }

    // parent x local from the root down for every node, nothing cached.
    float AllDirectWorldMatrices() const
    {
        float sum = 0.0f;
        const Transform* chain[kMaxDepth];
        for (const Transform* node : m_Nodes)
        {
            int count = 0;
            for (const Transform* t = node; t != nullptr; t = t->GetParent())
                chain[count++] = t;
            Matrix4x4f world;
            chain[count - 1]->GetLocalTRSMatrix(world);
            for (int i = count - 2; i >= 0; --i)
            {
                Matrix4x4f local;
                Matrix4x4f product;
                chain[i]->GetLocalTRSMatrix(local);
                MultiplyMatrices3x4(world, local, product);
                world = product;
            }
            sum += world[12];
        }
        return sum;
    }

private:
    std::vector<Transform*> m_Nodes;
};

// The flat reference: local values and parent indices in arrays, parents before children.
class FlatHierarchy
{
public:
    FlatHierarchy() : m_World(kNodeCount)
    {
        for (int i = 0; i < kNodeCount; ++i)
        {
            m_Parent.push_back(ParentIndex(i));
            m_Position.push_back(LocalPosition(i));
            m_Rotation.push_back(LocalRotation(i));
            m_Scale.push_back(LocalScale(i));
            m_Type.push_back(Transform::ComputeTransformType(LocalScale(i)));
        }
    }

    void SetRootPosition(const Vector3f& position) { m_Position[0] = position; }

    float Update()
    {
        for (size_t i = 0; i < m_Parent.size(); ++i)
        {
            Matrix4x4f local;
            if (m_Type[i] == kNoScaleTransform)
                local.SetTR(m_Position[i], m_Rotation[i]);
            else
                local.SetTRS(m_Position[i], m_Rotation[i], m_Scale[i]);
            if (m_Parent[i] < 0)
                m_World[i] = local;
            else
                MultiplyMatrices3x4(m_World[size_t(m_Parent[i])], local, m_World[i]);
        }
        float sum = 0.0f;
        for (const Matrix4x4f& world : m_World)
            sum += world[12];
        return sum;
    }

private:
    std::vector<int> m_Parent;
    std::vector<Vector3f> m_Position;
    std::vector<Quaternionf> m_Rotation;
    std::vector<Vector3f> m_Scale;
    std::vector<uint8_t> m_Type;
    std::vector<Matrix4x4f> m_World;
};

void SparseTouches(benchmark::State& state)
{
    Hierarchy ours;
    Hierarchy reference;
    BenchmarkComparison comparison(state, {.unit = BenchmarkUnit::kMicroseconds});
    bool flip = false;
    for (auto _ : state)
    {
        // Alternating values, so that every touch is a change.
        flip = !flip;
        const float offset = flip ? 0.25f : 0.0f;
        comparison.TimeOurs([&] {
            for (int i = kTouchOffset; i < kNodeCount; i += kTouchStride)
                ours.Node(i).SetLocalPosition(LocalPosition(i) + Vector3f(offset, 0.0f, 0.0f));
            benchmark::DoNotOptimize(ours.AllCachedWorldMatrices());
        });
        comparison.TimeReference([&] {
            for (int i = kTouchOffset; i < kNodeCount; i += kTouchStride)
                reference.Node(i).SetLocalPositionSilently(LocalPosition(i) + Vector3f(offset, 0.0f, 0.0f));
            benchmark::DoNotOptimize(reference.AllDirectWorldMatrices());
        });
    }
    comparison.Report();
}

void FullUpdate(benchmark::State& state)
{
    Hierarchy ours;
    FlatHierarchy reference;
    BenchmarkComparison comparison(state, {.unit = BenchmarkUnit::kMicroseconds});
    bool flip = false;
    for (auto _ : state)
    {
        flip = !flip;
        const Vector3f rootPosition = LocalPosition(0) + Vector3f(flip ? 0.25f : 0.0f, 0.0f, 0.0f);
        comparison.TimeOurs([&] {
            ours.Node(0).SetLocalPosition(rootPosition);
            benchmark::DoNotOptimize(ours.AllCachedWorldMatrices());
        });
        comparison.TimeReference([&] {
            reference.SetRootPosition(rootPosition);
            benchmark::DoNotOptimize(reference.Update());
        });
    }
    comparison.Report();
}
}

BENCHMARK(SparseTouches)->Unit(benchmark::kMillisecond);
BENCHMARK(FullUpdate)->Unit(benchmark::kMillisecond);
