// The graphic raycaster's Raycast over 1,000 graphics of one overlay canvas at a point that about
// 60 of them cover, against a brute-force loop over the same graphics with the same rect test and
// a std::sort of the hits by depth. Ours also asks each covering graphic's own Raycast (its
// filters up to the canvas), drops graphics facing away and appends one result per hit; the
// reference does only the rect tests and the sort. Both read the canvas's graphic set.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Canvas/RectTransformUtility.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/UI/EventSystem/EventSystem.h"
#include "ScriptAPI/UI/EventSystem/GraphicRaycaster.h"
#include "ScriptAPI/UI/GraphicRegistry.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

constexpr int kGraphics = 1000;
constexpr int kColumns = 40;

class BenchmarkQuad final : public ME::UI::Graphic
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BenchmarkQuad, ME::UI::Graphic, "UIEventBenchmarks", "BenchmarkQuad")
    BenchmarkQuad() { set_useLegacyMeshGeneration(false); }
};

void RegisterBenchmarkAssembly(SR::AssemblyImage* image)
{
    // Runs when the start registers UIEventBenchmarks.dll, so the quad's class is known before
    // AddComponent asks for it.
    SR::RegisterClass<BenchmarkQuad>(image);
}

struct Scene
{
    RecordingGfxDevice device;
    // In static storage, which the collector scans.
    Ref<ME::Canvas> canvas;
    Ref<ME::UI::GraphicRaycaster> raycaster;
    Ref<ME::EventSystems::PointerEventData> data;
    Ref<ME::EventSystems::EventSystem::ResultList> results;
};
Scene s_Scene;

Scene& GetScene()
{
    static Scene* scene = [] {
        Scene* s = &s_Scene;
        StartScriptAPIBenchmarkProcess("Graphic Raycaster Benchmarks", "UIEventBenchmarks.dll", &RegisterBenchmarkAssembly);
        // Has to follow the start, which installs the shared lookups and would otherwise replace
        // these.
        RememberScriptingClassLookups();
        SetGfxDevice(&s->device);
        // This manager and the canvas manager below are created only when the process has none, so
        // an existing one is kept.
        if (GetScreenManager() == nullptr)
            CreateScreenManager();
        // The size decides where the screen's centre is: 1024 x 768 puts it at (512, 384), the
        // point the raycasts use. Change the two together.
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(1024, 768);
        if (UI::GetCanvasManagerPtr() == nullptr)
            UI::CreateCanvasManager();
        ::GameObject& root = CreateGameObject("Canvas", "RectTransform", "Canvas", nullptr);
        root.QueryComponent<UI::Canvas>()->SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
        auto* rootTwin = static_cast<ME::GameObject*>(ObjectToScriptingObject(&root));
        // The script twin of the canvas, later the key under which the registry is asked for its
        // graphics.
        s->canvas = rootTwin->GetComponent<ME::Canvas>();
        s->raycaster = SR::RefCast<ME::UI::GraphicRaycaster>(rootTwin->AddComponent(SR::TypeOf<ME::UI::GraphicRaycaster>()));
        // A 40 x 25 grid of 200 x 100 quads 20 pixels apart around the screen's centre.
        for (int i = 0; i < kGraphics; ++i)
        {
            ::GameObject& child = CreateGameObject("Quad", "RectTransform", "CanvasRenderer", nullptr);
            // Parented before the quad component is added, so the canvas is already above the
            // graphic by then.
            child.GetTransform().SetParent(root.GetTransformPtr(), kLocalPositionStays);
            auto* twin = static_cast<ME::GameObject*>(ObjectToScriptingObject(&child));
            Ref<ME::RectTransform> rect = SR::RefCast<ME::RectTransform>(twin->get_transform());
            rect->set_sizeDelta(ME::Vector2{200, 100});
            // Column i % 40 and row i / 40, centred: i = 0 lies at (-400, -240), i = 500 at (0, 0)
            // and i = 999 at (380, 240). The quads are far larger than the 20-pixel step, so
            // neighbours overlap and many of them stack up over the centre.
            rect->set_anchoredPosition(ME::Vector2{20.0f * float(i % kColumns - kColumns / 2), 20.0f * float(i / kColumns - 12)});
            twin->AddComponent(SR::TypeOf<BenchmarkQuad>());
        }
        // One whole canvas pass ahead of the first raycast: script-side rebuilds, then the placing
        // of root canvases, then the canvas update. The timed code reads rects and depths, so they
        // have to be settled by now.
        ME::Canvas::SendWillRenderCanvases();
        UI::PlaceRootCanvases();
        UI::UpdateCanvases();
        // No event system takes part; the benchmark calls the raycaster directly.
        s->data = ME::EventSystems::PointerEventData::New(nullptr);
        s->data->set_position(ME::Vector2{512, 384});
        s->results = ME::EventSystems::EventSystem::ResultList::New();
        return s;
    }();
    return *scene;
}

void BM_GraphicRaycasterOverAThousandGraphics(benchmark::State& state)
{
    Scene& scene = GetScene();
    Ref<ME::UI::GraphicRegistry::GraphicList> graphics = ME::UI::GraphicRegistry::GetGraphicsForCanvas(scene.canvas);
    std::vector<std::pair<int32_t, ME::UI::Graphic*>> hits;
    // A round adds at most one hit per graphic, so the vector does not grow inside a timed round.
    hits.reserve(kGraphics);
    const ME::Vector2 point = scene.data->get_position();
    size_t ourHits = 0;
    size_t referenceHits = 0;
    BenchmarkComparison comparison(state, {.ours = "graphic_raycast", .reference = "rect_tests_and_sort", .unitsPerRound = 1});
    for (auto _ : state)
    {
        comparison.TimeOurs([&] {
            // Raycast appends, so without the clear the count would rise from round to round and
            // stop matching the reference's.
            scene.results->Clear();
            scene.raycaster->Raycast(scene.data, scene.results);
            ourHits = size_t(scene.results->Count());
        });
        comparison.TimeReference([&] {
            hits.clear();
            for (int32_t i = 0; i < graphics->Count(); ++i)
            {
                Ref<ME::UI::Graphic> graphic = (*graphics)[i];
                // The null camera goes with the overlay canvas, which is drawn straight to the
                // screen.
                if (ME::RectTransformUtility::RectangleContainsScreenPoint(graphic->get_rectTransform(), point, nullptr))
                    hits.emplace_back(graphic->get_depth(), graphic.Get());
            }
            // Highest depth first: depths 3, 9, 5 come out as 9, 5, 3.
            std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            referenceHits = hits.size();
        });
    }
    comparison.Report();
    state.counters["hits"] = double(ourHits);
    // Compares the counts alone, as the last round left them. Zero is refused too: if the point
    // missed every graphic, both sides would agree without having sorted or appended anything.
    if (ourHits != referenceHits || ourHits == 0)
        state.SkipWithError("the two sides disagree on the hits");
}
BENCHMARK(BM_GraphicRaycasterOverAThousandGraphics);

} // namespace
