/*
 * Turns a loft layer's path into vertex rows and uses them to rewrite a terrain's height samples.
 * BuildMesh fills the strip and band rows in world space, BuildStripCollider and BuildBandCollider
 * turn those rows into colliders, and Carve casts one ray per sample, optionally smooths the
 * result, writes the heightmap once and destroys the collider objects. The row arrays and
 * `segments` are shared state, so BuildMesh has to run before the collider builders. SaveHeights
 * and ResetHeights keep a flat copy of the heightmap that Carve can restore first, so repeated
 * carves start from the same ground.
 */
#include "Kits/Splines/DavoLoftTerrainCarve.h"

#include "Kits/Splines/OnLoft/LoftLayerAccess.h"
#include "Kits/Splines/SplineKitInternal.h"
#include "Kits/Splines/SplineShape.h"
#include "Kits/Splines/SweptSectionLayer.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Gizmos.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Ray.h"
#include "ScriptAPI/Physics/RaycastHit.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
using IndexArray = SR::ManagedArray<int32_t>;

ME::AnimationCurve* KeyedCurve(std::initializer_list<ME::Keyframe> keys)
{
    ME::AnimationCurve* curve = SR::New<ME::AnimationCurve>();
    for (const ME::Keyframe& key : keys)
        curve->AddKey(key);
    return curve;
}

void Warn(const char* text)
{
    ME::Debug::DebugLogWarningMessage(Ref<System::Object>(System::String::New(text)));
}

// One sub-mesh of the rows' vertices and texture coordinates, handed to the collider after it
// lets go of its old mesh, so that it rebuilds.
void FillColliderMesh(const Ref<ME::Mesh>& mesh, const Ref<ME::MeshCollider>& collider,
                      const Ref<DavoLoftTerrainCarve::PointArray>& vertices,
                      const Ref<DavoLoftTerrainCarve::UVArray>& uvArray, const Ref<IndexArray>& triangles)
{
    mesh->Clear();
    mesh->set_subMeshCount(1);
    mesh->set_vertices(vertices);
    mesh->set_uv(uvArray);
    // The indices go in after the vertices they point at, and the normals are then worked out from
    // both.
    mesh->set_triangles(triangles);
    mesh->RecalculateNormals();
    collider->set_sharedMesh(nullptr);
    collider->set_sharedMesh(mesh);
}

// Accepts a holder that was not created, as for a band that is switched off. Outside play mode the
// engine's deferred Destroy is not available, so the editor branch destroys at once; in play mode
// the object goes at the end of the frame.
void DestroyHolder(const Ref<ME::GameObject>& holder)
{
    if (!Alive(Ref<ME::Object>(holder.Get())))
        return;
    if (ME::Application::get_isEditor() && !ME::Application::get_isPlaying())
        ME::Object::DestroyImmediate(Ref<ME::Object>(holder.Get()), false);
    else
        ME::Object::Destroy(Ref<ME::Object>(holder.Get()), 0.0f);
}

// A new object stands at the world origin without rotation or scale, so the world-space rows can
// serve unchanged as the local vertices of its mesh.
Ref<ME::GameObject> NewHolder()
{
    return Ref<ME::GameObject>(SR::New<ME::GameObject>(System::String::New("")));
}
} // namespace

DavoLoftTerrainCarve::DavoLoftTerrainCarve()
{
    // Level with the strip's edges at 0 and 1, and 0.2 lower halfway across.
    profile = KeyedCurve({ME::KeyframeCtor(0.0f, 0.0f), ME::KeyframeCtor(0.5f, -0.2f), ME::KeyframeCtor(1.0f, 0.0f)});
    leftFalloffCurve = KeyedCurve({ME::KeyframeCtor(0.0f, 0.0f), ME::KeyframeCtor(1.0f, 1.0f)});
    // Falls from 1 to 0 because Carve subtracts its value from 1. Both default curves thus give
    // the band's height at the inner edge and the old ground at the outer one.
    rightFalloffCurve = KeyedCurve({ME::KeyframeCtor(0.0f, 1.0f), ME::KeyframeCtor(1.0f, 0.0f)});
    // Created once and refilled by BuildMesh, which clears the knots and adds them again.
    leftSpline = SR::New<Spline>();
    rightSpline = SR::New<Spline>();
}

bool DavoLoftTerrainCarve::FetchTerrain()
{
    if (!Alive(Ref<ME::Object>(terrain.Get())) && Alive(Ref<ME::Object>(terrainObject.Get())))
        terrain = terrainObject->GetComponent<ME::Terrain>();
    return Alive(Ref<ME::Object>(terrain.Get()));
}

// Has to pass before PathIsUsable, which divides by `step`. Written as a test for above 0, it also
// refuses a NaN.
bool DavoLoftTerrainCarve::StepIsUsable()
{
    // The row count is the path length over the step: a step of 0 or less has none.
    if (step > 0.0f)
        return true;
    Warn(kBadStep);
    return false;
}

bool DavoLoftTerrainCarve::PathIsUsable()
{
    // An empty layer list has to leave here, since the clamp below needs an upper bound of at
    // least 0.
    if (!Alive(Ref<ME::Object>(loft.Get())) || loft->layers.IsNull() || loft->layers->GetLength() == 0)
        return false;
    Ref<SweptSectionLayer> lay =
        OnLoft::PathLayerAt(loft, std::clamp(layer, 0, loft->layers->GetLength() - 1));
    // Without one segment there is no strip to carve, and a single knot has no curve to offset.
    if (int32_t(OnLoft::PathCurveLength(lay) / step) >= 1)
        return true;
    Warn(kNoPath);
    return false;
}

// Replaces an earlier save. The width and height are not stored, so ResetHeights can compare only
// the total number of samples.
void DavoLoftTerrainCarve::SaveHeights()
{
    if (!FetchTerrain())
        return;
    terrainData = terrain->get_terrainData();
    const int32_t w = terrainData->get_heightmapWidth();
    const int32_t h = terrainData->get_heightmapHeight();
    Ref<HeightArray> heights = terrainData->GetHeights(0, 0, w, h);
    savedHeights = FloatArray::New(w * h);
    FlattenHeights(heights, savedHeights, w, h);
}

void DavoLoftTerrainCarve::ResetHeights()
{
    if (!FetchTerrain() || savedHeights.IsNull())
        return;
    terrainData = terrain->get_terrainData();
    const int32_t w = terrainData->get_heightmapWidth();
    const int32_t h = terrainData->get_heightmapHeight();
    // Saved at another resolution the values would land in the wrong rows, or run out.
    if (savedHeights->GetLength() != w * h)
    {
        Warn(kSavedHeightsDoNotFit);
        return;
    }
    // Height arrays are indexed row first, so the height is the first dimension.
    Ref<HeightArray> heights(HeightArray::New(h, w));
    UnflattenHeights(savedHeights, heights, w, h);
    terrainData->SetHeights(0, 0, heights);
}

void DavoLoftTerrainCarve::BuildMesh()
{
    if (!Alive(Ref<ME::Object>(loft.Get())) || !StepIsUsable() || !PathIsUsable())
        return;
    layer = std::clamp(layer, 0, loft->layers->GetLength() - 1);
    // DrawCarveGizmos takes a living mesh as the sign that a build has been asked for; the rows
    // themselves go into the mesh later, in BuildStripCollider.
    if (!Alive(Ref<ME::Object>(mesh.Get())))
        mesh = SR::New<ME::Mesh>();
    Ref<SweptSectionLayer> lay = OnLoft::PathLayerAt(loft, layer);
    Ref<Spline> path = lay->pathShape->Curve(lay->pathCurve);
    // A length of 10.5 with a step of 2 gives 5 segments, so 6 rows and 12 vertices. The rows are
    // spread evenly over the whole path, here 2.1 apart, so the real spacing is at least `step`.
    segments = int32_t(path->length / step);
    const int32_t count = 2 * segments + 2;
    verts = PointArray::New(count);
    uvs = UVArray::New(count);
    const ME::Matrix4x4 m = loft->get_transform()->get_localToWorldMatrix();
    // Carve repeats these two conditions; they must stay the same, or it would build a band
    // collider from rows that were not filled in this build.
    const bool left = leftFalloff && leftFalloffWidth > 0.0f;
    const bool right = rightFalloff && rightFalloffWidth > 0.0f;
    if (left)
    {
        leftVerts = PointArray::New(count);
        leftUVs = UVArray::New(count);
        // The negative offset selects the left side. The outline is measured from the path curve,
        // not from the strip's edge, and lies half the width away: a width of 1 puts it 0.5 beside
        // the path.
        BuildOutlineSpline(path, leftSpline, true, -leftFalloffWidth);
        leftSpline->constantSpeed = path->constantSpeed;
        leftSpline->subdivs = path->subdivs;
        // The length is measured after the knots and the sampling settings are in place, and
        // before the row loop reads the outline.
        leftSpline->CalculateLength(10);
    }
    if (right)
    {
        rightVerts = PointArray::New(count);
        rightUVs = UVArray::New(count);
        BuildOutlineSpline(path, rightSpline, true, rightFalloffWidth);
        rightSpline->constantSpeed = path->constantSpeed;
        rightSpline->subdivs = path->subdivs;
        rightSpline->CalculateLength(10);
    }
    for (int32_t r = 0; r <= segments; ++r)
    {
        // The last row stops short of the path's end.
        const float a = segments > 0 ? ME::MathfClamp(float(r) / float(segments), 0.0f, 0.9997f) : 0.0f;
        // Both points are in the loft's own space; the matrix `m` takes them to world space when
        // they are stored.
        const ME::Vector3 p0 = lay->SurfacePointAt(loft, crossStart, a);
        const ME::Vector3 p1 = lay->SurfacePointAt(loft, crossEnd, a);
        // Unit direction across the strip, so the two extends are distances that push each edge
        // outwards, or inwards when negative.
        const ME::Vector3 d = ME::Vector3NormalizeStatic(p1 - p0);
        const ME::Vector3 first = p0 - d * startExtend;
        const ME::Vector3 second = p1 + d * endExtend;
        (*verts)[2 * r] = m.Matrix4x4MultiplyPoint3x4(first);
        (*uvs)[2 * r] = ME::Vector2{0.0f, a};
        (*verts)[2 * r + 1] = m.Matrix4x4MultiplyPoint3x4(second);
        (*uvs)[2 * r + 1] = ME::Vector2{1.0f, a};
        // The layer may cover only part of its path, so the row's position is mapped into that
        // part: a start of 0.25, a length of 0.5 and `a` = 0.5 give 0.5 on the path.
        const float along = lay->pathStart + a * lay->pathLength;
        int32_t knot = 0;
        if (left)
        {
            // The adjustment slides the outer vertex along the outline against its inner partner;
            // 5 moves it by 0.05.
            const ME::Vector3 outer = leftSpline->InterpolateExtended(true, knot, along + leftAlphaAdjust * 0.01f);
            (*leftVerts)[2 * r] = m.Matrix4x4MultiplyPoint3x4(first);
            (*leftUVs)[2 * r] = ME::Vector2{0.0f, a};
            (*leftVerts)[2 * r + 1] = m.Matrix4x4MultiplyPoint3x4(outer);
            (*leftUVs)[2 * r + 1] = ME::Vector2{1.0f, a};
        }
        if (right)
        {
            // The texture x runs the other way round from the left band: 1 at the strip's edge and
            // 0 at the outer edge. Carve relies on this when it mirrors the curve.
            const ME::Vector3 outer = rightSpline->InterpolateExtended(true, knot, along + rightAlphaAdjust * 0.01f);
            (*rightVerts)[2 * r] = m.Matrix4x4MultiplyPoint3x4(second);
            (*rightUVs)[2 * r] = ME::Vector2{1.0f, a};
            (*rightVerts)[2 * r + 1] = m.Matrix4x4MultiplyPoint3x4(outer);
            (*rightUVs)[2 * r + 1] = ME::Vector2{0.0f, a};
        }
    }
}

// Reads `verts` and `uvs` as BuildMesh left them, so the path and `step` must not change in
// between: the segment count is worked out again here and has to match the rows.
void DavoLoftTerrainCarve::BuildStripCollider()
{
    Ref<SweptSectionLayer> lay = OnLoft::PathLayerAt(loft, layer);
    const float length = lay->pathShape->Curve(lay->pathCurve)->length;
    stripObject = NewHolder();
    stripCollider = stripObject->AddComponent<ME::MeshCollider>();
    mesh = SR::New<ME::Mesh>();
    const int32_t n = int32_t(length / step);
    Ref<IndexArray> triangles(IndexArray::New(6 * n));
    for (int32_t s = 0; s < n; ++s)
    {
        // Each segment uses its own two vertices and the next row's two. Segment 1 has b = 2 and
        // gives the triangles 2, 5, 3 and 2, 4, 5. The corner order turns the faces up when the
        // first edge lies left of the travel direction, towards the rays from above.
        const int32_t b = 2 * s;
        const int32_t t[6] = {b, b + 3, b + 1, b, b + 2, b + 3};
        std::copy(t, t + 6, &(*triangles)[6 * s]);
    }
    FillColliderMesh(mesh, stripCollider, verts, uvs, triangles);
}

// Expects (rows + 1) * (columns + 1) vertices, row after row. The caller receives the new object
// through `holder` and has to destroy it.
Ref<ME::MeshCollider> DavoLoftTerrainCarve::BuildBandCollider(const Ref<PointArray>& bandVerts,
                                                               const Ref<UVArray>& bandUVs, int32_t rows,
                                                               int32_t columns, bool flip,
                                                               Ref<ME::GameObject>& holder)
{
    holder = NewHolder();
    Ref<ME::MeshCollider> collider = holder->AddComponent<ME::MeshCollider>();
    Ref<ME::Mesh> bandMesh(SR::New<ME::Mesh>());
    const int32_t b = columns + 1;
    Ref<IndexArray> triangles(IndexArray::New(6 * rows * columns));
    int32_t k = 0;
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 1; j <= columns; ++j)
        {
            const int32_t c = b * i + j - 1;
            const int32_t next = b * (i + 1) + j - 1;
            // In both windings the first corner of each triangle lies in the next row; Carve's
            // bandHeight depends on that when it reads the barycentric x. The left and right bands
            // extend to opposite sides, so one of them needs the flipped order to face up.
            const int32_t unflipped[6] = {next, c, next + 1, next + 1, c, b * i + j};
            const int32_t flipped[6] = {next, next + 1, c, next + 1, b * i + j, c};
            const int32_t* chosen = flip ? flipped : unflipped;
            std::copy(chosen, chosen + 6, &(*triangles)[k]);
            k += 6;
        }
    FillColliderMesh(bandMesh, collider, bandVerts, bandUVs, triangles);
    return collider;
}

void DavoLoftTerrainCarve::BuildOutlineSpline(const Ref<Spline>& source, const Ref<Spline>& target, bool halve,
                                              float offset)
{
    // The target is emptied before the source is read, so the two must be different splines.
    target->knots->Clear();
    const float x = halve ? offset * 0.5f : 0.0f;
    // The square roots below lose the sign of the offset, and with it the side; this puts it back.
    const float sign = x < 0.0f ? -1.0f : 1.0f;
    const int32_t n = source->KnotCount();
    const bool closed = source->closed;
    for (int32_t i = 0; i < n; ++i)
    {
        const SplineKnot& knot = *source->Knot(i);
        const ME::Vector3 p = knot.position;
        const bool first = !closed && i == 0;
        const bool last = !closed && i == n - 1;
        // The previous segment, wrapping round for a closed curve: with 4 knots, knot 0 is reached
        // over segment 3. On an open curve the wrapped value goes unused, since the first knot
        // skips both uses.
        const int32_t h = i == 0 ? n - 1 : i - 1;
        // Direction of travel at the knot. An open end has only one segment, so a short chord at
        // 1% or 99% of it is used; other knots take the bisecting direction from both neighbouring
        // segments.
        ME::Vector3 q;
        float w = x;
        if (first)
            q = ME::Vector3NormalizeStatic(source->InterpSegment(0, 0.01f) - p);
        else if (last)
            q = ME::Vector3NormalizeStatic(p - source->InterpSegment(i - 1, 0.99f));
        else
        {
            const ME::Vector3 back = ME::Vector3NormalizeStatic(source->InterpSegment(h, 0.99f) - p);
            const ME::Vector3 fwd = ME::Vector3NormalizeStatic(source->InterpSegment(i, 0.01f) - p);
            q = ME::Vector3NormalizeStatic(fwd - back);
            const float c = ME::Vector3Dot(back, fwd);
            // `c` is the cosine of the angle between the two arms, -1 when the path runs straight
            // on. Rounding could take it slightly below -1, where acos gives NaN, so nearly
            // straight knots are kept out of this branch.
            if (c >= -0.9999939f)
            {
                // Half the angle between the arms, negated; squaring removes the sign. The result
                // is the offset divided by the sine of the half angle: a right-angled corner with
                // x = 0.5 gives tan = -1 and w = about 0.707, which keeps both moved sides 0.5
                // away.
                const float g = std::acos(c) * -0.5f;
                w = sign * std::sqrt(x * x + (x / std::tan(g)) * (x / std::tan(g)));
            }
            else if (closed)
            {
                // Half of a straight angle: the tangent is huge, the second term vanishes and w is
                // practically x, the value an open curve keeps here.
                const float g = 1.5707964f;
                w = sign * std::sqrt(x * x + (x / std::tan(g)) * (x / std::tan(g)));
            }
        }
        // Sideways is the travel direction turned by 90 degrees in the x-z plane; the height
        // stays. Travelling along +z with w = -0.5 moves the knot 0.5 towards -x.
        const ME::Vector3 moved = p + ME::Vector3{q.z * w, 0.0f, -q.x * w};
        // How much longer or shorter half a segment becomes when moved by x: 5.5 against 5 gives
        // 1.1. A half without length gives 1, which avoids dividing by zero and leaves the handle
        // as it is.
        auto ratio = [&](int32_t segment, float a0, float a1) {
            const float plain = SplineShape::OutlineSegmentLength(source, segment, a0, a1, 0.0f);
            return plain > 0.0f ? SplineShape::OutlineSegmentLength(source, segment, a0, a1, x) / plain : 1.0f;
        };
        // The incoming handle follows the second half of the previous segment and the outgoing one
        // the first half of the next. Open ends lack one of the two and keep that handle's length.
        const float kIn = first ? 1.0f : ratio(h, 0.5f, 1.0f);
        const float kOut = last ? 1.0f : ratio(i, 0.0f, 0.5f);
        target->AddKnot(moved, moved + (knot.handleIn - p) * kIn, moved + (knot.handleOut - p) * kOut);
    }
    target->closed = closed;
}

void DavoLoftTerrainCarve::Carve()
{
    if (!Alive(Ref<ME::Object>(terrainObject.Get())) || !StepIsUsable() || !PathIsUsable())
        return;
    // Has to come before the heights are read below, or the carve would cut into the result of the
    // last one. Without saved heights the ground stays as it is.
    if (restoreBeforeCarve)
        ResetHeights();
    BuildMesh();
    BuildStripCollider();
    Ref<ME::GameObject> leftHolder;
    Ref<ME::GameObject> rightHolder;
    Ref<ME::MeshCollider> leftCollider;
    Ref<ME::MeshCollider> rightCollider;
    // A band of no width has no rows of its own (or stale ones): it contributes nothing.
    const bool left = leftFalloff && leftFalloffWidth > 0.0f;
    const bool right = rightFalloff && rightFalloffWidth > 0.0f;
    if (left)
        leftCollider = BuildBandCollider(leftVerts, leftUVs, segments, 1, false, leftHolder);
    if (right)
        rightCollider = BuildBandCollider(rightVerts, rightUVs, segments, 1, true, rightHolder);
    FetchTerrain();
    if (Alive(Ref<ME::Object>(stripCollider.Get())) && Alive(Ref<ME::Object>(terrain.Get())))
    {
        terrainData = terrain->get_terrainData();
        const int32_t w = terrainData->get_heightmapWidth();
        const int32_t h = terrainData->get_heightmapHeight();
        const ME::Vector3 size = terrainData->get_size();
        Ref<HeightArray> heights = terrainData->GetHeights(0, 0, w, h);
        Ref<HeightArray> out(HeightArray::New(h, w));
        // Starts out all false; marks the samples that a ray assigned, which are the only ones
        // SmoothHeights may move.
        Ref<FlagArray> changed(FlagArray::New(h, w));
        Ref<ME::Transform> frame = terrain->get_transform();
        const ME::Matrix4x4 toWorld = frame->get_localToWorldMatrix();
        const ME::Matrix4x4 toLocal = frame->get_worldToLocalMatrix();
        // Stored heights are fractions of the terrain's own vertical size, so world points are
        // taken back into its frame before they are divided by `size.y`.
        auto localY = [&](ME::Vector3 p) { return toLocal.Matrix4x4MultiplyPoint3x4(p).y; };
        // The band's edge height between the inner vertices of the hit row pair.
        auto bandHeight = [&](const Ref<PointArray>& band, const ME::RaycastHit& hit) {
            // Two triangles make one row pair, and the inner vertices have even indices: triangle
            // 7 belongs to pair 3 and gives q = 6, so the height lies between vertices 6 and 8.
            const int32_t q = (hit.get_triangleIndex() / 2) * 2;
            const float e = ME::MathfLerp(localY((*band)[q]), localY((*band)[q + 2]), hit.get_barycentricCoordinate().x);
            return (e - depth) / size.y;
        };
        for (int32_t i = 0; i < h; ++i)
            for (int32_t j = 0; j < w; ++j)
            {
                const float v = (*heights)(i, j);
                (*out)(i, j) = v;
                // Column j runs along x and row i along z; the sample's present height gives the y
                // of the point.
                const ME::Vector3 p = toWorld.Matrix4x4MultiplyPoint3x4(
                    ME::Vector3{float(j) / float(w) * size.x, v * size.y, float(i) / float(h) * size.z});
                // The ray starts above the present ground, so a strip higher than `rayHeight` over
                // it is missed. With the defaults it covers from 100 above the sample to 900
                // below.
                const ME::Ray ray = ME::RayCtor(ME::Vector3{p.x, p.y + rayHeight, p.z}, ME::Vector3{0.0f, -1.0f, 0.0f});
                ME::RaycastHit hit{};
                // Each ray tests one collider alone, so the terrain and other scene objects cannot
                // block it. The strip wins over the left band and the left over the right where
                // they overlap. A strip at local height 30 with profile -0.2, depth 1 and a
                // terrain 100 high stores (-0.2 + 30 - 1) / 100 = 0.288.
                if (stripCollider->Raycast(ray, hit, rayDistance))
                {
                    (*out)(i, j) = (profile->Evaluate(hit.get_textureCoord().x) + localY(hit.get_point()) - depth) / size.y;
                    (*changed)(i, j) = true;
                }
                else if (left && leftCollider->Raycast(ray, hit, rayDistance))
                {
                    (*out)(i, j) = ME::MathfLerp(bandHeight(leftVerts, hit), v,
                                                 leftFalloffCurve->Evaluate(hit.get_textureCoord().x));
                    (*changed)(i, j) = true;
                }
                else if (right && rightCollider->Raycast(ray, hit, rayDistance))
                {
                    // Mirrored, so the curve is read at 0 on the strip's edge, where u is 1. The
                    // default gives 1 there, the blend factor becomes 0 and the sample takes the
                    // band's height.
                    const float u = hit.get_textureCoord().x;
                    (*out)(i, j) = ME::MathfLerp(bandHeight(rightVerts, hit), v, 1.0f - rightFalloffCurve->Evaluate(1.0f - u));
                    (*changed)(i, j) = true;
                }
            }
        // SmoothHeights needs at least one pass to fill the array it returns, so zero passes must
        // not reach it.
        if (smoothPasses > 0)
            out = SmoothHeights(out, smoothPasses, w, h, changed);
        terrainData->SetHeights(0, 0, out);
    }
    // Outside the terrain check, so the temporary objects are removed even when no terrain was
    // found.
    DestroyHolder(stripObject);
    DestroyHolder(leftHolder);
    DestroyHolder(rightHolder);
}

// Overwrites the array passed in as well as returning a new one; the caller should go on with the
// returned array.
Ref<DavoLoftTerrainCarve::HeightArray> DavoLoftTerrainCarve::SmoothHeights(Ref<HeightArray> heights, int32_t passes,
                                                                           int32_t width, int32_t height,
                                                                           const Ref<FlagArray>& changed)
{
    Ref<HeightArray> result(HeightArray::New(height, width));
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        for (int32_t x = 0; x < width; ++x)
            for (int32_t y = 0; y < height; ++y)
            {
                // Unchanged samples are copied through, yet they still count as neighbours, so
                // they hold the border of the carved area in place while it is pulled towards
                // them.
                if (!(*changed)(y, x))
                {
                    (*result)(y, x) = (*heights)(y, x);
                    continue;
                }
                float sum = 0.0f;
                int32_t count = 0;
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx)
                    {
                        const int32_t nx = x + dx, ny = y + dy;
                        // Neighbours outside the heightmap are left out of the mean, so a corner
                        // sample averages 3 and an edge sample 5 instead of 8. A sample of 0.5
                        // whose neighbours average 0.3 becomes 0.4.
                        if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= width || ny >= height)
                            continue;
                        sum += (*heights)(ny, nx);
                        ++count;
                    }
                (*result)(y, x) = (sum / float(count) + (*heights)(y, x)) * 0.5f;
            }
        // Copied back only after the whole pass; writing in place would let samples later in the
        // scan read values already smoothed in this pass.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                (*heights)(y, x) = (*result)(y, x);
    }
    return result;
}

// Sample (i, j) goes to i * width + j: with a width of 513, row 2 and column 5 land at 1031.
// UnflattenHeights has to use the same formula.
void DavoLoftTerrainCarve::FlattenHeights(const Ref<HeightArray>& source, const Ref<FloatArray>& target,
                                          int32_t width, int32_t height)
{
    for (int32_t i = 0; i < height; ++i)
        for (int32_t j = 0; j < width; ++j)
            (*target)[i * width + j] = (*source)(i, j);
}

void DavoLoftTerrainCarve::UnflattenHeights(const Ref<FloatArray>& source, const Ref<HeightArray>& target,
                                            int32_t width, int32_t height)
{
    for (int32_t i = 0; i < height; ++i)
        for (int32_t j = 0; j < width; ++j)
            (*target)(i, j) = (*source)[i * width + j];
}

// Gives fractions of the terrain's size, 0 to 1 inside it, and needs `terrainData`, which
// SaveHeights, ResetHeights and Carve set. Only the position of c's object is taken off: with it
// at x = 100 and a size of 500, a point at x = 225 gives 0.25.
ME::Vector3 DavoLoftTerrainCarve::WorldToTerrain(const Ref<ME::Component>& c, ME::Vector3 p)
{
    const ME::Vector3 local = p - c->get_gameObject()->get_transform()->get_position();
    const ME::Vector3 size = terrainData->get_size();
    return ME::Vector3{local.x / size.x, local.y / size.y, local.z / size.z};
}

// Scales the fractions to samples without rounding or clamping: 0.25 with a width of 512 gives
// 128. The y is set to 0.
ME::Vector3 DavoLoftTerrainCarve::WorldToHeightmap(const Ref<ME::Component>& c, int32_t w, int32_t h, ME::Vector3 p)
{
    const ME::Vector3 n = WorldToTerrain(c, p);
    return ME::Vector3{float(w) * n.x, 0.0f, float(h) * n.z};
}

void DavoLoftTerrainCarve::DrawCarveGizmos()
{
    if (!Alive(Ref<ME::Object>(mesh.Get())) || !Alive(Ref<ME::Object>(loft.Get())))
        return;
    if (verts.IsNull() || verts->GetLength() == 0)
        BuildMesh();
    // BuildMesh may have refused the step or the path and left no rows.
    if (verts.IsNull())
        return;
    const int32_t n = verts->GetLength();
    if (n > 2)
    {
        // The rows are already in world space, so no object transform may be applied.
        ME::Gizmos::set_matrix(ME::Matrix4x4GetIdentity());
        ME::Gizmos::DrawLine((*verts)[0], (*verts)[1]);
        // Stops two vertices early because each step reaches into the next row: with 6 vertices, i
        // takes 0 and 2 and the highest index read is 5. The colour changes with each segment,
        // which makes the row spacing visible.
        for (int32_t i = 0; i < n - 2; i += 2)
        {
            const bool white = (i / 2) % 2 == 0;
            ME::Gizmos::set_color(white ? ME::Color{1.0f, 1.0f, 1.0f, 1.0f} : ME::Color{0.0f, 0.0f, 0.0f, 1.0f});
            ME::Gizmos::DrawLine((*verts)[i], (*verts)[i + 2]);
            ME::Gizmos::DrawLine((*verts)[i + 1], (*verts)[i + 3]);
        }
        ME::Gizmos::DrawLine((*verts)[n - 2], (*verts)[n - 1]);
    }
    // Draws the outer edge and the cross lines; the inner edge needs no line, as it coincides with
    // the strip's. The rows can be null when a band was switched on after the last build.
    auto band = [](const Ref<PointArray>& rows, ME::Color edge, ME::Color cross) {
        if (rows.IsNull() || rows->GetLength() <= 2)
            return;
        const int32_t m = rows->GetLength();
        ME::Gizmos::set_matrix(ME::Matrix4x4GetIdentity());
        ME::Gizmos::set_color(edge);
        for (int32_t i = 0; i < m - 2; i += 2)
            ME::Gizmos::DrawLine((*rows)[i + 1], (*rows)[i + 3]);
        ME::Gizmos::set_color(cross);
        for (int32_t i = 0; i < m - 2; i += 2)
            ME::Gizmos::DrawLine((*rows)[i], (*rows)[i + 1]);
    };
    if (leftFalloff)
        band(leftVerts, ME::Color{1.0f, 0.0f, 0.0f, 1.0f}, ME::Color{0.5f, 0.5f, 0.5f, 0.25f});
    if (rightFalloff)
        band(rightVerts, ME::Color{0.0f, 1.0f, 0.0f, 1.0f}, ME::Color{0.5f, 0.5f, 0.5f, 0.15f});
}

} // namespace Kits::Splines
