// One carve of a 65 x 65 terrain (one unit per sample, 10 high) along a straight loft road four
// units wide, with both bands, and one restore of the saved heights. The carve's reference is the
// whole-heightmap read and write that every carve contains; the restore's is writing the same
// heights straight into the terrain.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/Game/Bridge/BridgeBenchmarkEngine.h"
#include "Kits/Splines/DavoLoftTerrainCarve.h"
#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/Spline.h"
#include "Kits/Splines/SplineShape.h"
#include "Kits/Splines/SweptSectionLayer.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Terrain/Terrain.h"
#include "Tests/TestSupport/HandDrivenFrames.h"

#include <benchmark/benchmark.h>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace KS = Kits::Splines;
using SR::Ref;
using HeightArray = ME::TerrainData::HeightArray;

constexpr int32_t kSide = 65;
constexpr double kFrameTime = 1.0 / 60.0;

Ref<ME::GameObject> MakeObject(const char* name)
{
    ::GameObject& gameObject = CreateGameObjectFromScript(name);
    return Ref<ME::GameObject>(static_cast<ME::GameObject*>(ObjectToScriptingObject(&gameObject)));
}

template <class C>
Ref<C> Add(const Ref<ME::GameObject>& object)
{
    return SR::RefCast<C>(object->AddComponent(SR::TypeOf<C>()));
}

// A straight curve whose handles sit at the thirds, so that its points move evenly.
Ref<KS::Spline> Straight(ME::Vector3 a, ME::Vector3 b)
{
    Ref<KS::Spline> spline(SR::New<KS::Spline>());
    const ME::Vector3 third = (b - a) * (1.0f / 3.0f);
    spline->AddKnot(a, a, a + third);
    spline->AddKnot(b, b - third, b);
    spline->CalculateLength();
    return spline;
}

Ref<KS::SplineShape> ShapeOf(const char* name, const Ref<KS::Spline>& curve)
{
    Ref<KS::SplineShape> shape = Add<KS::SplineShape>(MakeObject(name));
    shape->splines->Clear();
    shape->splines->Add(curve);
    return shape;
}

struct Fixture
{
    HandDrivenFrames frames;
    TerrainData* data = nullptr;
    Ref<KS::DavoLoftTerrainCarve> carve;
    Ref<ME::TerrainData> terrainData;
    Ref<HeightArray> initial;
};

Fixture& GetFixture()
{
    static Fixture fixture = [] {
        Fixture f;
        bridge_benchmark::OpenGameAssembly("Loft Terrain Carve Benchmarks");
        bridge_benchmark::InstallPhysicsAndScripts({});
        CreateTerrainModule();
        f.frames.Start();

        f.data = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        f.data->SetHeightmapResolution(kSide, kSide);
        f.data->SetSize(Vector3f(float(kSide), 10.0f, float(kSide)));
        f.terrainData = Ref<ME::TerrainData>::FromObject(ObjectToScriptingObject(f.data));
        f.initial = HeightArray::New(kSide, kSide);
        for (int32_t i = 0; i < kSide; ++i)
            for (int32_t j = 0; j < kSide; ++j)
                (*f.initial)(i, j) = 0.1f + 0.001f * float(i) + 0.0005f * float(j);
        f.terrainData->SetHeights(0, 0, f.initial);
        ::GameObject& ground = CreateGameObject("Ground", "Transform", "Terrain", nullptr);
        ground.QueryComponent<Terrain>()->SetTerrainData(f.data);

        Ref<KS::LoftObject> loft = Add<KS::LoftObject>(MakeObject("Road"));
        Ref<KS::SweptSectionLayer> layer = Add<KS::SweptSectionLayer>(loft->get_gameObject());
        layer->pathShape = ShapeOf("Path", Straight(ME::Vector3{32, 3, 0}, ME::Vector3{32, 3, 64}));
        layer->sectionShape = ShapeOf("Section", Straight(ME::Vector3{-2, 0, 0}, ME::Vector3{2, 0, 0}));
        layer->includeKnots = false;
        layer->sectionStep = 0.125f;
        layer->pathStep = 1.0f;
        loft->BuildLoftMesh();
        f.carve = Add<KS::DavoLoftTerrainCarve>(MakeObject("Carver"));
        f.carve->loft = loft;
        f.carve->terrainObject = Ref<ME::GameObject>::FromObject(ObjectToScriptingObject(&ground));
        f.carve->restoreBeforeCarve = false;
        f.carve->SaveHeights();
        return f;
    }();
    return fixture;
}

void BM_CarveAlongALoft65x65(benchmark::State& state)
{
    Fixture& f = GetFixture();
    BenchmarkComparison comparison(
        state, {.ours = "carve", .reference = "heights_read_write", .unit = BenchmarkUnit::kMicroseconds});
    for (auto _ : state)
    {
        comparison.TimeOurs([&] { f.carve->Carve(); });
        // Untimed: the carve's temporary collider objects go at the end of the frame.
        f.frames.Frame(kFrameTime);
        f.terrainData->SetHeights(0, 0, f.initial);
        comparison.TimeReference([&] {
            Ref<HeightArray> heights = f.terrainData->GetHeights(0, 0, kSide, kSide);
            f.terrainData->SetHeights(0, 0, heights);
        });
    }
    comparison.Report();
}
BENCHMARK(BM_CarveAlongALoft65x65)->Unit(benchmark::kMicrosecond);

void BM_RestoreHeights65x65(benchmark::State& state)
{
    Fixture& f = GetFixture();
    CompareWithReference(
        state, {.ours = "restore", .reference = "heights_write", .unit = BenchmarkUnit::kMicroseconds},
        [&] { f.carve->ResetHeights(); }, [&] { f.terrainData->SetHeights(0, 0, f.initial); });
}
BENCHMARK(BM_RestoreHeights65x65)->Unit(benchmark::kMicrosecond);
} // namespace
