#pragma once

#include "Kits/Splines/Spline.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>
#include <vector>

// The kit's mesh helpers: the triangulation of a closed outline (the caps), the bounds of a
// point array, and per-vertex tangents of a finished mesh. Main thread (the tangents touch the
// mesh); the other two allocate nothing but the index list's growth.
namespace MirelEngine
{
class Component;
class GameObject;
class GUIContent;
} // namespace MirelEngine

namespace Kits::Splines
{
using Mirel::ScriptRuntime::Ref;
class SplineShape;
class LoftObject;

// The editors' pop-up lists of a game object's loft layers, the path layers' place among a loft's
// layers, and the lofts' twist matrix. Main thread.
struct DavoShapeUtils
{
    using ContentArray = Mirel::ScriptRuntime::ManagedArray<Ref<MirelEngine::GUIContent>>;
    using StringArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::String>>;
    // The first entry of both lists; the layers' names follow it.
    static constexpr const char* kNoLayer = "None";

    // kNoLayer, then the `layerName` of every loft layer on the component's game object (only
    // kNoLayer for a component that is gone).
    static Ref<ContentArray> ComponentLabels(const Ref<MirelEngine::Component>& component);
    static Ref<StringArray> ComponentNames(const Ref<MirelEngine::Component>& component);
    // How many path layers come before layers[index] among the loft's layers (-1 for an index off
    // the list, a loft that is gone, or no path layer up to index).
    static int32_t PathLayerIndex(const Ref<LoftObject>& loft, int32_t index);
    // The identity turned about z by the angle (radians).
    static MirelEngine::Matrix4x4 RotateZMatrix(float angle);
};

struct SplineMeshUtility
{
    using PointArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;
    using IndexList = System::Collections::Generic::List<int32_t>;
    using PointList = System::Collections::Generic::List<MirelEngine::Vector3>;

    using UVList = System::Collections::Generic::List<MirelEngine::Vector2>;

    using Outline2D = std::vector<MirelEngine::Vector3>;
    // The working outlines of the two entry points, projected to x and y; after BuildCap each z
    // is the distance along the spline of its sample. Reused by every call; main thread.
    static inline Outline2D points2D;
    static inline Outline2D capPoints2D;

    // The caps' triangulation (shape fills and loft caps): clears the list and fills it with three
    // indices per triangle of the closed polygon, by ear clipping in the plane the outline's box
    // spans most; a last point repeating the first is dropped, either winding gives triangles of
    // the same winding, and an outline that runs out of ears keeps the triangles found.
    static Ref<IndexList> Triangulate(const Ref<PointArray>& outline, Ref<IndexList>& indices);
    // Samples the closed spline every `step` (at most its length) plus offset into vertices and
    // UVs (offsets from the knots' box minimum) and appends the cap's triangles, counted from the
    // first vertex it appends. `size` receives the knots' box.
    static Ref<IndexList> BuildCap(const Ref<Spline>& spline, bool byLength, Ref<PointList>& vertices,
                                   Ref<UVList>& uvs, Ref<IndexList>& triangles, MirelEngine::Vector3& size,
                                   float step, MirelEngine::Vector3 offset);
    // The shape's outline filler: BuildCap read by the shape's by-length flag.
    static Ref<IndexList> BuildCap(const Ref<SplineShape>& shape, const Ref<Spline>& spline, Ref<PointList>& vertices,
                                   Ref<UVList>& uvs, Ref<IndexList>& triangles, MirelEngine::Vector3& size,
                                   float step, MirelEngine::Vector3 offset);
    // Ear clipping over projected points (x and y read), appending (w, v, u) per ear.
    static Ref<IndexList> TriangulatePoints(const Outline2D& points, Ref<IndexList>& indices);
    static float PolygonArea(const Outline2D& points);
    static bool Snip(const Outline2D& points, int32_t u, int32_t v, int32_t w, int32_t n,
                     const std::vector<int32_t>& order);
    // The componentwise extremes (both zero for a missing or empty array) and their difference.
    static MirelEngine::Vector3 PointBounds(const Ref<PointArray>& points, MirelEngine::Vector3& minimum,
                                            MirelEngine::Vector3& maximum);
    // The same over a list.
    static MirelEngine::Vector3 Extents(const Ref<PointList>& points, MirelEngine::Vector3& minimum,
                                            MirelEngine::Vector3& maximum);
    static void CalculateMeshTangents(const Ref<MirelEngine::Mesh>& mesh);
    // The object's mesh: in play the filter's own copy, else (and outside play mode always) the
    // shared one; a skinned renderer's shared mesh without a filter; null without either.
    static Ref<MirelEngine::Mesh> GetMesh(const Ref<MirelEngine::GameObject>& gameObject);
    static Ref<MirelEngine::Mesh> GetSharedMesh(const Ref<MirelEngine::GameObject>& gameObject);

    // De Casteljau over the first four points; t not clamped.
    static MirelEngine::Vector3 BezierPoint(const Ref<PointArray>& points, float t);
    // A damped sine; a wavelength of 0 stands for 1e-7.
    static float Wave(float x, float y, float amplitude, float wavelength, float phase, float decay);
    // Ties go to the later axis.
    static int32_t LargestAxis(float a, float b, float c);
    static float MaxOf3(float a, float b, float c);
    // The value of largest magnitude, its sign kept.
    static float MaxAbsComponent(float a, float b, float c);
    // The index of the point nearest to the (optionally axis-swapped and mirrored, then unscaled)
    // target, the earlier on a tie; -1 when even that one lies farther than maxSqrDistance
    // (squared). The list must not be empty.
    static int32_t FindNearest(const Ref<PointList>& points, bool swapYZ, bool negateX, float x, float y, float z,
                               float maxSqrDistance, float scale);
};

} // namespace Kits::Splines
