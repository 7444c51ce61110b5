// The canvas update pass over 1,000 graphics under one canvas, each a quad on the mesh-builder path:
// with 100 of them marked for a mesh rebuild against the same pass with all 1,000 marked. Marking
// is not timed. The graphics share one builder and one work mesh, so a pass over few dirty
// graphics should cost about their share; the run also counts what a steady 10 % pass allocates,
// native and managed, and reports both per pass.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Canvas/CanvasRenderer.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/UI/CanvasUpdateRegistry.h"
#include "ScriptAPI/UI/Graphic.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

constexpr int kGraphics = 1000;
constexpr int kDirtyFew = kGraphics / 10;

// A quad on the mesh-builder path, as the library's images and texts are.
class BenchmarkQuad final : public ME::UI::Graphic
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BenchmarkQuad, ME::UI::Graphic, "UIBenchmarks", "BenchmarkQuad")
    BenchmarkQuad() { set_useLegacyMeshGeneration(false); }
};

void RegisterBenchmarkAssembly(SR::AssemblyImage* image)
{
    SR::RegisterClass<BenchmarkQuad>(image);
}

struct Scene
{
    RecordingGfxDevice device;
    // In static storage, which the collector scans: the list keeps the graphics' twins.
    Ref<System::Collections::Generic::List<Ref<BenchmarkQuad>>> graphics;
};
Scene s_Scene;

Scene& GetScene()
{
    static Scene* scene = [] {
        Scene* s = &s_Scene;
        StartScriptAPIBenchmarkProcess("Canvas Pass Benchmarks", "UIBenchmarks.dll", &RegisterBenchmarkAssembly);
        RememberScriptingClassLookups();
        SetGfxDevice(&s->device);
        ::GameObject& root = CreateGameObject("Canvas", "RectTransform", "Canvas", nullptr);
        s->graphics = System::Collections::Generic::List<Ref<BenchmarkQuad>>::New();
        for (int i = 0; i < kGraphics; ++i)
        {
            ::GameObject& child = CreateGameObject("Quad", "RectTransform", "CanvasRenderer", nullptr);
            child.GetTransform().SetParent(root.GetTransformPtr(), kLocalPositionStays);
            auto* twin = static_cast<ME::GameObject*>(ObjectToScriptingObject(&child));
            SR::RefCast<ME::RectTransform>(twin->get_transform())->set_sizeDelta(ME::Vector2{20, 10});
            s->graphics->Add(SR::RefCast<BenchmarkQuad>(twin->AddComponent(SR::TypeOf<BenchmarkQuad>())));
        }
        ME::Canvas::SendWillRenderCanvases();
        return s;
    }();
    return *scene;
}

void MarkDirty(Scene& scene, int count)
{
    for (int i = 0; i < count; ++i)
        (*scene.graphics)[i]->SetVerticesDirty();
}

void BM_CanvasPassTenPercentDirty(benchmark::State& state)
{
    Scene& scene = GetScene();
    // Two passes to warm the pools and the queues' capacity.
    for (int i = 0; i < 2; ++i)
    {
        MarkDirty(scene, kGraphics);
        ME::Canvas::SendWillRenderCanvases();
    }
    int64_t nativeAllocations = 0;
    int64_t managedGrowth = 0;
    BenchmarkComparison comparison(state, {.ours = "pass_10_percent_dirty",
                                           .reference = "pass_all_dirty",
                                           .unitsPerRound = 1});
    for (auto _ : state)
    {
        MarkDirty(scene, kDirtyFew);
        const int64_t allocationsBefore = int64_t(GetThreadAllocationCount());
        const int64_t heapBefore = SR::RuntimeApiGetUsedHeapSize();
        comparison.TimeOurs([] { ME::Canvas::SendWillRenderCanvases(); });
        nativeAllocations += int64_t(GetThreadAllocationCount()) - allocationsBefore;
        managedGrowth += SR::RuntimeApiGetUsedHeapSize() - heapBefore > 0 ? 1 : 0;

        MarkDirty(scene, kGraphics);
        comparison.TimeReference([] { ME::Canvas::SendWillRenderCanvases(); });
    }
    comparison.Report();
    state.counters["native_allocations_per_pass"] = double(nativeAllocations) / double(state.iterations());
    // Where a rebuild's native allocations happen: the builder filling the engine's work mesh (which
    // it clears first) against the graphic's own quad and the hand-over to its renderer.
    {
        Ref<BenchmarkQuad> graphic = (*scene.graphics)[0];
        Ref<ME::UI::VertexHelper> builder = ME::UI::Graphic::s_VertexHelper;
        Ref<ME::Mesh> mesh = ME::UI::Graphic::get_workerMesh();
        const int64_t start = int64_t(GetThreadAllocationCount());
        graphic->OnPopulateMesh(builder);
        graphic->get_canvasRenderer()->SetMesh(mesh);
        const int64_t own = int64_t(GetThreadAllocationCount());
        builder->FillMesh(mesh);
        state.counters["graphic_own_allocations"] = double(own - start);
        state.counters["fill_mesh_allocations"] = double(int64_t(GetThreadAllocationCount()) - own);
        graphic->get_canvasRenderer()->SetMesh(mesh);
    }
    state.counters["passes_with_managed_growth"] = double(managedGrowth);
    for (int i = 0; i < kGraphics; ++i)
    {
        if ((*scene.graphics)[i]->m_VertsDirty)
        {
            state.SkipWithError("a marked graphic was not rebuilt");
            return;
        }
    }
}
BENCHMARK(BM_CanvasPassTenPercentDirty);
} // namespace
