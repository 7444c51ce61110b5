#pragma once

#include "Kits/Splines/LoftLayerBase.h"
#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/Spline.h"
#include "Kits/Splines/SplineShape.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <string>

// The spline kit suites' fixture, curve builders and a layer of fixed size.
namespace spline_test
{
using Mirel::ScriptRuntime::Ref;
using MirelEngine::Vector3;

// What the fixed layers were asked, in order ("name:call(argument)").
std::string& Calls();

// A layer of a set number of vertices and materials: each sub-mesh one triangle of its first
// three vertices (or the set triangle list), vertex i at (i, first vertex, 0). It depends on the
// loft named in `follows`.
class FixedLayer final : public Kits::Splines::LoftLayerBase
{
    MIREL_CLASS(FixedLayer, Kits::Splines::LoftLayerBase, "SplineKitTests", "FixedLayer")

    MIREL_FIELD(int32_t, vertexTotal) = 3;
    MIREL_FIELD(int32_t, materialTotal) = 1;
    MIREL_FIELD(Ref<Kits::Splines::LoftObject>, follows);
    MIREL_FIELD(int32_t, builds) = 0;

    bool CanBuild() override { return switchedOn; }
    bool PrepareBuild(const Ref<Kits::Splines::LoftObject>& loft, int32_t layerIndex) override;
    int32_t BuildMesh(const Ref<Kits::Splines::LoftObject>& loft, int32_t firstVertex) override;
    int32_t GetSubMeshCount() override { return materialTotal; }
    bool DependsOnB(const Ref<System::Object>& loft, int32_t) override
    {
        return !follows.IsNull() && follows.GetObject() == loft.GetObject();
    }
    bool DependsOnC(const Ref<System::Object>& loft, int32_t second) override { return DependsOnB(loft, second); }
};

void RegisterSplineTestClasses(Mirel::ScriptRuntime::AssemblyImage* image);

class SplineTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("SplineKitTests.dll", &RegisterSplineTestClasses); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        Calls().clear();
    }

    // A curve through the points with handles on them (straight segments), lengths computed.
    static Ref<Kits::Splines::Spline> Polyline(std::initializer_list<Vector3> points, bool closed = false);
    // A shape component on a new object holding the curves.
    Ref<Kits::Splines::SplineShape> Shape(std::initializer_list<Ref<Kits::Splines::Spline>> curves);
};

// Componentwise within 1e-4.
::testing::AssertionResult Near(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f);

} // namespace spline_test
