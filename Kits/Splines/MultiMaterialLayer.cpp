/*
 * Sweeps a section curve along a path curve and builds one strip of grid mesh for each run of
 * section knots that share a material. CanBuild settles the curve indices, PrepareBuild samples
 * the section into strips and fixes the row count, and BuildMesh adds vertices, UVs and triangles
 * to those strips, draping them over a collider when conforming is on. The counting methods need
 * only prepared strips, while the copying methods and the surface queries read built ones.
 * `strips` and `pathRows` are the state they share, so the order prepare, build, read matters.
 */
#include "Kits/Splines/MultiMaterialLayer.h"

#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/MatrixHelpers.h"
#include "Kits/Splines/SplineKitInternal.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Ray.h"
#include "ScriptAPI/Physics/RaycastHit.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
// Index 5 of 3 becomes 2 and a negative index becomes 0. A count of 0 gives -1, which CanBuild
// relies on to detect a shape without curves.
int32_t ClampInto(int32_t index, int32_t count)
{
    if (index < 0)
        index = 0;
    return index >= count ? count - 1 : index;
}

template <class T>
void CopyList(const Ref<System::Collections::Generic::List<T>>& source, Ref<SR::ManagedArray<T>>& target, int32_t first)
{
    const int32_t count = source->Count();
    if (target.IsNull())
        SR::ThrowNullReference();
    // Subtracting the count from the length avoids an overflow in `first + count`. With 10 slots
    // and 4 items, a `first` of 6 fits and 7 raises. An empty list may start right at the end of
    // the array.
    if (first < 0 || first > target->GetLength() - count)
        SR::Raise<System::ArgumentException>("Destination array was not long enough.");
    for (int32_t i = 0; i < count; ++i)
        target->Data()[first + i] = (*source)[i];
}
} // namespace

MultiMaterialLayer::MultiMaterialLayer()
{
    // Other methods call Count on both lists without a null test, so they have to exist from
    // construction on.
    materials = MaterialList::New();
    strips = StripList::New();
}

bool MultiMaterialLayer::CanBuild()
{
    // The order matters: the shapes are tested before anything is read through them. An empty
    // material list is refused because FindMaterialIndex falls back to entry 0, which has to
    // exist.
    if (!switchedOn || !Alive(Ref<ME::Object>(sectionShape.Get())) || !Alive(Ref<ME::Object>(pathShape.Get())) ||
        sectionShape->splines.IsNull() || pathShape->splines.IsNull() || materials->Count() == 0)
        return false;
    // This query also writes: indices out of range are pulled back into the shapes and stay that
    // way for the build that follows.
    pathCurve = ClampInto(pathCurve, pathShape->CurveCount());
    sectionCurve = ClampInto(sectionCurve, sectionShape->CurveCount());
    // Curves without knots have nothing to sweep.
    return pathCurve >= 0 && sectionCurve >= 0 && pathShape->Curve(pathCurve)->KnotCount() > 0 &&
           sectionShape->Curve(sectionCurve)->KnotCount() > 0;
}

// The first entry wins when two share an id. An unknown id maps to entry 0, so callers always get
// an index that is valid while the list is not empty.
int32_t MultiMaterialLayer::FindMaterialIndex(int32_t id) const
{
    for (int32_t i = 0; i < materials->Count(); ++i)
        if ((*materials)[i]->id == id)
            return i;
    return 0;
}

// Opens a strip wherever the id changes from one knot to the next, so ids 1, 1, 2, 1 give three
// strips. The strips get a material but no points; a disabled layer keeps them in that state.
void MultiMaterialLayer::SplitSectionByMaterial(const Ref<Spline>& curve)
{
    strips->Clear();
    if (curve->KnotCount() == 0)
        return;
    // One less than the first id, so the first knot differs from it and opens a strip.
    int32_t previous = curve->Knot(0)->materialId - 1;
    for (int32_t i = 0; i < curve->KnotCount(); ++i)
    {
        const int32_t id = curve->Knot(i)->materialId;
        if (id == previous)
            continue;
        Ref<MaterialStrip> strip(SR::New<MaterialStrip>());
        strip->materialIndex = FindMaterialIndex(id);
        strips->Add(strip);
        previous = id;
    }
}

float MultiMaterialLayer::StripStep(const LoftMaterial& material) const
{
    // A zero or negative step would never leave the sampling loop.
    return material.step < kMinimumStep ? kMinimumStep : material.step;
}

// Walks the section from `sectionStart` in steps set by the current material and fills the strips
// with transformed points. It starts the strip list afresh, replacing what SplitSectionByMaterial
// made. The curve needs at least one knot, because the knot found for the first sample is read at
// once.
void MultiMaterialLayer::SamplePoints(const Spline& c, const ME::Matrix4x4& s)
{
    const int32_t knots = c.KnotCount();
    const bool byLength = sectionShape->byLength;
    int32_t k = -1;
    int32_t next = -1;
    sectionFirst = pointList->Count();
    const ME::Vector3 a = Alignment();
    // The alignment offset is added before the matrix is applied, so the matrix turns and scales
    // the offset too.
    auto place = [&](ME::Vector3 p) { return s.Matrix4x4MultiplyPoint3x4(p + a); };
    float u = sectionStart < 0.0f ? 0.0f : sectionStart;
    if (c.closed)
        u = Wrap(u);
    strips->Clear();
    const ME::Vector3 first = place(c.InterpolateExtended(byLength, k, u));
    int32_t mat = c.Knot(k)->materialId;
    Ref<MaterialStrip> strip(SR::New<MaterialStrip>());
    strip->acrossStart = 0.0f;
    strip->materialIndex = FindMaterialIndex(mat);
    strips->Add(strip);
    const LoftMaterial* material = (*materials)[strip->materialIndex].Get();
    strip->points->Add(first);
    const float end = std::fmin(sectionStart + sectionLength, 1.0f);
    u += StripStep(*material);
    while (u <= end)
    {
        float v = std::fmin(u, end);
        const ME::Vector3 q = place(c.InterpolateExtended(byLength, next, v));
        if (next == k)
            strip->points->Add(q);
        else
            while (k != next)
            {
                k = (k + 1) % knots;
                const SplineKnot& knot = *c.Knot(k);
                if (knot.materialId != mat)
                {
                    const ME::Vector3 at = place(knot.position);
                    // The same point closes the old strip and opens the new one. Each strip owns
                    // its vertices, so without the shared point a gap would show at the material
                    // change.
                    strip->points->Add(at);
                    const float f = (knot.lengthAtEnd / c.length - sectionStart) / (sectionLength - sectionStart);
                    strip->acrossEnd = f;
                    strip = Ref<MaterialStrip>(SR::New<MaterialStrip>());
                    strip->acrossStart = f;
                    strip->points->Add(at);
                    mat = knot.materialId;
                    strip->materialIndex = FindMaterialIndex(mat);
                    strips->Add(strip);
                    material = (*materials)[strip->materialIndex].Get();
                    // Sampling resumes from where the preceding knot's segment ends and not from
                    // the sample that passed it, so the new material's step counts from the
                    // change. Knot 0 takes the last knot as its predecessor.
                    v = c.Knot(k == 0 ? knots - 1 : k - 1)->lengthAtEnd / c.length;
                    break;
                }
                if (material->includeKnots)
                    strip->points->Add(place(knot.position));
                else if (c.Knot(next)->materialId != mat)
                {
                    int32_t j = k;
                    while (j < knots - 1 && c.Knot(j)->materialId == mat)
                        ++j;
                    strip->points->Add(place(c.Knot(j)->position));
                    break;
                }
                else
                    strip->points->Add(q);
            }
        if (v == end)
        {
            // The end of the section may coincide with the last point already stored; adding it
            // twice would make a quad of no width.
            if (strip->points->Count() == 0 ||
                !ME::Vector3Equals((*strip->points)[strip->points->Count() - 1], q))
                strip->points->Add(q);
            break;
        }
        // Capping at `end` makes the last pass land exactly on it, which the equality test above
        // needs to leave the loop. From 0 to 1 in steps of 0.3, the samples are 0, 0.3, 0.6, 0.9
        // and 1.
        u = std::fmin(end, v + StripStep(*material));
    }
    strip->acrossEnd = 1.0f;
    const ME::Color white{1.0f, 1.0f, 1.0f, 1.0f};
    for (int32_t i = 0; i < strips->Count(); ++i)
    {
        MaterialStrip& t = *(*strips)[i];
        // Restarts for each strip, so the distance is measured from the strip's own first point.
        // Points at (0,0,0), (3,4,0) and (3,6,0) store 0, 5 and 7 in the y of their UVs.
        float d = 0.0f;
        for (int32_t p = 0; p < t.points->Count(); ++p)
        {
            if (p > 0)
                d += ME::Vector3Distance((*t.points)[p], (*t.points)[p - 1]);
            t.pointUVs->Add(ME::Vector2{0.0f, d});
            t.pointColours->Add(white);
        }
    }
}

bool MultiMaterialLayer::PrepareBuild(const Ref<LoftObject>&, int32_t)
{
    // Held until the end of the method, because the new strips take over the height arrays of the
    // old ones.
    const Ref<StripList> previous = strips;
    strips = StripList::New();
    if (sectionShape.IsNull())
        SR::ThrowNullReference();
    if (!sectionShape->splines.IsNull())
    {
        const Ref<Spline> c = sectionShape->Curve(sectionCurve);
        SplitSectionByMaterial(c);
        const ME::Matrix4x4 s = SectionMatrix();
        if (get_enabled())
            SamplePoints(*c, s);
    }
    for (int32_t i = 0; i < strips->Count(); ++i)
    {
        MaterialStrip& t = *(*strips)[i];
        const int32_t n = t.points->Count();
        // A single point has no edge to take a direction from, so such a strip gets no normals.
        if (n > 1)
            for (int32_t p = 0; p < n; ++p)
            {
                // The edge to the next point is turned a quarter turn in the section plane: (2, 0)
                // becomes (0, 2), with its length kept. The last point has no next one and reuses
                // the edge that leads to it.
                const ME::Vector3 e = p + 1 < n ? (*t.points)[p + 1] - (*t.points)[p] : (*t.points)[p] - (*t.points)[p - 1];
                t.pointNormals->Add(ME::Vector3{-e.y, e.x, 0.0f});
            }
        // The strip at the same place keeps its drape heights for rays that miss.
        if (i < previous->Count())
        {
            t.lastHeights = (*previous)[i]->lastHeights;
            t.heightOffsets = (*previous)[i]->heightOffsets;
        }
    }
    PrepareStripRows();
    return true;
}

void MultiMaterialLayer::PrepareStripRows()
{
    builtPathLength = pathShape->Curve(pathCurve)->length * pathLength;
    const float step = pathStep < kMinimumStep ? kMinimumStep : pathStep;
    // A path of length 10 with a `pathLength` of 0.5 and a step of 2 gives 5 / 2, rounded up to 3
    // rows. Two is the least, since BuildMesh divides by `pathRows - 1` and a quad spans two rows.
    const float rows = std::ceil(builtPathLength / step);
    pathRows = rows < 2.0f ? 2 : int32_t(rows);
    if (get_enabled())
        uvMatrix = ME::Matrix4x4::TRS(ME::Vector3Zero(), ME::QuaternionEuler(uvRotate.x, uvRotate.y, 0.0f),
                                      ME::Vector3One());
}

// Works from the sampled points, so it can size the arrays before BuildMesh runs: 3 rows of strips
// with 4 and 5 points need 27 vertices.
int32_t MultiMaterialLayer::GetVertexCount()
{
    int32_t count = 0;
    for (int32_t i = 0; i < strips->Count(); ++i)
        count += pathRows * (*strips)[i]->points->Count();
    return count;
}

// A sub-mesh is a strip and shares its index, so two strips with the same material are still two
// sub-meshes. An index out of range gives null.
Ref<ME::Material> MultiMaterialLayer::GetSubMeshMaterial(int32_t subMesh)
{
    if (subMesh < 0 || subMesh >= strips->Count())
        return nullptr;
    const int32_t index = (*strips)[subMesh]->materialIndex;
    if (index < 0 || index >= materials->Count())
        return nullptr;
    return (*materials)[index]->material;
}

Ref<LoftLayerBase::IndexArray> MultiMaterialLayer::GetSubMeshTriangles(int32_t subMesh)
{
    const MaterialStrip& strip = *(*strips)[subMesh];
    Ref<IndexArray> indices = IndexArray::New(strip.triangles->Count());
    for (int32_t i = 0; i < indices->GetLength(); ++i)
        (*indices)[i] = (*strip.triangles)[i];
    return indices;
}

// Lays the strips end to end in list order, the order in which AppendStripTriangles numbers the
// vertices. Room is checked strip by strip, so earlier strips may already be copied when a later
// one raises.
void MultiMaterialLayer::CopyVertexArrays(Ref<PointArray>& vertices, Ref<UVArray>& uvArray, int32_t first)
{
    for (int32_t i = 0; i < strips->Count(); ++i)
    {
        const MaterialStrip& strip = *(*strips)[i];
        CopyList(strip.vertices, vertices, first);
        CopyList(strip.uvs, uvArray, first);
        first += strip.vertices->Count();
    }
}

// Colours are filled only when the loft uses them. Without them nothing is written to
// `colourArray`, but it still may not be null.
void MultiMaterialLayer::CopyVertexArrays(Ref<PointArray>& vertices, Ref<UVArray>& uvArray,
                                          Ref<ColourArray>& colourArray, int32_t first)
{
    for (int32_t i = 0; i < strips->Count(); ++i)
    {
        const MaterialStrip& strip = *(*strips)[i];
        CopyList(strip.vertices, vertices, first);
        CopyList(strip.uvs, uvArray, first);
        CopyList(strip.colours, colourArray, first);
        first += strip.vertices->Count();
    }
}

Ref<ME::Component> MultiMaterialLayer::CopyTo(const Ref<ME::GameObject>& target)
{
    if (target.IsNull())
        SR::ThrowNullReference();
    Ref<MultiMaterialLayer> copy = target->AddComponent<MultiMaterialLayer>();
    CopyComponent(Ref<ME::Component>(this), Ref<ME::Component>(copy.Get()));
    // Gives the copy a list of its own, so that building one layer does not add to the strips of
    // the other.
    copy->strips = StripList::New();
    ForgetArrays();
    return nullptr;
}

// Has to agree with what AppendStripTriangles writes, since a frozen layer answers with this
// count. 3 rows of 4 points hold 2 * 3 quads, which is 36 indices.
int32_t MultiMaterialLayer::TriangleIndexCount()
{
    if (!get_enabled())
        return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < strips->Count(); ++i)
    {
        const MaterialStrip& strip = *(*strips)[i];
        // A strip without points would otherwise count as -1 quads per row and lower the total.
        if ((*materials)[strip.materialIndex]->enabled)
            count += 6 * (pathRows - 1) * std::max(strip.points->Count() - 1, 0);
    }
    return count;
}

// Goes row by row along the path and appends to the lists of each strip. Because it appends, the
// strips have to come fresh from PrepareBuild; a second build on the same strips would double
// their vertices.
int32_t MultiMaterialLayer::BuildMesh(const Ref<LoftObject>& loft, int32_t firstVertex)
{
    vertexOffset = firstVertex;
    // A frozen layer answers what its unfrozen build would.
    if (frozen)
        return firstVertex + TriangleIndexCount();
    if (pathShape.IsNull() || sectionShape.IsNull())
        return firstVertex;
    const Ref<Spline> pc = pathShape->Curve(pathCurve);
    const Spline& sc = *sectionShape->Curve(sectionCurve);
    const float uvStart = uvAlongFromStart ? pathStart : 0.0f;
    if (loft.IsNull())
        SR::ThrowNullReference();
    LoftObject& owner = *loft;
    // Set once before the rows and not per row, so one variable serves the whole sweep.
    ME::Vector3 carried = owner.up;
    const bool useColours = owner.useColours;
    for (int32_t r = 0; r < pathRows; ++r)
    {
        // `e` runs from 0 to 1 over the rows and `f` is the matching place on the path. With a
        // `pathStart` of 0.2 and a `pathLength` of 0.5, the middle of 5 rows has e = 0.5 and f =
        // 0.45.
        const float e = float(r) / float(pathRows - 1);
        const float f = pathStart + e * pathLength;
        const ME::Vector3 o = RowOffset(f);
        const ME::Matrix4x4 m = RowFrame(owner, pc, carried, f);
        const float sx = scaleXOn ? scaleXCurve->Evaluate(Wrap(e + scaleXShift)) : 1.0f;
        // Y follows the x scale unless `separateYScale` is on; then it has its own curve, or 1
        // when that curve is off.
        float sy = sx;
        if (separateYScale)
            sy = scaleYOn ? scaleYCurve->Evaluate(Wrap(e + scaleYShift)) : 1.0f;
        for (int32_t i = 0; i < strips->Count(); ++i)
        {
            MaterialStrip& strip = *(*strips)[i];
            const LoftMaterial& material = *(*materials)[strip.materialIndex];
            // AppendStripTriangles leaves out the same strips. The two tests have to stay alike,
            // or the indices would point at vertices of another strip.
            if (!material.enabled)
                continue;
            ME::Color colour{};
            if (useColours)
            {
                const float c = Wrap(material.colourOffset + (material.colourByPathParam ? f : e));
                colour = ME::Color{material.colourR->Evaluate(c), material.colourG->Evaluate(c),
                                   material.colourB->Evaluate(c), material.colourA->Evaluate(c)};
            }
            for (int32_t j = 0; j < strip.points->Count(); ++j)
            {
                const ME::Vector3 p = (*strip.points)[j];
                // The scales act on x and y of the section before the frame is applied, and the
                // row offset comes after it, unscaled. When conforming, the result goes to
                // `rawVertices` and ConformStrips later fills `vertices` from it.
                const ME::Vector3 vertex =
                    m.Matrix4x4MultiplyPoint3x4(ME::Vector3{sx * scale.x * p.x, sy * scale.y * p.y, p.z}) + o;
                (conform ? strip.rawVertices : strip.vertices)->Add(vertex);
                float across = (*strip.pointUVs)[j].y;
                float along = f - uvStart;
                // Scaling by length takes precedence over the aspect setting. With the aspect
                // setting alone, a path of 20 and a section of 4 turn f = 0.5 into 2.5 before
                // `uvStart` is taken off.
                if (material.uvAcrossByLength)
                {
                    across *= sc.length;
                    along *= pc->length;
                }
                else if (material.uvAlongByAspect)
                    along = f * pc->length / sc.length - uvStart;
                strip.uvs->Add(ME::Vector2{(material.swapUV ? across : along) * material.uvScale.x + material.uvOffset.x,
                                           (material.swapUV ? along : across) * material.uvScale.y + material.uvOffset.y});
                if (useColours)
                    strip.colours->Add(colour);
            }
        }
    }
    const int32_t written = get_enabled() ? AppendStripTriangles(*strips, firstVertex, pathRows) : 0;
    if (conform)
    {
        // The lowest point has to be known first, because the height offsets are measured from it.
        FindStripLowestPoint();
        ConformStrips(loft);
    }
    return firstVertex + written;
}

// Numbers vertices from `firstVertex`, so the indices hold for the combined mesh and not just for
// this layer. Returns how many indices were added.
int32_t MultiMaterialLayer::AppendStripTriangles(const StripList& built, int32_t firstVertex, int32_t rows)
{
    int32_t written = 0;
    int32_t d = firstVertex;
    for (int32_t i = 0; i < built.Count(); ++i)
    {
        MaterialStrip& strip = *const_cast<StripList&>(built)[i];
        if (!(*materials)[strip.materialIndex]->enabled)
            continue;
        const int32_t n = strip.points->Count();
        for (int32_t row = 0; row + 1 < rows; ++row)
        {
            for (int32_t j = 0; j + 1 < n; ++j)
            {
                const int32_t w = d + j;
                // With 3 points per row and w = 0 the triangles are 4, 1, 0 and 3, 4, 0. The
                // flipped set lists the same corners in reverse, which turns the faces round.
                const int32_t quad[6] = {w + n + 1, w + 1, w, w + n, w + n + 1, w};
                const int32_t flipped[6] = {w, w + 1, w + n + 1, w, w + n + 1, w + n};
                for (int32_t q = 0; q < 6; ++q)
                    strip.triangles->Add(flipFaces ? flipped[q] : quad[q]);
                written += 6;
            }
            d += n;
        }
        // The loop steps over every row but the last, which starts no quads. This skips that one,
        // so `d` lands on the next strip's first vertex: 3 rows of 4 points move it by 8 + 4.
        d += n;
    }
    return written;
}

// Takes one minimum over all strips, so that strips of different height keep their relation to
// each other when draped.
void MultiMaterialLayer::FindStripLowestPoint()
{
    lowestPoint = 3.4028235e38f;
    for (int32_t i = 0; i < strips->Count(); ++i)
    {
        const MaterialStrip& strip = *(*strips)[i];
        for (int32_t j = 0; j < strip.rawVertices->Count(); ++j)
            lowestPoint = std::fmin(lowestPoint, (*strip.rawVertices)[j].y);
    }
}

void MultiMaterialLayer::PrepareStripConform()
{
    for (int32_t i = 0; i < strips->Count(); ++i)
    {
        MaterialStrip& strip = *(*strips)[i];
        const int32_t count = strip.rawVertices->Count();
        // Kept while the count stays: a missed ray falls back on the strip's last drape.
        if (strip.heightOffsets.IsNull() || strip.heightOffsets->GetLength() != count)
            strip.heightOffsets = MaterialStrip::FloatArray::New(count);
        if (strip.lastHeights.IsNull() || strip.lastHeights->GetLength() != count)
            strip.lastHeights = MaterialStrip::FloatArray::New(count);
        // The offsets are renewed on each build, while `lastHeights` keeps its old values for the
        // rays that miss.
        for (int32_t j = 0; j < count; ++j)
            (*strip.heightOffsets)[j] = (*strip.rawVertices)[j].y - lowestPoint;
    }
    if (Alive(Ref<ME::Object>(conformTarget.Get())))
        conformCollider = conformTarget->GetComponent<ME::Collider>();
}

// Fills `vertices` from `rawVertices`, one for one and in the same order, because the triangles
// are already numbered. Without a live target and collider the points pass through unchanged.
void MultiMaterialLayer::ConformStrips(const Ref<LoftObject>& loft)
{
    PrepareStripConform();
    const bool draping = Alive(Ref<ME::Object>(conformTarget.Get())) && Alive(Ref<ME::Object>(conformCollider.Get()));
    ME::Matrix4x4 toWorld = ME::Matrix4x4GetIdentity();
    ME::Matrix4x4 toLocal = ME::Matrix4x4GetIdentity();
    if (draping)
    {
        toWorld = get_transform()->get_localToWorldMatrix();
        toLocal = get_transform()->get_worldToLocalMatrix();
    }
    const float blend = ME::MathfClamp01(conformAmount * loft->conformBlend);
    for (int32_t i = 0; i < strips->Count(); ++i)
    {
        MaterialStrip& strip = *(*strips)[i];
        for (int32_t j = 0; j < strip.rawVertices->Count(); ++j)
        {
            ME::Vector3 v = (*strip.rawVertices)[j];
            if (draping)
            {
                ME::Vector3 origin = toWorld.Matrix4x4MultiplyPoint(v);
                // The ray starts above the vertex in world space and points straight down, so
                // ground higher than the vertex by less than `rayStartHeight` can still be hit.
                origin.y += rayStartHeight;
                ME::RaycastHit hit{};
                if (conformCollider->Raycast(ME::RayCtor(origin, ME::Vector3{0.0f, -1.0f, 0.0f}), hit, rayDistance))
                {
                    const float h = toLocal.Matrix4x4MultiplyPoint3x4(hit.get_point()).y;
                    // The hit is brought back to local space before mixing. A vertex at 3 with the
                    // lowest point at 1 has an offset of 2; over ground at 5, with no extra
                    // height, it aims for 7, and a blend of 0.5 puts it at 5. That blended value
                    // is what a later miss reuses as it stands.
                    v.y = ME::MathfLerp(v.y, h + (*strip.heightOffsets)[j] + conformHeightOffset, blend);
                    (*strip.lastHeights)[j] = v.y;
                }
                else
                    v.y = (*strip.lastHeights)[j];
            }
            strip.vertices->Add(v);
        }
    }
}

// Turns an across and along pair into a strip, a point index with its fraction `w`, and two
// neighbouring rows with the fraction `g`. It needs at least one strip.
MultiMaterialLayer::StripSpot MultiMaterialLayer::LocateStrip(float across, int localMode, float along,
                                                               float endThreshold)
{
    StripSpot spot{};
    // The last strip stands in when no range holds `across`. Both ends of a range count as inside,
    // so a value on a border goes to the earlier strip.
    MaterialStrip* chosen = (*strips)[strips->Count() - 1].Get();
    for (int32_t i = 0; i < strips->Count(); ++i)
    {
        MaterialStrip* s = (*strips)[i].Get();
        if (s->acrossStart <= across && across <= s->acrossEnd)
        {
            chosen = s;
            break;
        }
    }
    spot.strip = chosen;
    // Rescales to the strip's own range: 0.8 in a strip from 0.5 to 1 gives 0.6, and with 5 points
    // that is index 2 and a fraction of 0.4. Mode 1 stops short of 1 so that the point after `i`
    // still exists; mode 2 wraps, and other modes leave the value alone.
    float q = (across - chosen->acrossStart) / (chosen->acrossEnd - chosen->acrossStart);
    if (localMode == 1)
        q = ME::MathfClamp(q, 0.0f, 0.9999f);
    else if (localMode == 2)
        q = Wrap(q);
    const float y = q * float(chosen->points->Count() - 1);
    spot.i = int32_t(std::floor(y));
    spot.w = y - float(spot.i);
    if (pathLength >= 0.9999f && pathShape->Curve(pathCurve)->closed)
    {
        // On a closed path swept in full, `along` goes round instead of running off: 1.25 becomes
        // 0.2501 and -0.25 becomes 0.7499. Wrapping just below 1 keeps `row0 + 1` within the grid.
        const float x = (along - std::floor(along / 0.9999f) * 0.9999f) * float(pathRows - 1);
        spot.row0 = int32_t(std::floor(x));
        spot.g = x - float(spot.row0);
    }
    else if (along < 0.0f)
        spot.g = along * LayerLength();
    else if (along >= endThreshold)
    {
        // Past the end the last two rows give the direction, and the offset counts from the upper
        // one, so an `along` of exactly 1 lies on the last row.
        spot.row0 = pathRows - 2;
        spot.g = (along - 1.0f) * LayerLength();
        spot.fromUpper = true;
    }
    else
    {
        // With 11 rows, 0.25 gives 2.5: row 2 and halfway to row 3.
        const float x = along * float(pathRows - 1);
        spot.row0 = int32_t(std::floor(x));
        spot.g = x - float(spot.row0);
    }
    spot.row1 = spot.row0 + 1;
    return spot;
}

// Vertices lie row after row, so with 4 points per row, row 2 and point 1 is index 9.
ME::Vector3 MultiMaterialLayer::StripVertex(const StripSpot& spot, int32_t row, int32_t point) const
{
    return (*spot.strip->vertices)[row * spot.strip->points->Count() + point];
}

// Mixes across the strip on both rows first, then moves along the line between the two results. A
// `g` below 0 or above 1 extends that line beyond the rows.
ME::Vector3 MultiMaterialLayer::SpotResult(const StripSpot& spot, float step, ME::Vector3& ahead) const
{
    const ME::Vector3 a0 = ME::Vector3Lerp(StripVertex(spot, spot.row0, spot.i), StripVertex(spot, spot.row0, spot.i + 1), spot.w);
    const ME::Vector3 a1 = ME::Vector3Lerp(StripVertex(spot, spot.row1, spot.i), StripVertex(spot, spot.row1, spot.i + 1), spot.w);
    const ME::Vector3 d = a1 - a0;
    const ME::Vector3 base = spot.fromUpper ? a1 : a0;
    // `step` counts in gaps between rows and not in units of distance; a step of 0 makes `ahead`
    // equal to the returned point.
    ahead = base + d * (spot.g + step);
    return base + d * spot.g;
}

// Wraps both coordinates, so it does not extend beyond the ends as SurfacePoint can.
ME::Vector3 MultiMaterialLayer::SurfacePointAt(const Ref<LoftObject>&, float across, float along)
{
    ME::Vector3 ahead;
    return SpotResult(LocateStrip(Wrap(across), 0, Wrap(along), 0.9999f), 0.0f, ahead);
}

// `along` is passed on unwrapped, so on an open path values below 0 or above 1 continue in a
// straight line off the surface.
ME::Vector3 MultiMaterialLayer::SurfacePoint(const Ref<LoftObject>&, ME::Vector3& ahead, float across, float along,
                                             float step)
{
    return SpotResult(LocateStrip(ME::MathfClamp(across, 0.0f, 0.9999f), 1, along, 0.9999f), step, ahead);
}

ME::Vector3 MultiMaterialLayer::SurfacePointNormal(const Ref<LoftObject>&, ME::Vector3& ahead, ME::Vector3& normal,
                                                   float across, float along, float step)
{
    const float t = along - std::floor(along / 0.9999f) * 0.9999f;
    const StripSpot s = LocateStrip(ME::MathfClamp(across, 0.0f, 0.9999f), 1, t, 0.999f);
    const ME::Vector3 p00 = StripVertex(s, s.row0, s.i);
    // Taken from the edges at one corner of the grid cell, so the normal is the same over the
    // whole cell. Swapping the factors of the cross product would reverse it.
    normal = ME::Vector3NormalizeStatic(
        ME::Vector3Cross(StripVertex(s, s.row0, s.i + 1) - p00, StripVertex(s, s.row1, s.i) - p00));
    return SpotResult(s, step, ahead);
}

ME::Vector3 MultiMaterialLayer::SurfaceFrame(const Ref<LoftObject>&, ME::Vector3& ahead, ME::Vector3& normal,
                                             ME::Vector3& acrossDir, ME::Vector3& alongDir, float across, float along,
                                             float step)
{
    const StripSpot s = LocateStrip(ME::MathfClamp(across, 0.0f, 0.9999f), 1, along, 0.999f);
    const int32_t index = s.row0 * s.strip->points->Count() + s.i;
    if (index < 0 || index >= s.strip->vertices->Count())
    {
        const std::string where = "Loft surface frame outside the grid: row " + std::to_string(s.row0) + ", point " +
                                  std::to_string(s.i) + ", along " + std::to_string(along);
        const std::string size = "Grid index " + std::to_string(index) + " of " +
                                 std::to_string(s.strip->vertices->Count()) + " vertices";
        ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(where.c_str())));
        ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(size.c_str())));
    }
    const ME::Vector3 p00 = StripVertex(s, s.row0, s.i);
    const ME::Vector3 across0 = StripVertex(s, s.row0, s.i + 1) - p00;
    const ME::Vector3 along0 = StripVertex(s, s.row1, s.i) - p00;
    acrossDir = ME::Vector3NormalizeStatic(across0);
    alongDir = ME::Vector3NormalizeStatic(along0);
    // Uses the raw edges and normalises once at the end; the cross product of two unit vectors
    // that are not at right angles would not have length 1 either.
    normal = ME::Vector3NormalizeStatic(ME::Vector3Cross(across0, along0));
    return SpotResult(s, step, ahead);
}

ME::Vector3 MultiMaterialLayer::SurfacePointUp(const Ref<LoftObject>&, ME::Vector3& ahead, ME::Vector3& upDir,
                                               float across, float along, float step)
{
    const StripSpot s = LocateStrip(ME::MathfClamp(across, 0.0f, 0.9999f), 2, Wrap(along), 0.999f);
    // Mixes the section normals from PrepareBuild, so the result lies in the section plane, is not
    // normalised and does not follow the turn of the path. The strip needs at least two points to
    // have them.
    upDir = ME::Vector3Lerp((*s.strip->pointNormals)[s.i], (*s.strip->pointNormals)[s.i + 1], s.w);
    return SpotResult(s, step, ahead);
}

} // namespace Kits::Splines
