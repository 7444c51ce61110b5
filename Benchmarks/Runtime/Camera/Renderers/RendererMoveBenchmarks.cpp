// Moving 10,000 renderers: one "OnTransformChanged" message to each through its game object's
// dispatch (two flags and one append to the scene's dirty-node list), then the membership flush,
// against the same messages delivered
// through the same dispatch to a component whose handler sets a flag and appends its index to a
// reserved array, and against that flag-and-append loop without any dispatch, in the same run.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Player/RegisterAllClasses.h"

#include <vector>

namespace
{
constexpr int kRenderers = 10000;

// Drawing is empty and the local bounds are constant, so neither a mesh nor a material is needed,
// and a round measures the move handling alone.
class MovedDrawable : public Renderer
{
    MIREL_DECLARE_OBJECT_CLASS(MovedDrawable, Renderer, 326)

public:
    explicit MovedDrawable(MemoryLabel label) : Renderer(label, kRendererMesh) {}
    void Render(int32_t, const ShaderChannelBindings&) override {}
    void UpdateLocalBounds() override { m_TransformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)); }
};

// Shared by the dispatched handler and the bare loop. Each clears it first, which keeps the
// capacity, so after the reserve in MoveRenderers the 10,000 appends of a round never reallocate.
std::vector<int32_t> s_Moved;

// The reference receiver: a flag and an index appended to a reserved array.
class MoveProbe : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(MoveProbe, Component, 325)

public:
    explicit MoveProbe(MemoryLabel label) : Component(label) {}
    bool moved = false;
    int32_t index = 0;
};
} // namespace

template <class TransferFunction>
void MovedDrawable::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(MovedDrawable)

template <class TransferFunction>
void MoveProbe::Transfer(TransferFunction& transfer)
{
    // The flag and the index are not transferred; MoveRenderers assigns the index after the
    // component is added.
    Super::Transfer(transfer);
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(MoveProbe)

namespace
{
// The unchecked cast relies on InitializeProbe registering this handler for MoveProbe's class ID
// only.
void ProbeMoved(Object& receiver, int32_t, MessagePayload&)
{
    MoveProbe& probe = static_cast<MoveProbe&>(receiver);
    probe.moved = true;
    s_Moved.push_back(probe.index);
}

// Adds the records of both classes, although StartEngine registers it under MovedDrawable's ID
// alone. Each factory passes its label twice: once for the allocation and once to the constructor.
void RegisterClasses()
{
    AddClassRecord(MovedDrawable::kClassID, Renderer::kClassID, "MovedDrawable", int32_t(sizeof(MovedDrawable)),
                   [](MemoryLabel label, ObjectCreationMode) -> Object* { return MIREL_NEW(MovedDrawable, label, label); },
                   false);
    AddClassRecord(MoveProbe::kClassID, Component::kClassID, "MoveProbe", int32_t(sizeof(MoveProbe)),
                   [](MemoryLabel label, ObjectCreationMode) -> Object* { return MIREL_NEW(MoveProbe, label, label); },
                   false);
}

void InitializeProbe()
{
    RegisterClassMessageHandler(MoveProbe::kClassID, kOnTransformChanged, &ProbeMoved, kMessageParamInt);
}

// Runs once per process, since the benchmark library may call MoveRenderers several times. The
// order matters: the registration is added before the class registry is initialized, a message
// handler exists before the class callbacks register theirs with it, and the tables are built
// last, when the handlers are known.
void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RegisterAllClasses();
    AddClassRegistration(MovedDrawable::kClassID, &RegisterClasses, &InitializeProbe, nullptr, nullptr);
    InitializeClassRegistry();
    if (GetMessageHandler() == nullptr)
        MessageRegistry::Initialize();
    RunClassInitCallbacks();
    GetMessageHandler()->BuildTables();
}

void MoveRenderers(benchmark::State& state)
{
    StartEngine();
    std::vector<GameObject*> drawables;
    std::vector<GameObject*> probes;
    // Holds the same components that the probe objects own, so the bare loop touches the same
    // memory as the dispatched one and differs by the dispatch.
    std::vector<MoveProbe*> bare;
    for (int i = 0; i < kRenderers; ++i)
    {
        GameObject& drawable = CreateGameObject("moved", "Transform", nullptr);
        AddComponent(drawable, MovedDrawable::kClassID);
        drawables.push_back(&drawable);
        GameObject& probe = CreateGameObject("probe", "Transform", nullptr);
        MoveProbe* component = static_cast<MoveProbe*>(AddComponent(probe, MoveProbe::kClassID));
        component->index = i;
        probes.push_back(&probe);
        bare.push_back(component);
    }
    // Settles the membership changes left by creating the objects, then their bounds, so that the
    // first timed round does not pay for the setup.
    Renderer::UpdateAllSceneMemberships(true);
    s_Moved.reserve(kRenderers);
    RendererScene& scene = GetRendererScene();
    scene.UpdateDirtyBounds();

    BenchmarkComparison comparison(state, {.ours = "renderers", .reference = "dispatch", .unitsPerRound = kRenderers});
    // The returned index directs a timing to this second reference; the calls without an index go
    // to "dispatch".
    const int bareLoop = comparison.AddReference("bare");
    for (auto _ : state)
    {
        comparison.TimeOurs([&] {
            for (GameObject* gameObject : drawables)
            {
                // The handler takes the payload by non-const reference, so each message gets a
                // fresh one. Its integer kind matches the kMessageParamInt that the probe's
                // handler was registered with.
                MessagePayload change = MessagePayload::Int(0);
                gameObject->SendMessage(kOnTransformChanged, change);
            }
            // Timed on purpose along with the messages: they only mark and queue, and this call
            // does the work they put off.
            Renderer::UpdateAllSceneMemberships(true);
        });
        // Untimed: the culling's recomputation clears the nodes' dirty flags for the next round.
        scene.UpdateDirtyBounds();
        comparison.TimeReference([&] {
            s_Moved.clear();
            for (GameObject* gameObject : probes)
            {
                MessagePayload change = MessagePayload::Int(0);
                gameObject->SendMessage(kOnTransformChanged, change);
            }
        });
        comparison.TimeReference(
            [&] {
                s_Moved.clear();
                for (MoveProbe* probe : bare)
                {
                    probe->moved = true;
                    s_Moved.push_back(probe->index);
                }
                // Makes the array's contents observable; without it the compiler could drop the
                // stores of this fully visible loop.
                benchmark::DoNotOptimize(s_Moved.data());
            },
            bareLoop);
    }
    comparison.Report();
    for (GameObject* gameObject : drawables)
        DestroyObjectHighLevel(gameObject);
    for (GameObject* gameObject : probes)
        DestroyObjectHighLevel(gameObject);
    // The scene outlives this function, so the changes caused by destroying the objects are
    // flushed here rather than left for the next call.
    Renderer::UpdateAllSceneMemberships(true);
}
// With no fixed iteration count, the library repeats the whole function with growing counts until
// the time suffices, so setup and cleanup must be repeatable.
BENCHMARK(MoveRenderers)->Unit(benchmark::kMicrosecond);
} // namespace
