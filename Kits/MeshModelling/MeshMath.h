#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Ray.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Math/Vector4.h"

#include <cstdint>

// The modelling kit's small vector and geometry routines: tolerant comparisons, normals, the
// dominant axis and planar projection of the texture projection, 2D rotations and segment tests,
// the ray-triangle test and distances. Angles are in degrees. Static and stateless; main thread,
// like every script. The epsilon is the smallest positive float (a denormal), so the kit's unit is
// built without flush-to-zero.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

// The axis along which a vector is largest, with its sign.
enum class DominantAxis : int32_t
{
    PosX = 0,
    PosY = 1,
    PosZ = 2,
    NegX = 3,
    NegY = 4,
    NegZ = 5,
};
MIREL_ENUM(DominantAxis, "Kits.MeshModelling", "DominantAxis")
MIREL_ENUM_VALUES(DominantAxis, {"PosX", DominantAxis::PosX}, {"PosY", DominantAxis::PosY},
                  {"PosZ", DominantAxis::PosZ}, {"NegX", DominantAxis::NegX}, {"NegY", DominantAxis::NegY},
                  {"NegZ", DominantAxis::NegZ})

class EditableMesh;
class MeshFace;

class MeshMath
{
public:
    using Vector2 = MirelEngine::Vector2;
    using Vector3 = MirelEngine::Vector3;
    using Vector2Array = Mirel::ScriptRuntime::ManagedArray<Vector2>;
    using Vector3Array = Mirel::ScriptRuntime::ManagedArray<Vector3>;
    using IndexArray = Mirel::ScriptRuntime::ManagedArray<int32_t>;

    // The smallest positive float.
    static constexpr float kEpsilon = 1.401298e-45f;
    static constexpr float kDegreesToRadians = 0.017453292f;

    // Strictly within eps on every component.
    static bool ApproxEqual2(Vector2 a, Vector2 b, float eps);
    static bool ApproxEqual3(Vector3 a, Vector3 b, float eps);
    static bool ApproxEqual4(MirelEngine::Color a, MirelEngine::Color b, float eps);
    static bool ContainsApprox(Ref<Vector3Array> list, Vector3 v, float eps);
    // The sum divided by the count (an empty collection divides by zero).
    static Vector2 Average(Ref<Vector2Array> values);
    static Vector3 Average(Ref<Vector3Array> values);
    static MirelEngine::Vector4 Average(Ref<Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector4>> values);
    static Vector2 Average(Ref<System::Collections::Generic::List<Vector2>> values);
    static Vector3 Average(Ref<System::Collections::Generic::List<Vector3>> values);
    static MirelEngine::Vector4 Average(Ref<System::Collections::Generic::List<MirelEngine::Vector4>> values);
    static MirelEngine::Color AverageColor(Ref<Mirel::ScriptRuntime::ManagedArray<MirelEngine::Color>> colors);
    static Vector3 BoundsCenter(Ref<Vector3Array> points);
    // Component-wise, starting from the first element (an empty array is an index error).
    static Vector2 MinComponents(Ref<Vector2Array> points);
    static Vector2 MaxComponents(Ref<Vector2Array> points);
    static float Max(float a, float b);
    static float Max(float a, float b, float c);
    // Cross(b - a, c - a) normalised; zero when its length is below the epsilon.
    static Vector3 Normal(Vector3 a, Vector3 b, Vector3 c);
    // A multiple of three points: the mean of the triples' normals; else the first three's.
    static Vector3 Normal(Ref<Vector3Array> points);
    // The mean of the face's triangle normals, not normalised again.
    static Vector3 FaceNormal(const EditableMesh& mesh, const Ref<MeshFace>& face);
    // From the first triangle's texture mapping; a face of fewer than 3 entries logs a warning
    // and gives zero vectors.
    static void FaceTangentFrame(const EditableMesh& mesh, const Ref<MeshFace>& face, Vector3& normal,
                                 Vector3& tangent, Vector3& bitangent);
    static constexpr const char* kNoTriangleWarning = "Mesh math: a face without a triangle has no tangent frame";
    // Ties go to the later axis; the zero vector gives NegZ.
    static DominantAxis DominantAxisOf(Vector3 v);
    static Vector3 AxisDirection(DominantAxis axis);
    static Ref<Vector2Array> PlanarProject(Ref<Vector3Array> points, DominantAxis axis, Vector3 normal);
    static Ref<Vector2Array> PlanarProject(Ref<Vector3Array> points, Vector3 normal);
    static Vector2 PointOnCircle(float radius, float angle, Vector2 centre);
    static Vector3 PointOnSphere(float radius, float azimuth, float polar);
    static float TriangleArea(Vector3 a, Vector3 b, Vector3 c);
    static Vector2 Perpendicular(Vector2 from, Vector2 to);
    static Vector2 Perpendicular(Vector2 v);
    static Vector2 MirrorAcrossLine(Vector2 p, Vector2 lineStart, Vector2 lineEnd);
    static bool SegmentIntersection(Vector2 a1, Vector2 a2, Vector2 b1, Vector2 b2, Vector2& point);
    static bool SegmentsIntersect(Vector2 a1, Vector2 a2, Vector2 b1, Vector2 b2);
    // Even-odd test over edges given as consecutive point pairs.
    static bool PointInPolygon(Ref<Vector2Array> edgePoints, Vector2 p);
    static bool PointInPolygon(Ref<Vector2Array> points, Ref<IndexArray> edgeIndices, Vector2 p);
    // A positive angle turns clockwise with y up.
    static Vector2 RotateAroundPoint(Vector2 v, Vector2 origin, float degrees);
    static Vector2 ScaleAroundPoint(Vector2 v, Vector2 origin, Vector2 scale);
    static Vector2 NonZeroMask(Vector2 v);
    static Vector3 NonZeroMask(Vector3 v);
    static bool RayTriangle(const MirelEngine::Ray& ray, Vector3 a, Vector3 b, Vector3 c, float& distance,
                            Vector3& point);
    static float DistanceToSegment(Vector3 p, Vector3 a, Vector3 b);
    static float DistanceToSegment(Vector2 p, Vector2 a, Vector2 b);

    // The largest element, the later of equals; T{} for a null or empty array.
    template <class T>
    static T MaxOf(Ref<Mirel::ScriptRuntime::ManagedArray<T>> values)
    {
        if (values.IsNull() || values->GetLength() == 0)
            return T{};
        T best = (*values)[0];
        for (int32_t i = 1; i < values->GetLength(); ++i)
            if (!((*values)[i] < best))
                best = (*values)[i];
        return best;
    }
    // The smallest element, the earlier of equals.
    template <class T>
    static T MinOf(Ref<Mirel::ScriptRuntime::ManagedArray<T>> values)
    {
        if (values.IsNull() || values->GetLength() == 0)
            return T{};
        T best = (*values)[0];
        for (int32_t i = 1; i < values->GetLength(); ++i)
            if ((*values)[i] < best)
                best = (*values)[i];
        return best;
    }
};

} // namespace Kits::MeshModelling
