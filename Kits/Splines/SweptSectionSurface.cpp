/*
 * Answers surface queries from the built vertex grid, drapes that grid onto a collider and finds
 * the rows where it bends. The queries share one path: Locate turns two fractions into a grid cell
 * and weights, GridVertex fetches the corners, and SpotPoint blends them and looks ahead. They
 * read verts, so they follow the draped surface once Conform has run. Draping starts from the
 * undraped vertices and lowestPoint, which FindLowestPoint must have set beforehand. All of it
 * needs a grid with at least two rows and two section points.
 */
#include "Kits/Splines/SweptSectionLayer.h"

#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/SplineKitInternal.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Ray.h"
#include "ScriptAPI/Physics/RaycastHit.h"

#include <cmath>
#include <string>

// The swept layer's built grid as a surface, the drape onto a collider and the break finder.
namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
// Floor makes negative values wrap upwards: -0.25 repeated by 0.9999 gives 0.7499. The length must
// not be zero.
float RepeatBy(float t, float length)
{
    return t - std::floor(t / length) * length;
}

ME::Vector3 Lerp(ME::Vector3 a, ME::Vector3 b, float w)
{
    return ME::Vector3Lerp(a, b, w);
}
} // namespace

bool SweptSectionLayer::PathClosed() const
{
    return pathShape->Curve(pathCurve)->closed;
}

ME::Vector3 SweptSectionLayer::GridVertex(int32_t row, int32_t point) const
{
    // Vertices are stored row by row: with five section points, row 3, point 2 is vertex 17.
    return (*verts)[row * sectionPoints->GetLength() + point];
}

SweptSectionLayer::GridSpot SweptSectionLayer::Locate(float across, float along, float endThreshold,
                                                      bool wrapAcross) const
{
    GridSpot spot{};
    // The upper clamp stays below 1 so that point i + 1 exists. With five points, 0.9999 gives i =
    // 3 and w = 0.9996, while 1.0 would give i = 4 and make the callers read the next row's first
    // vertex.
    const float c = wrapAcross ? Wrap(across) : ME::MathfClamp(across, 0.0f, 0.9999f);
    if (pathLength >= 0.9999f && PathClosed())
    {
        // A fully swept closed path has no ends, so the fraction repeats. Repeating by slightly
        // less than 1 keeps row0 at pathRows - 2 or lower, which leaves room for row1.
        const float x = RepeatBy(along, 0.9999f) * float(pathRows - 1);
        spot.row0 = int32_t(std::floor(x));
        spot.u = x - float(spot.row0);
    }
    else if (along < 0.0f)
    {
        spot.row0 = 0;
        // A negative u makes SpotPoint run backwards from row 0 along the line through the first
        // two rows. The cast is needed because LayerLength is not const, though it changes
        // nothing.
        spot.u = along * const_cast<SweptSectionLayer*>(this)->LayerLength();
    }
    else if (along >= endThreshold)
    {
        spot.row0 = pathRows - 2;
        // Measured from the last row, not from row0: at along = 1, u is 0 and the result is
        // exactly the last row. The flag tells SpotPoint to use that base.
        spot.u = (along - 1.0f) * const_cast<SweptSectionLayer*>(this)->LayerLength();
        spot.extrapolating = true;
    }
    else
    {
        // With 20 rows, 0.5 gives x = 9.5: row 9, halfway to row 10.
        const float x = along * float(pathRows - 1);
        spot.row0 = int32_t(std::floor(x));
        spot.u = x - float(spot.row0);
    }
    spot.row1 = spot.row0 + 1;
    const float y = c * float(sectionPoints->GetLength() - 1);
    spot.i = int32_t(std::floor(y));
    spot.w = y - float(spot.i);
    return spot;
}

namespace
{
// The point of a located spot and the one `step` further along.
ME::Vector3 SpotPoint(const ME::Vector3& a0, const ME::Vector3& a1, float u, bool extrapolating, float step,
                      ME::Vector3& ahead)
{
    const ME::Vector3 d = a1 - a0;
    // Within the grid the base is the nearer row; past the end it is the last row, matching how
    // Locate measured u.
    const ME::Vector3 b = extrapolating ? a1 : a0;
    // The look-ahead stays on the line of the same two rows, even past the next one: u = 0.75 with
    // step 0.5 lands 1.25 gaps from the base.
    ahead = b + d * (u + step);
    return b + d * u;
}
} // namespace

ME::Vector3 SweptSectionLayer::SurfacePoint(const Ref<LoftObject>&, ME::Vector3& ahead, float across, float along,
                                            float step)
{
    // Neither fraction wraps on an open path: across is clamped to the section, and along is
    // extended in a straight line beyond both ends.
    const GridSpot s = Locate(across, along, 0.9999f, false);
    const ME::Vector3 a0 = Lerp(GridVertex(s.row0, s.i), GridVertex(s.row0, s.i + 1), s.w);
    const ME::Vector3 a1 = Lerp(GridVertex(s.row1, s.i), GridVertex(s.row1, s.i + 1), s.w);
    return SpotPoint(a0, a1, s.u, s.extrapolating, step, ahead);
}

ME::Vector3 SweptSectionLayer::SurfacePointAt(const Ref<LoftObject>&, float across, float along)
{
    // Both fractions are wrapped before the lookup, unlike in SurfacePoint. The step is 0 and the
    // point ahead is discarded.
    const GridSpot s = Locate(across, Wrap(along), 0.9999f, true);
    const ME::Vector3 a0 = Lerp(GridVertex(s.row0, s.i), GridVertex(s.row0, s.i + 1), s.w);
    const ME::Vector3 a1 = Lerp(GridVertex(s.row1, s.i), GridVertex(s.row1, s.i + 1), s.w);
    ME::Vector3 ahead;
    return SpotPoint(a0, a1, s.u, s.extrapolating, 0.0f, ahead);
}

ME::Vector3 SweptSectionLayer::SurfacePointNormal(const Ref<LoftObject>&, ME::Vector3& ahead, ME::Vector3& normal,
                                                  float across, float along, float step)
{
    // Along repeats even on an open path, so 1.0 lands just after the start instead of past the
    // end.
    const GridSpot s = Locate(across, RepeatBy(along, 0.9999f), 0.999f, false);
    const ME::Vector3 p00 = GridVertex(s.row0, s.i);
    const ME::Vector3 p01 = GridVertex(s.row0, s.i + 1);
    const ME::Vector3 p10 = GridVertex(s.row1, s.i);
    // One normal per grid cell, not blended, so it changes abruptly between cells. Swapping the
    // operands of the cross product would point it to the other side, and a cell with a
    // zero-length edge has a zero cross product.
    normal = ME::Vector3NormalizeStatic(ME::Vector3Cross(p01 - p00, p10 - p00));
    const ME::Vector3 a0 = Lerp(p00, p01, s.w);
    const ME::Vector3 a1 = Lerp(p10, GridVertex(s.row1, s.i + 1), s.w);
    return SpotPoint(a0, a1, s.u, s.extrapolating, step, ahead);
}

ME::Vector3 SweptSectionLayer::SurfaceFrame(const Ref<LoftObject>&, ME::Vector3& ahead, ME::Vector3& normal,
                                            ME::Vector3& acrossDir, ME::Vector3& alongDir, float across, float along,
                                            float step)
{
    // Along isn't repeated here, so on an open path the point can run past the ends; the
    // directions then come from the first or last pair of rows.
    const GridSpot s = Locate(across, along, 0.999f, false);
    const ME::Vector3 p00 = GridVertex(s.row0, s.i);
    const ME::Vector3 p01 = GridVertex(s.row0, s.i + 1);
    const ME::Vector3 p10 = GridVertex(s.row1, s.i);
    acrossDir = ME::Vector3NormalizeStatic(p01 - p00);
    alongDir = ME::Vector3NormalizeStatic(p10 - p00);
    // The two directions need not be at right angles, in which case their cross product is shorter
    // than 1 and has to be normalised again.
    normal = ME::Vector3NormalizeStatic(ME::Vector3Cross(acrossDir, alongDir));
    const ME::Vector3 a0 = Lerp(p00, p01, s.w);
    const ME::Vector3 a1 = Lerp(p10, GridVertex(s.row1, s.i + 1), s.w);
    return SpotPoint(a0, a1, s.u, s.extrapolating, step, ahead);
}

ME::Vector3 SweptSectionLayer::SurfacePointUp(const Ref<LoftObject>&, ME::Vector3& ahead, ME::Vector3& upDir,
                                              float across, float along, float step)
{
    const GridSpot s = Locate(across, Wrap(along), 0.999f, true);
    // Blends the normals PrepareBuild derived from the section's edges. They are in section space,
    // without the row's rotation or twist, and not of unit length.
    upDir = Lerp((*sectionNormals)[s.i], (*sectionNormals)[s.i + 1], s.w);
    const ME::Vector3 a0 = Lerp(GridVertex(s.row0, s.i), GridVertex(s.row0, s.i + 1), s.w);
    const ME::Vector3 a1 = Lerp(GridVertex(s.row1, s.i), GridVertex(s.row1, s.i + 1), s.w);
    return SpotPoint(a0, a1, s.u, s.extrapolating, step, ahead);
}

void SweptSectionLayer::FindLowestPoint()
{
    // Without undraped vertices the previous lowestPoint is kept.
    if (unconformedVerts.IsNull() || unconformedVerts->GetLength() == 0)
        return;
    lowestPoint = (*unconformedVerts)[0].y;
    for (const ME::Vector3& v : *unconformedVerts)
        lowestPoint = std::fmin(lowestPoint, v.y);
}

void SweptSectionLayer::PrepareConform()
{
    const int32_t count = unconformedVerts->GetLength();
    // Remembered heights belong to vertex indices, so a changed count discards them together with
    // the offsets.
    if (conformOffsets.IsNull() || conformOffsets->GetLength() != count)
    {
        conformOffsets = FloatArray::New(count);
        lastHeights = FloatArray::New(count);
    }
    // The offset preserves the section's own relief on the collider: a vertex at 1.5 with the
    // lowest at 1.0 stays 0.5 above the ground it hits.
    for (int32_t i = 0; i < count; ++i)
        (*conformOffsets)[i] = (*unconformedVerts)[i].y - lowestPoint;
    auto prepareCap = [this](const Ref<PointArray>& capVerts, Ref<FloatArray>& heights, Ref<FloatArray>& offsets) {
        const int32_t capCount = capVerts->GetLength();
        if (heights.IsNull() || heights->GetLength() != capCount)
        {
            heights = FloatArray::New(capCount);
            offsets = FloatArray::New(capCount);
        }
        // Caps have no undraped copy: ConformCap overwrites these heights in place. They must
        // therefore be freshly built each time, or the offsets would be taken from draped
        // positions.
        for (int32_t j = 0; j < capCount; ++j)
            (*offsets)[j] = (*capVerts)[j].y - lowestPoint;
    };
    if (startCap)
        prepareCap(startCapVerts, startCapLastHeights, startCapConformOffsets);
    if (endCap)
        prepareCap(endCapVerts, endCapLastHeights, endCapConformOffsets);
    // The collider is fetched again for each drape, so one replaced on the target is picked up.
    if (ME::IsAlive(Ref<ME::Object>(conformTarget.Get())))
        conformCollider = conformTarget->GetComponent<ME::Collider>();
}

float SweptSectionLayer::DrapeHeight(ME::Vector3 local, float undraped, float offset, float& last,
                                     const ME::Matrix4x4& toWorld, const ME::Matrix4x4& toLocal, float blend)
{
    // The ray is cast in world space, straight down from rayStartHeight above the vertex, and
    // reaches rayDistance from there.
    ME::Vector3 origin = toWorld.Matrix4x4MultiplyPoint3x4(local);
    origin.y += rayStartHeight;
    ME::RaycastHit hit{};
    // On a miss the remembered height is returned unchanged, and the current blend has no effect
    // on it.
    if (!conformCollider->Raycast(ME::RayCtor(origin, ME::Vector3{0.0f, -1.0f, 0.0f}), hit, rayDistance))
        return last;
    const float h = toLocal.Matrix4x4MultiplyPoint3x4(hit.get_point()).y;
    // Example: undraped 2, ground 10, offset 0.5, no height offset and blend 0.5 give the midpoint
    // of 2 and 10.5, which is 6.25. The result is stored for later misses.
    last = ME::MathfLerp(undraped, h + offset + conformHeightOffset, blend);
    return last;
}

void SweptSectionLayer::ConformCap(const Ref<PointArray>& capVerts, const Ref<FloatArray>& offsets,
                                   const Ref<FloatArray>& heights, const ME::Matrix4x4& toWorld,
                                   const ME::Matrix4x4& toLocal, float blend)
{
    for (int32_t j = 0; j < capVerts->GetLength(); ++j)
    {
        ME::Vector3& v = (*capVerts)[j];
        // The height is both input and output; x and z stay as built.
        v.y = DrapeHeight(v, v.y, (*offsets)[j], (*heights)[j], toWorld, toLocal, blend);
    }
}

void SweptSectionLayer::Conform(const Ref<LoftObject>& loft)
{
    PrepareConform();
    const int32_t count = unconformedVerts->GetLength();
    if (!ME::IsAlive(Ref<ME::Object>(conformTarget.Get())) || !ME::IsAlive(Ref<ME::Object>(conformCollider.Get())))
    {
        // Without a live target and collider the surface falls back to its undraped shape. The
        // caps need no copy, as they haven't been changed at this point.
        for (int32_t i = 0; i < count; ++i)
            (*verts)[i] = (*unconformedVerts)[i];
        return;
    }
    Ref<ME::Transform> transform = get_transform();
    const ME::Matrix4x4 toWorld = transform->get_localToWorldMatrix();
    const ME::Matrix4x4 toLocal = transform->get_worldToLocalMatrix();
    // The layer's and the loft's amounts multiply: 0.5 and 0.5 drape by a quarter.
    const float blend = conformAmount * loft->conformBlend;
    for (int32_t i = 0; i < count; ++i)
    {
        // Reading the undraped copy on each run keeps repeated drapes of the surface from adding
        // up.
        const ME::Vector3 undraped = (*unconformedVerts)[i];
        ME::Vector3 v = undraped;
        v.y = DrapeHeight(undraped, undraped.y, (*conformOffsets)[i], (*lastHeights)[i], toWorld, toLocal, blend);
        (*verts)[i] = v;
    }
    if (startCap)
        ConformCap(startCapVerts, startCapConformOffsets, startCapLastHeights, toWorld, toLocal, blend);
    if (endCap)
        ConformCap(endCapVerts, endCapConformOffsets, endCapLastHeights, toWorld, toLocal, blend);
}

void SweptSectionLayer::FindBreaks()
{
    if (!findBreaks)
        return;
    breakRows->Clear();
    const int32_t n = sectionPoints->GetLength();
    const ME::Vector3 p0 = (*verts)[0];
    // Only the first section point of each row is followed, so bends are judged along that one
    // edge of the surface.
    ME::Vector3 d = ME::Vector3NormalizeStatic((*verts)[n] - p0);
    // Comparing cosines avoids an arc cosine per row: for 30 degrees the limit is about 0.866, and
    // a smaller dot product means a sharper bend.
    const float limit = std::cos(angle * kDegreesToRadians);
    breakRows->Add(0);
    ME::Vector3 previous = (*verts)[n];
    int32_t g = 1;
    for (int32_t k = 2 * n; k <= verts->GetLength() - n; k += n)
    {
        const ME::Vector3 e = ME::Vector3NormalizeStatic((*verts)[k] - previous);
        // d is the direction at the last break, not that of the previous row, so a slow curve adds
        // up until it passes the limit.
        if (ME::Vector3Dot(d, e) < limit)
        {
            // g is the row where the new direction starts: the first pass compares rows 1 and 2
            // with g = 1.
            breakRows->Add(g);
            d = e;
        }
        previous = (*verts)[k];
        ++g;
    }
    // After the loop g is the last row, so a straight path yields just its first and last rows.
    breakRows->Add(g);
    const std::string vertices = "Loft layer vertices outside break rows: " +
                                 std::to_string(verts->GetLength() - n * breakRows->Count());
    const std::string rows = "Loft layer break rows: " + std::to_string(breakRows->Count());
    ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(vertices.c_str())));
    ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(rows.c_str())));
}

} // namespace Kits::Splines
