/*
 * Supplies the helpers the spline suites share: curve and shape builders, a vector comparison and
 * a loft layer whose output follows from its settings. The layer appends each prepare and build
 * request to one static log, so a test can read the order in which its layers were driven. The log
 * outlives a test, so the fixture's SetUp clears it.
 */
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <cmath>
#include <sstream>

namespace spline_test
{
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

std::string& Calls()
{
    static std::string calls;
    return calls;
}

bool FixedLayer::PrepareBuild(const Ref<LoftObject>&, int32_t layerIndex)
{
    Calls() += layerName->ToUTF8() + ":prepare(" + std::to_string(layerIndex) + ")";
    // Both arrays are replaced together when vertexTotal changes; otherwise the earlier ones are
    // reused.
    if (verts.IsNull() || verts->GetLength() != vertexTotal)
    {
        verts = PointArray::New(vertexTotal);
        uvs = UVArray::New(vertexTotal);
    }
    // A triangle list set by the test beforehand is kept.
    if (tris.IsNull())
    {
        tris = IndexArray::New(3);
        (*tris)[0] = 0;
        (*tris)[1] = 1;
        (*tris)[2] = 2;
    }
    return true;
}

int32_t FixedLayer::BuildMesh(const Ref<LoftObject>&, int32_t firstVertex)
{
    Calls() += layerName->ToUTF8() + ":build(" + std::to_string(firstVertex) + ")";
    ++builds;
    // With firstVertex 6 and three vertices this writes (0, 6, 0), (1, 6, 0) and (2, 6, 0) and
    // returns 9.
    for (int32_t i = 0; i < vertexTotal; ++i)
        (*verts)[i] = Vector3{float(i), float(firstVertex), 0.0f};
    return firstVertex + vertexTotal;
}

void RegisterSplineTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<FixedLayer>(image);
}

Ref<Spline> SplineTest::Polyline(std::initializer_list<Vector3> points, bool closed)
{
    Ref<Spline> spline(SR::New<Spline>());
    for (const Vector3& p : points)
        spline->AddKnot(p, p, p);
    spline->closed = closed;
    // Comes last because the lengths depend on the knots and on closed.
    spline->CalculateLength();
    return spline;
}

Ref<SplineShape> SplineTest::Shape(std::initializer_list<Ref<Spline>> curves)
{
    Ref<SplineShape> shape = AddScript<SplineShape>(MakeGameObject("Shape"));
    // Awake drew the default circle into the empty shape.
    shape->splines->Clear();
    for (const Ref<Spline>& curve : curves)
        shape->splines->Add(curve);
    return shape;
}

::testing::AssertionResult Near(const Vector3& actual, const Vector3& expected, float tolerance)
{
    // A NaN component makes its comparison false and so fails.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    std::ostringstream text;
    text << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x << ", " << expected.y
         << ", " << expected.z << ")";
    return ::testing::AssertionFailure() << text.str();
}

} // namespace spline_test
