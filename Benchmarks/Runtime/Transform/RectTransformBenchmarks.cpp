// A size-delta change at the root of 1,000 rect transforms four levels deep (node i's parent is node
// (i - 1) / 10), each on a game object of its own and stretched over its parent with a small inset,
// so that every rectangle changes: SetSizeDelta on the root, which updates every rectangle and tells
// every changed game object, against recomputing every rectangle top-down through the same children
// lists with CalculateRect alone (no change tests, no notifications).
//
// listeners:0 bare game objects: no component takes the message, so none is walked for it.
// listeners:1 every game object has a component that takes "OnRectTransformDimensionsChange". Both run on the same
// hierarchy in the same iterations; "ratio" = ours / reference.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Transform/RectTransform.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace rect_transform_benchmarks
{
namespace
{
constexpr int kNodeCount = 1000;
constexpr int kBranching = 10;
// A registered component class without a C++ type of its own; the listener answers as it.
constexpr ClassID kListenerClassID = 33;

// Counts the "OnRectTransformDimensionsChange" messages its game object receives.
class DimensionsListener : public Component
{
public:
    explicit DimensionsListener(MemoryLabel label) : Component(label) {}
    ClassID GetDynamicClassID() const override { return kListenerClassID; }
    int64_t m_Received = 0;
};

void CountDimensionsChange(Object& receiver, int32_t, MessagePayload&)
{
    ++static_cast<DimensionsListener&>(receiver).m_Received;
}

class RectHierarchy
{
public:
    explicit RectHierarchy(bool listeners)
    {
        for (int i = 0; i < kNodeCount; ++i)
        {
            GameObject* gameObject = MIREL_NEW(GameObject, kMemBaseObject, kMemBaseObject);
            Object::AssignNewInstanceId(*gameObject);
            auto* rect = static_cast<UI::RectTransform*>(
                ProduceObject(UI::RectTransform::kClassID, 0, kMemTransform, kCreateObjectDefault));
            gameObject->AddComponentInternal(*rect);
            if (listeners)
            {
                auto* listener = MIREL_NEW(DimensionsListener, kMemBaseObject, kMemBaseObject);
                Object::AssignNewInstanceId(*listener);
                gameObject->AddComponentInternal(*listener);
                m_Listeners.push_back(listener);
            }
            if (i > 0)
            {
                UI::RectTransform* parent = m_Nodes[size_t((i - 1) / kBranching)];
                rect->SetParentInternal(parent);
                parent->GetChildrenInternal().push_back(rect);
                rect->SetAnchorMin(Vector2f(0.0f, 0.0f));
                rect->SetAnchorMax(Vector2f(1.0f, 1.0f));
                rect->SetSizeDelta(Vector2f(-2.0f, -2.0f));
            }
            m_GameObjects.push_back(gameObject);
            m_Nodes.push_back(rect);
        }
        m_Nodes[0]->SetSizeDelta(Vector2f(1024.0f, 768.0f));
    }
    ~RectHierarchy()
    {
        for (size_t i = 0; i < m_Nodes.size(); ++i)
        {
            m_Nodes[i]->GetChildrenInternal().clear();
            m_Nodes[i]->SetParentInternal(nullptr);
            m_GameObjects[i]->GetComponentContainerInternal().clear();
            DestroySingleObject(m_Nodes[i]);
            DestroySingleObject(m_GameObjects[i]);
        }
        for (DimensionsListener* listener : m_Listeners)
            DestroySingleObject(listener);
    }
    RectHierarchy(const RectHierarchy&) = delete;
    RectHierarchy& operator=(const RectHierarchy&) = delete;

    UI::RectTransform& Root() { return *m_Nodes[0]; }

    // Top-down through the children lists, as the hierarchy holds them.
    float RecomputeAll() { return RecomputeBelow(*m_Nodes[0]); }

    float Widths()
    {
        float sum = 0.0f;
        for (UI::RectTransform* node : m_Nodes)
            sum += node->GetRect().width;
        return sum;
    }

private:
    static float RecomputeBelow(UI::RectTransform& node)
    {
        Rectf rect;
        Vector3f pivot;
        node.CalculateRect(rect, pivot);
        float sum = rect.width + pivot.x;
        for (Transform* child : node.GetChildrenInternal())
            sum += RecomputeBelow(static_cast<UI::RectTransform&>(*child));
        return sum;
    }

    std::vector<GameObject*> m_GameObjects;
    std::vector<DimensionsListener*> m_Listeners;
    std::vector<UI::RectTransform*> m_Nodes;
};

void RootSizeChange(benchmark::State& state)
{
    const bool ownClasses = FindClassRecord(GameObject::kClassID) == nullptr;
    if (ownClasses)
    {
        RegisterAllClasses();
        InitializeClassRegistry();
    }
    const bool ownHandler = GetMessageHandler() == nullptr;
    if (ownHandler)
        MessageRegistry::Initialize();
    UI::RectTransform::InitializeClass();
    RegisterClassMessageHandler(kListenerClassID, kOnRectTransformDimensionsChange, &CountDimensionsChange, 0);
    GetMessageHandler()->BuildTables();

    {
        RectHierarchy hierarchy(state.range(0) != 0);
        BenchmarkComparison comparison(state, {.ours = "set_size_delta",
                                               .reference = "calculate_rect_all",
                                               .unitsPerRound = kNodeCount,
                                               .unit = BenchmarkUnit::kNanoseconds});
        bool flip = false;
        for (auto _ : state)
        {
            // Alternating sizes, so that every set is a change that reaches every node.
            flip = !flip;
            const Vector2f size = flip ? Vector2f(1000.0f, 700.0f) : Vector2f(1024.0f, 768.0f);
            comparison.TimeOurs([&] { hierarchy.Root().SetSizeDelta(size); });
            comparison.TimeReference([&] { benchmark::DoNotOptimize(hierarchy.RecomputeAll()); });
        }
        comparison.Report();
        state.counters["width_sum"] = double(hierarchy.Widths());
    }

    if (ownHandler)
        MessageRegistry::Cleanup();
}
} // namespace

BENCHMARK(RootSizeChange)->ArgName("listeners")->Arg(0)->Arg(1);
} // namespace rect_transform_benchmarks
