/*
 * Builds the component's mesh in one of two ways and can then drape it over a collider. BuildMesh
 * makes sure a live mesh sits on the object's filter, then picks a builder by meshType. The fill
 * samples the selected curve into a cap and extrudes it in growing lists, so every later part is
 * indexed from the counts before it. Tubes, boxes and ribbons share BuildSweptMesh, which sizes
 * its arrays up front and fills them through running counters, strand by strand. Both paths call
 * FindMinY before Conform, because the drape measures heights from minY, and hand the vertices to
 * the mesh last.
 */
#include "Kits/Splines/MatrixHelpers.h"
#include "Kits/Splines/SplineKitInternal.h"
#include "Kits/Splines/SplineMeshUtility.h"
#include "Kits/Splines/SplineShape.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Ray.h"
#include "ScriptAPI/Physics/Collider.h"
#include "ScriptAPI/Physics/RaycastHit.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kDegToRad = 0.017453292f;
constexpr const char* kNoSegments = "Shape mesh has no segments (curve shorter than one step); mesh not rebuilt";
constexpr const char* kTooManyMeshVertices = "Shape mesh has too many vertices (more than 65535); mesh not rebuilt";

// Makes a new array only when there is none or its length differs, and returns true in that case.
// A kept array still holds the previous build's values, so a caller must overwrite the entries it
// uses. The length has to fit in 32 bits.
template <class T>
bool Fit(Ref<SR::ManagedArray<T>>& array, int64_t length)
{
    if (!array.IsNull() && array->GetLength() == length)
        return false;
    array = SR::ManagedArray<T>::New(static_cast<int32_t>(length));
    return true;
}

void Warn(const char* text)
{
    ME::Debug::DebugLogWarningMessage(Ref<System::Object>(System::String::New(text)));
}

// Returns a reference, so the caller can change the chosen component in place. An axis outside
// 0..2 throws instead of picking one.
float& AxisComponent(ME::Vector3& v, int32_t axis)
{
    switch (axis)
    {
    case 0:
        return v.x;
    case 1:
        return v.y;
    case 2:
        return v.z;
    default:
        SR::ThrowIndexOutOfRange();
    }
}

// Treats a UV as the point (u, 0, v): scaled first, then turned. rotate.y spins the texture in its
// plane, while rotate.x tilts the plane and so shortens v; a tilt of 60 degrees with no spin
// halves it.
ME::Matrix4x4 UVMatrix(ME::Vector2 rotate, ME::Vector2 scale)
{
    return ME::Matrix4x4::TRS(ME::Vector3Zero(), ME::QuaternionEuler(rotate.x, rotate.y, 0.0f),
                              ME::Vector3{scale.x, 1.0f, scale.y});
}

// value / size, or the value itself for a size of 0.
float Fraction(float value, float size)
{
    return size != 0.0f ? value / size : value;
}

float CurveAt(const Ref<ME::AnimationCurve>& curve, float t)
{
    return curve->Evaluate(t);
}
} // namespace

void SplineShape::BuildMesh()
{
    if (!makeMesh || splines.IsNull() || splines->Count() == 0)
        return;
    // Filter, renderer and materials are set up only when there is no live mesh. Materials changed
    // after that need their own ApplyMaterials call, since later builds skip this block.
    if (!Alive(Ref<ME::Object>(mesh.Get())))
    {
        Ref<ME::MeshFilter> filter = GetComponent<ME::MeshFilter>();
        if (!Alive(Ref<ME::Object>(filter.Get())))
            filter = get_gameObject()->AddComponent<ME::MeshFilter>();
        filter->set_sharedMesh(Ref<ME::Mesh>(SR::New<ME::Mesh>()));
        if (!Alive(Ref<ME::Object>(GetComponent<ME::Renderer>().Get())))
            get_gameObject()->AddComponent<ME::MeshRenderer>();
        ApplyMaterials();
        // Keeps the mesh the filter reports, so the builders write to the one that is displayed.
        mesh = filter->get_sharedMesh();
    }
    switch (meshType)
    {
    case kMeshRibbon:
        BuildRibbonMesh();
        break;
    case kMeshBox:
        BuildBoxMesh();
        break;
    case kMeshTube:
        BuildTubeMesh();
        break;
    default:
        BuildFillMesh();
        break;
    }
}

// Dropping the reference makes BuildMesh take its setup path again, with a fresh mesh on the
// filter and the materials reapplied. With makeMesh off or no curves, mesh simply stays null.
void SplineShape::ResetMesh()
{
    mesh = nullptr;
    BuildMesh();
}

void SplineShape::ClearMesh()
{
    Ref<ME::MeshFilter> filter = GetComponent<ME::MeshFilter>();
    if (!Alive(Ref<ME::Object>(filter.Get())))
        return;
    filter->set_sharedMesh(nullptr);
    mesh = nullptr;
}

void SplineShape::ApplyMaterials()
{
    Ref<ME::Renderer> renderer = GetComponent<ME::Renderer>();
    if (!Alive(Ref<ME::Object>(renderer.Get())))
        renderer = get_gameObject()->AddComponent<ME::MeshRenderer>();
    // The fill has three sub-meshes (cap, bottom, sides) and takes the materials in that order;
    // the swept kinds have a single sub-mesh.
    const bool fill = meshType == kMeshFill;
    Ref<ME::Renderer::MaterialArray> materials = ME::Renderer::MaterialArray::New(fill ? 3 : 1);
    (*materials)[0] = material1;
    if (fill)
    {
        (*materials)[1] = material2;
        (*materials)[2] = material3;
    }
    renderer->set_sharedMaterials(materials);
}

void SplineShape::BuildFillMesh()
{
    const Ref<Spline> spline = Curve(selectedCurve);
    // The step is in curve units. A curve 300 long with stepDistance 1 gives a step of 0.1 and
    // 3000 samples, over the limit of 1500, so the step becomes 300 / 1500 = 0.2.
    float step = stepDistance * 0.1f;
    const float length = spline->length;
    if (length / step > float(kMaxFillSamples))
        step = length / float(kMaxFillSamples);

    // Filled in by BuildCap and used below to turn UVs into fractions.
    ME::Vector3 size = ME::Vector3Zero();
    fillVertices->Clear();
    fillUVs->Clear();
    capTriangles->Clear();
    bottomTriangles->Clear();
    sideTriangles->Clear();
    SplineMeshUtility::BuildCap(Ref<SplineShape>(this), spline, fillVertices, fillUVs, capTriangles, size, step,
                                meshPivot);
    // A reference to shared static storage, not a copy, so BuildCap must not run again until the
    // walls are done. Entry i belongs to cap vertex i, and its z is used as the distance along the
    // outline.
    const SplineMeshUtility::Outline2D& samples = SplineMeshUtility::capPoints2D;

    // Swapping the first and last index turns each cap triangle round, (0, 1, 2) becoming (2, 1,
    // 0). It has to happen before the bottom is derived from these triangles, or the two would no
    // longer face opposite ways.
    if (axis != kAxisY)
    {
        for (int32_t i = 0; i + 2 < capTriangles->Count(); i += 3)
        {
            const int32_t first = (*capTriangles)[i];
            (*capTriangles)[i] = (*capTriangles)[i + 2];
            (*capTriangles)[i + 2] = first;
        }
    }
    // Both counts are taken while the lists hold the cap alone. The bottom and the walls are built
    // from cap vertices 0..n-1, so these must not be read again after the appends below.
    const int32_t n = fillVertices->Count();
    const int32_t t = capTriangles->Count();
    // A negative height is stored back as 0. With 0 both blocks below are skipped, and the result
    // is a flat cap with two empty sub-meshes.
    float h = fillHeight;
    if (h < 0.0f)
        fillHeight = h = 0.0f;

    if (generateUVs)
    {
        // Replaces the UVs BuildCap wrote, one for each cap vertex, so the UV list stays in step
        // with the vertices before more are appended.
        fillUVs->Clear();
        const ME::Matrix4x4 m = UVMatrix(uvRotate, uvScale);
        for (int32_t i = 0; i < n; ++i)
        {
            const ME::Vector3 v = (*fillVertices)[i];
            float u = 0.0f, w = 0.0f, su = 0.0f, sw = 0.0f;
            // Picks the two coordinates that span the drawing plane, leaving out the extrusion
            // axis.
            switch (axis)
            {
            case kAxisX:
                u = v.y, w = v.z, su = size.y, sw = size.z;
                break;
            case kAxisZ:
                u = v.x, w = v.y, su = size.x, sw = size.y;
                break;
            default:
                u = v.x, w = v.z, su = size.x, sw = size.z;
                break;
            }
            // An outline with no extent along an axis keeps that coordinate in units.
            if (!physicalUVs)
            {
                u = Fraction(u, su);
                w = Fraction(w, sw);
            }
            const ME::Vector3 p = m.Matrix4x4MultiplyPoint3x4(ME::Vector3{u, 0.0f, w});
            fillUVs->Add(ME::Vector2{p.x + uvOffset.x, p.z + uvOffset.y});
        }
    }

    // The depth at sample i, shaped by the height curve.
    auto depthFactor = [&](int32_t i) {
        // Distance along the outline becomes the curve's time: a sample 3 units along a 12-unit
        // outline reads the curve at 0.25 plus heightCurveOffset. Without the curve each sample
        // gets the full height.
        return useHeightCurve ? CurveAt(heightCurve, samples[size_t(i)].z / length + heightCurveOffset) : 1.0f;
    };
    // Reads the cap vertex and moves a copy down the extrusion axis, leaving the cap itself
    // untouched. Valid for i below n.
    auto lowered = [&](int32_t i, float c) {
        ME::Vector3 v = (*fillVertices)[i];
        AxisComponent(v, axis) -= h * c;
        return v;
    };

    if (h != 0.0f && closeBottom)
    {
        // Bottom vertex i lands at index n + i and shares the UV of cap vertex i.
        for (int32_t i = 0; i < n; ++i)
        {
            fillVertices->Add(lowered(i, depthFactor(i)));
            fillUVs->Add((*fillUVs)[i]);
        }
        // Walking the cap indices backwards reverses the winding, so the bottom faces away from
        // the cap. With n = 4, the cap triangle (0, 1, 2) becomes (6, 5, 4).
        for (int32_t j = t - 1; j >= 0; --j)
            bottomTriangles->Add((*capTriangles)[j] + n);
    }

    if (h != 0.0f)
    {
        // The walls start at n, or at 2n with a bottom. They get vertices of their own because
        // their UVs differ from the cap's and because shared vertices would blend the normals
        // across the edge.
        const int32_t b = fillVertices->Count();
        const ME::Matrix4x4 s = UVMatrix(sideUVRotate, sideUVScale);
        const float sx = size.x;
        auto sideUV = [&](float u, float w) {
            if (!physicalUVs)
                u = Fraction(u, sx);
            const ME::Vector3 p = s.Matrix4x4MultiplyPoint3x4(ME::Vector3{u, 0.0f, w});
            return ME::Vector2{p.x + sideUVOffset.x, p.z + sideUVOffset.y};
        };
        for (int32_t i = 0; i < n; ++i)
        {
            fillVertices->Add((*fillVertices)[i]);
            fillUVs->Add(sideUV(samples[size_t(i)].z, 0.0f));
        }
        // Vertex 0 is repeated to close the top edge, with a U of its own taken from the whole
        // curve length. The top row therefore has n + 1 vertices, an offset the wall indices rely
        // on.
        fillVertices->Add((*fillVertices)[0]);
        float closingU = length * sideUVScale.x + sideUVOffset.x;
        if (!physicalUVs)
            closingU = Fraction(closingU, sx);
        fillUVs->Add(ME::Vector2{closingU, sideUVOffset.y});
        auto addBottom = [&](int32_t i, float c) {
            const ME::Vector3 v = lowered(i, c);
            fillVertices->Add(v);
            // A wall the height curve brings to no height has nothing to spread v over.
            fillUVs->Add(sideUV(samples[size_t(i)].z, physicalUVs ? v.y : Fraction(v.y, h * c)));
        };
        for (int32_t i = 0; i < n; ++i)
            addBottom(i, depthFactor(i));
        // The closing vertex of the bottom row takes the height curve's value at the start of the
        // outline.
        if (n > 0)
            addBottom(0, useHeightCurve ? CurveAt(heightCurve, heightCurveOffset) : 1.0f);
        // Each quad joins the top row at b to the bottom row at b + n + 1. With n = 4 and b = 8,
        // quad 0 uses 8, 9, 13 and 14, and quad 3 ends on the closing vertices 12 and 17.
        for (int32_t j = 0; j < n; ++j)
        {
            const int32_t top = b + j, bottom = b + n + 1 + j;
            const int32_t tri[6] = {top, bottom, top + 1, top + 1, bottom, bottom + 1};
            const int32_t reversed[6] = {top + 1, bottom, top, bottom + 1, bottom, top + 1};
            // Both tables hold the same two triangles with opposite winding; the spline's
            // direction decides which one faces outwards.
            for (int32_t k = 0; k < 6; ++k)
                sideTriangles->Add(spline->reverse ? reversed[k] : tri[k]);
        }
    }

    const int32_t count = fillVertices->Count();
    Ref<PointArray> vertices = PointArray::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*vertices)[i] = (*fillVertices)[i];
    // Runs after the UVs are worked out, so the texture follows the undraped shape, and before the
    // normals, which follow the draped one. The count test matters because FindMinY reads the
    // first vertex.
    if (conform && count > 0)
    {
        FindMinY(vertices);
        Conform(vertices);
    }
    Ref<UVArray> uvs = UVArray::New(fillUVs->Count());
    for (int32_t i = 0; i < fillUVs->Count(); ++i)
        (*uvs)[i] = (*fillUVs)[i];
    // The old contents go first, so that old triangles are not left pointing into a new, perhaps
    // shorter, vertex array. The sub-mesh count must be set before triangles are given to
    // sub-meshes 1 and 2.
    mesh->Clear();
    mesh->set_vertices(vertices);
    mesh->set_uv(uvs);
    mesh->set_subMeshCount(3);
    mesh->SetTriangles(capTriangles, 0);
    if (bottomTriangles->Count() == 0)
        mesh->SetTriangles(emptyTriangles, 1);
    else
        mesh->SetTriangles(bottomTriangles, 1);
    if (sideTriangles->Count() == 0)
        mesh->SetTriangles(emptyTriangles, 2);
    else
        mesh->SetTriangles(sideTriangles, 2);
    mesh->RecalculateBounds();
    mesh->RecalculateNormals();
    if (calcTangents)
        SplineMeshUtility::CalculateMeshTangents(mesh);
}

// Spaces tubeSides points evenly round a circle in the XZ plane. With 4 sides, radius 1 and no
// sectionAngle they are (0, 0, 1), (1, 0, 0), (0, 0, -1) and (-1, 0, 0). The first point is not
// repeated here; the sweep closes the ring itself.
void SplineShape::BuildTubeSection(float radius)
{
    Fit(crossSection, tubeSides);
    for (int32_t i = 0; i < tubeSides; ++i)
    {
        const float a = sectionAngle * kDegToRad + (float(i) / float(tubeSides)) * 2.0f * kPi;
        (*crossSection)[i] = ME::Vector3{radius * std::sin(a), 0.0f, radius * std::cos(a)};
    }
}

void SplineShape::BuildBoxSection(float width, float height)
{
    Fit(crossSection, 8);
    const float d = width * 0.5f, e = height * 0.5f;
    // Points 0-1, 2-3, 4-5 and 6-7 are the four sides. Each corner appears twice so that
    // neighbouring sides have separate normals and U values, which keeps the edges sharp.
    const ME::Vector3 corners[8] = {{d, 0, e},   {d, 0, -e},  {d, 0, -e}, {-d, 0, -e},
                                    {-d, 0, -e}, {-d, 0, e}, {-d, 0, e}, {d, 0, e}};
    ME::Matrix4x4 turn = ME::Matrix4x4GetIdentity();
    MatrixHelpers::RotateY(turn, sectionAngle * kDegToRad);
    for (int32_t i = 0; i < 8; ++i)
        (*crossSection)[i] = turn.Matrix4x4MultiplyPoint3x4(corners[i]);
    Fit(boxSectionU, 8);
    // U is the fraction of the perimeter walked so far. Width 3 and height 1 give a perimeter of 8
    // and the values 0, 1/8, 1/8, 4/8, 4/8, 5/8, 5/8, 1. The sizes come from the fields, so the
    // arguments have to agree with them, as the sweep's do.
    const float w = sectionWidth, h = sectionHeight, p = 2.0f * w + 2.0f * h;
    const float u[8] = {0.0f, h / p, h / p, (h + w) / p, (h + w) / p, (2.0f * h + w) / p, (2.0f * h + w) / p, 1.0f};
    for (int32_t i = 0; i < 8; ++i)
        (*boxSectionU)[i] = u[i];
}

// Spreads ribbonSegments + 1 points over the width, centred on 0: width 0.2 with 2 segments gives
// -0.1, 0 and 0.1 along ribbonAxis. Needs at least one segment, which the sweep checks beforehand.
void SplineShape::BuildRibbonSection(float width)
{
    Fit(crossSection, int64_t(ribbonSegments) + 1);
    ME::Matrix4x4 turn = ME::Matrix4x4GetIdentity();
    MatrixHelpers::RotateY(turn, sectionAngle * kDegToRad);
    for (int32_t i = 0; i <= ribbonSegments; ++i)
    {
        const float c = float(i) / float(ribbonSegments) * width - width * 0.5f;
        ME::Vector3& point = (*crossSection)[i];
        if (ribbonAxis == kAxisX)
            point = ME::Vector3{c, 0.0f, 0.0f};
        else if (ribbonAxis == kAxisY)
            point = ME::Vector3{0.0f, c, 0.0f};
        else if (ribbonAxis == kAxisZ)
            point = ME::Vector3{0.0f, 0.0f, c};
    }
    for (int32_t i = 0; i <= ribbonSegments; ++i)
        (*crossSection)[i] = turn.Matrix4x4MultiplyPoint3x4((*crossSection)[i]);
}

namespace
{
// What differs between the three swept kinds; the sweep itself is shared.
enum class Sweep
{
    Tube,
    Box,
    Ribbon
};
} // namespace

// The shared sweep of tubes, boxes and ribbons: segment count, strands with their phase and twist,
// rings, caps, UVs and triangles written with running counters, then the mesh.
static void BuildSweptMesh(SplineShape& shape, Sweep kind);

void SplineShape::BuildTubeMesh()
{
    BuildSweptMesh(*this, Sweep::Tube);
}

void SplineShape::BuildBoxMesh()
{
    BuildSweptMesh(*this, Sweep::Box);
}

void SplineShape::BuildRibbonMesh()
{
    BuildSweptMesh(*this, Sweep::Ribbon);
}

static void BuildSweptMesh(SplineShape& shape, Sweep kind)
{
    using PointArray = SplineShape::PointArray;
    // The clamped length is written back to the field. std::fmax drops a NaN operand, so a NaN
    // length ends up as 0 and empties the mesh like any other zero span.
    const float span = std::fmin(std::fmax(shape.meshLength, 0.0f), 1.0f);
    shape.meshLength = span;
    if (span == 0.0f || shape.strands < 1)
    {
        shape.mesh->Clear();
        return;
    }
    shape.twistInUse = shape.twistTurns;
    const int32_t lengthCurve = kind == Sweep::Tube ? shape.selectedCurve : 0;
    // One ring step per stepDistance x 0.1 units of the swept part: length 12, span 0.5 and
    // stepDistance 1 give 60 segments. The test below is written as a negated comparison so that
    // NaN is refused too.
    const float segments = shape.Curve(lengthCurve)->length * span / (shape.stepDistance * 0.1f);
    const int32_t sides = kind == Sweep::Tube ? shape.tubeSides : kind == Sweep::Box ? 8 : shape.ribbonSegments;
    // A zero step or side count would make the counts infinite or divide by zero.
    if (!(segments >= 1.0f) || sides < 1)
    {
        Warn(kNoSegments);
        return;
    }
    const int64_t strands = shape.strands;
    int64_t ringSize = 0, perStrandVertices = 0, perStrandTriangles = 0;
    // Limited before the cast, since converting an infinite or huge float to an integer is
    // undefined. One more than the vertex limit is enough to make the check below refuse the
    // build.
    const int64_t nCap = segments > float(SplineShape::kMaxMeshVertices) ? SplineShape::kMaxMeshVertices + 1
                                                                            : int64_t(segments);
    switch (kind)
    {
    // A tube's ring has one vertex more than its sides for the texture seam. With 8 sides, 10
    // segments and no caps, that is 11 x 9 = 99 vertices and 2 x 8 x 10 = 160 triangles.
    case Sweep::Tube:
        ringSize = sides + 1;
        perStrandVertices = (nCap + 1) * ringSize + (shape.caps ? 2 * sides + 2 : 0);
        perStrandTriangles = 2 * sides * nCap + (shape.caps ? 2 * sides : 0);
        break;
    case Sweep::Box:
        ringSize = 8;
        perStrandVertices = 9 * nCap + 9 + (shape.caps ? 8 : 0);
        perStrandTriangles = 8 * nCap + (shape.caps ? 4 : 0);
        break;
    case Sweep::Ribbon:
        ringSize = sides + 1;
        perStrandVertices = (nCap + 1) * ringSize;
        perStrandTriangles = 2 * nCap * sides;
        break;
    }
    if (perStrandVertices * strands > SplineShape::kMaxMeshVertices)
    {
        Warn(kTooManyMeshVertices);
        return;
    }
    // No path below gives up, so a refused build has not touched the arrays, the section or
    // meshSegments.
    const int32_t n = int32_t(nCap);
    shape.meshSegments = n;
    // Distance of a strand's centre from the curve. A single strand sits on the curve unless
    // strandOffset moves it. Two strands of tubeSize 0.1 sit 0.05 out on opposite sides, so
    // unscaled tubes just touch.
    const float radius = shape.strands == 1 ? shape.strandOffset : shape.tubeSize * 0.5f + shape.strandOffset;
    if (kind == Sweep::Tube)
        shape.BuildTubeSection(shape.tubeSize * 0.5f + shape.sectionRadiusAdd);
    else if (kind == Sweep::Box)
        shape.BuildBoxSection(shape.sectionWidth, shape.sectionHeight);
    else
        shape.BuildRibbonSection(shape.sectionWidth);

    Fit(shape.meshVertices, perStrandVertices * strands);
    Fit(shape.meshTriangles, perStrandTriangles * strands * 3);
    // True only when the UV array was just made; the start cap's UVs are zeroed in that case
    // alone.
    bool newUVs = false;
    if (shape.generateUVs)
        newUVs = Fit(shape.meshUVs, perStrandVertices * strands);

    // Has to be set before the first ring, because GetFrameMatrix multiplies by it and its initial
    // value is all zeros, which would collapse the rings.
    shape.sectionMatrix = ME::Matrix4x4GetIdentity();
    // Sections are laid out in the XZ plane, and this turns them to suit the shape's axis; axis Z
    // needs no turn. The pivot is written straight into the translation, so it shifts each ring
    // within its own frame and is not itself rotated.
    shape.axisMatrix = ME::Matrix4x4GetIdentity();
    if (shape.axis == SplineShape::kAxisX)
        MatrixHelpers::RotateY(shape.axisMatrix, -1.5707964f);
    else if (shape.axis == SplineShape::kAxisY)
        MatrixHelpers::RotateX(shape.axisMatrix, -1.5707964f);
    MatrixHelpers::SetTranslation(shape.axisMatrix, shape.meshPivot.x, shape.meshPivot.y, shape.meshPivot.z);
    if (shape.tubeUpAxis == SplineShape::kAxisX)
        shape.tubeUp = ME::Vector3{1.0f, 0.0f, 0.0f};
    else if (shape.tubeUpAxis == SplineShape::kAxisY)
        shape.tubeUp = ME::Vector3{0.0f, 1.0f, 0.0f};
    else if (shape.tubeUpAxis == SplineShape::kAxisZ)
        shape.tubeUp = ME::Vector3{0.0f, 0.0f, 1.0f};

    // Taken only after the section is built and the arrays are fitted, as either step may replace
    // an array and leave an earlier pointer or reference behind.
    ME::Vector3* vertices = shape.meshVertices->Data();
    ME::Vector2* uvs = shape.generateUVs ? shape.meshUVs->Data() : nullptr;
    int32_t* triangles = shape.meshTriangles->Data();
    const PointArray& section = *shape.crossSection;
    const float a0 = shape.strandAngle * kDegToRad;
    const float start = shape.meshStart;
    const float curveLength = shape.Curve(0)->length;
    int32_t v = 0, tri = 0;
    auto triangle = [&](int32_t a, int32_t b, int32_t c) {
        triangles[tri++] = a;
        triangles[tri++] = b;
        triangles[tri++] = c;
    };
    // One ring at alpha t of the chosen section points; returns its first vertex.
    auto ring = [&](float t, float phase, const int32_t* picks, int32_t count) {
        const ME::Matrix4x4 frame = shape.GetFrameMatrix(t);
        // Twist counts from meshStart, so the first ring has none. With 2 turns and a start of
        // 0.25, the ring at 0.5 is turned by 0.25 x 2 = half a turn.
        const float angle = a0 + (t - start) * shape.twistInUse * kPi * 2.0f + phase;
        // The scale curves are read at the absolute alpha, not relative to meshStart. A ribbon
        // scales in x alone, and other kinds use the x curve for both directions unless
        // separateScaleCurves is set.
        const float kx = CurveAt(shape.scaleCurveX, t);
        const float kz = kind == Sweep::Ribbon ? 1.0f : shape.separateScaleCurves ? CurveAt(shape.scaleCurveY, t) : kx;
        const ME::Vector3 offset{radius * std::sin(angle), 0.0f, radius * std::cos(angle)};
        const int32_t first = v;
        for (int32_t j = 0; j < count; ++j)
        {
            const ME::Vector3 c = section.Data()[picks[j]];
            // The offset is added after scaling, so the scale curves thicken or thin a strand
            // without changing its distance from the curve.
            const ME::Vector3 local = ME::Vector3{kx * c.x, c.y, kz * c.z} + offset;
            vertices[v++] = frame.Matrix4x4MultiplyPoint3x4(shape.axisMatrix.Matrix4x4MultiplyPoint3x4(local));
        }
        return first;
    };
    std::vector<int32_t> bodyPicks(static_cast<size_t>(ringSize));
    // The modulo makes a tube's extra vertex repeat point 0: 8 sides pick 0..7 and then 0 again.
    // That vertex carries U at a full turn, so the last side does not run the texture backwards.
    for (int64_t j = 0; j < ringSize; ++j)
        bodyPicks[size_t(j)] = kind == Sweep::Tube ? int32_t(j % sides) : int32_t(j);
    // One point from each doubled pair, which gives the four distinct corners for the end caps.
    const int32_t boxCorners[4] = {0, 2, 4, 6};

    for (int32_t s = 0; s < shape.strands; ++s)
    {
        // Strands are spread evenly round the curve; three of them start at 0, 1/3 and 2/3 of a
        // turn.
        const float phase = float(s) / float(shape.strands) * kPi * 2.0f;
        if (shape.caps && kind == Sweep::Tube)
        {
            // Caps have their own rings instead of sharing the body's, so the ends get flat
            // normals. Both are written before the body, which keeps the body rings consecutive.
            const int32_t g0 = ring(start, phase, bodyPicks.data(), sides + 1);
            const int32_t g1 = ring(start + span, phase, bodyPicks.data(), sides + 1);
            if (uvs != nullptr)
            {
                for (int32_t j = 0; j <= sides; ++j)
                {
                    if (newUVs)
                        uvs[g0 + j] = ME::Vector2{};
                    uvs[g1 + j] = ME::Vector2{};
                }
                // A fan from the ring's first vertex. The end cap below uses the opposite winding,
                // so that the two ends face away from each other.
                for (int32_t k = 1; k < sides; ++k)
                {
                    if (shape.flipFaces)
                        triangle(g0, g0 + k, g0 + k + 1);
                    else
                        triangle(g0, g0 + k + 1, g0 + k);
                }
                for (int32_t k = 1; k < sides; ++k)
                {
                    if (shape.flipFaces)
                        triangle(g1, g1 + k + 1, g1 + k);
                    else
                        triangle(g1, g1 + k, g1 + k + 1);
                }
            }
        }
        else if (shape.caps && kind == Sweep::Box)
        {
            const int32_t c0 = ring(start, phase, boxCorners, 4);
            const int32_t c1 = ring(start + span, phase, boxCorners, 4);
            if (shape.flipFaces)
            {
                triangle(c0, c0 + 1, c0 + 2), triangle(c0, c0 + 2, c0 + 3);
                triangle(c1, c1 + 2, c1 + 1), triangle(c1, c1 + 3, c1 + 2);
            }
            else
            {
                triangle(c0, c0 + 2, c0 + 1), triangle(c0, c0 + 3, c0 + 2);
                triangle(c1, c1 + 1, c1 + 2), triangle(c1, c1 + 2, c1 + 3);
            }
        }
        // Starts afresh for each strand, so the first ring of one strand is not joined to the last
        // ring of the one before.
        int32_t previous = -1;
        for (int32_t i = 0; i <= n; ++i)
        {
            const float t = start + float(i) / float(n) * span;
            const int32_t base = ring(t, phase, bodyPicks.data(), int32_t(ringSize));
            if (uvs == nullptr)
                continue;
            // V is in curve units from the start of the sweep: halfway along a curve of length 10
            // with uvLengthScale 1 it is 5 plus uvOffset.y.
            const float along = (t - start) * curveLength * shape.uvLengthScale + shape.uvOffset.y;
            for (int32_t j = 0; j < ringSize; ++j)
            {
                const float around = kind == Sweep::Box ? (*shape.boxSectionU)[j] : float(j) / float(sides);
                uvs[base + j] = ME::Vector2{shape.uvOffset.x + t * shape.uvSpin + shape.uvAroundScale * around, along};
            }
            if (previous < 0)
            {
                previous = base;
                continue;
            }
            const int32_t a = previous, b = base;
            previous = base;
            if (kind == Sweep::Box)
            {
                for (int32_t k = 0; k < 4; ++k)
                {
                    // Side k starts at the even vertex 2k. Box rings are 8 vertices apart, so d +
                    // 8 is the same point on the next ring and d + 9 its neighbour. This holds
                    // only while nothing is written between two body rings.
                    const int32_t d = a + 2 * k;
                    if (shape.flipFaces)
                        triangle(d, d + 8, d + 9), triangle(d, d + 9, d + 1);
                    else
                        triangle(d, d + 9, d + 8), triangle(d, d + 1, d + 9);
                }
                continue;
            }
            // Each step joins vertices j and j + 1 of both rings with two triangles. A ribbon's
            // normal winding equals a tube's flipped one, so flipFaces turns them in opposite
            // senses.
            for (int32_t j = 0; j < sides; ++j)
            {
                if (kind == Sweep::Tube)
                {
                    if (shape.flipFaces)
                        triangle(a + j, b + j, b + j + 1), triangle(a + j, b + j + 1, a + j + 1);
                    else
                        triangle(a + j, b + j + 1, b + j), triangle(a + j, a + j + 1, b + j + 1);
                }
                else if (shape.flipFaces)
                    triangle(b + j, a + j, b + j + 1), triangle(b + j + 1, a + j, a + j + 1);
                else
                    triangle(b + j, b + j + 1, a + j), triangle(b + j + 1, a + j + 1, a + j);
            }
        }
    }

    if (shape.conform)
    {
        shape.FindMinY(shape.meshVertices);
        shape.Conform(shape.meshVertices);
    }
    shape.mesh->Clear();
    shape.mesh->set_subMeshCount(1);
    shape.mesh->set_vertices(shape.meshVertices);
    shape.mesh->set_triangles(shape.meshTriangles);
    if (shape.generateUVs)
        shape.mesh->set_uv(shape.meshUVs);
    shape.mesh->RecalculateBounds();
    shape.mesh->RecalculateNormals();
    if (shape.calcTangents)
        SplineMeshUtility::CalculateMeshTangents(shape.mesh);
}

// A dead target leaves the old collider in place, but Conform checks the target as well and then
// does nothing.
void SplineShape::SetConformTarget(const Ref<ME::GameObject>& target)
{
    conformTarget = target;
    if (Alive(Ref<ME::Object>(target.Get())))
        conformCollider = target->GetComponent<ME::Collider>();
}

// Needs at least one vertex. The result is the zero level for the offsets PrepareConform records,
// so it must be called before Conform.
void SplineShape::FindMinY(const Ref<PointArray>& vertices)
{
    minY = (*vertices)[0].y;
    for (const ME::Vector3& v : *vertices)
        minY = std::fmin(minY, v.y);
}

void SplineShape::PrepareConform(const Ref<PointArray>& vertices)
{
    const int32_t count = vertices->GetLength();
    // Each vertex's height above minY is recorded only when the vertex count changes; builds with
    // the same count reuse the recorded values.
    if (conformOffsets.IsNull() || conformOffsets->GetLength() != count)
    {
        conformOffsets = FloatArray::New(count);
        conformHeights = FloatArray::New(count);
        for (int32_t i = 0; i < count; ++i)
            (*conformOffsets)[i] = (*vertices)[i].y - minY;
    }
    // Looked up again for each drape, so a collider added to or replaced on the target is picked
    // up.
    if (Alive(Ref<ME::Object>(conformTarget.Get())))
        conformCollider = conformTarget->GetComponent<ME::Collider>();
}

void SplineShape::Conform(const Ref<PointArray>& vertices)
{
    PrepareConform(vertices);
    if (!Alive(Ref<ME::Object>(conformTarget.Get())) || !Alive(Ref<ME::Object>(conformCollider.Get())))
        return;
    // Rays are cast in world space, straight down from raycastStartHeight above the vertex, while
    // heights are stored in the shape's own space. Both matrices are therefore needed.
    const ME::Matrix4x4 toWorld = get_transform()->get_localToWorldMatrix();
    const ME::Matrix4x4 toLocal = ME::Matrix4x4InverseStatic(toWorld);
    const float amount = std::fmin(std::fmax(conformAmount, 0.0f), 1.0f);
    for (int32_t i = 0; i < vertices->GetLength(); ++i)
    {
        ME::Vector3& vertex = (*vertices)[i];
        const ME::Vector3 w = toWorld.Matrix4x4MultiplyPoint3x4(vertex);
        ME::Ray ray;
        ray.RaySetOrigin(ME::Vector3{w.x, w.y + raycastStartHeight, w.z});
        ray.RaySetDirection(ME::Vector3{0.0f, -1.0f, 0.0f});
        ME::RaycastHit hit{};
        if (conformCollider->Raycast(ray, hit, raycastDistance))
        {
            // The hit goes back to local space before its height is used. With a hit at 2, a
            // recorded offset of 0.5 and no conformOffset, the target is 2.5; a vertex at 0.5
            // moves to 2.5 at amount 1 and to 1.5 at amount 0.5.
            const float h = toLocal.Matrix4x4MultiplyPoint3x4(hit.get_point()).y;
            const float target = h + (*conformOffsets)[i] + conformOffset;
            const float y = vertex.y + (target - vertex.y) * amount;
            // The height is also stored for the miss case below, where the vertex takes the stored
            // height instead of keeping its undraped one.
            vertex.y = y;
            (*conformHeights)[i] = y;
        }
        else
            vertex.y = (*conformHeights)[i];
    }
}

} // namespace Kits::Splines
