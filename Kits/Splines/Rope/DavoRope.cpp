/*
 * Builds, steps and draws a rope of point masses. Rebuild lays out the masses, joins them with
 * springs and constraints, and ends by sizing `positions`, the control points of the curve. Update
 * runs in a fixed order: a pending rebuild, the solver steps, the copy of the masses into
 * `positions`, the chosen mesher, then the pull on the bottom body. Points, tangents and frames
 * are read from `positions`, not from the masses, so they need a finished rebuild and show the
 * last copy. Code that changes the number of masses must refill that array.
 */
#include "Kits/Splines/Rope/DavoRope.h"

#include "Kits/Splines/SplineKitInternal.h"
#include "Kits/Splines/SplineShape.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Graphics/Gizmos.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
constexpr float kPi = 3.1415927f;

ME::Vector3 Lerp(ME::Vector3 a, ME::Vector3 b, float t)
{
    return a + (b - a) * t;
}
} // namespace

DavoRope::DavoRope()
{
    chainMesher = Ref<DavoRopeChainMesher>(SR::New<DavoRopeChainMesher>());
    tubeMesher = Ref<DavoRopeTubeMesher>(SR::New<DavoRopeTubeMesher>());
    emptyMesher = Ref<DavoRopeEmptyMesher>(SR::New<DavoRopeEmptyMesher>());
    deformMesher = Ref<DavoRopeDeformMesher>(SR::New<DavoRopeDeformMesher>());
    masses = MassList::New();
    springs = SpringList::New();
    constraints = ConstraintList::New();
    bendCurve = Ref<ME::AnimationCurve>(SR::New<ME::AnimationCurve>());
    bendCurve->AddKey(ME::KeyframeCtor2(0.0f, 1.0f, 0.0f, 0.0f));
    bendCurve->AddKey(ME::KeyframeCtor2(1.0f, 1.0f, 0.0f, 0.0f));
    frame = ME::Matrix4x4GetIdentity();
    // Every frame is pre-multiplied by the offset: a zero one would put every ring at the origin.
    frameOffset = ME::Matrix4x4GetIdentity();
    solver0 = Ref<DavoRopeSolver>(SR::New<DavoRopeSolverEuler>());
    solver1 = Ref<DavoRopeSolver>(SR::New<DavoRopeSolverVerlet>());
}

// The masses must already be in the list, in rope order: n of them give n - 1 springs, each paired
// with a length constraint of the same rest length. sumLength is for the build that has no
// end-to-end distance to use.
void DavoRope::AddNeighbourSprings(bool sumLength)
{
    const Ref<DavoRope> self(this);
    for (int32_t i = 0; i + 1 < MassCount(); ++i)
    {
        Ref<DavoRopeSpring> spring = DavoRopeSpring::New(i, i + 1, ks, kd, *this);
        springs->Add(spring);
        constraints->Add(Ref<DavoRopeConstraint>(DavoRopeLengthConstraint::New(i, i + 1, spring->restLength).Get()));
        if (sumLength)
            totalLength += spring->restLength;
    }
}

void DavoRope::AddBendSprings()
{
    const int32_t n = MassCount();
    // Each bend spring skips one mass and so resists folding at the mass between. With 11 masses
    // there are 9, and the curve is read from 0 to 8/11. Fewer than three masses give none.
    for (int32_t j = 0; j + 2 < n; ++j)
    {
        const float c = bendCurve->Evaluate(float(j) / float(n));
        Ref<DavoRopeSpring> spring = DavoRopeSpring::New(j, j + 2, bendKs * c, bendKd * c, *this);
        springs->Add(spring);
        constraints->Add(Ref<DavoRopeConstraint>(DavoRopeLengthConstraint::New(j, j + 2, spring->restLength).Get()));
    }
}

void DavoRope::FillPositions()
{
    const int32_t n = MassCount();
    // Mass k sits at index k + 1. The outer slots are the extra control points that the curve's
    // first and last segments need; they repeat the end masses until Update mirrors them.
    positions = PointArray::New(n + 2);
    for (int32_t k = 0; k < n; ++k)
        (*positions)[k + 1] = Mass(k).pos;
    if (n > 0)
    {
        (*positions)[0] = (*positions)[1];
        (*positions)[n + 1] = (*positions)[n];
    }
}

void DavoRope::Rebuild()
{
    if (!shape.IsNull())
    {
        BuildFromShape(shape);
        return;
    }
    if (top.IsNull() || bottom.IsNull())
        return;
    const ME::Vector3 a = top->get_position();
    const ME::Vector3 b = bottom->get_position();
    totalLength = ME::Vector3Distance(a, b);
    get_transform()->set_position(ME::Vector3Zero());
    masses->Clear();
    // At least one segment keeps the divisions defined and guarantees the springs[0] read below.
    // The default 10 points give 11 masses of 0.1 / 11, about 0.0091 each.
    const int32_t segments = std::max(points, 1);
    for (int32_t i = 0; i <= segments; ++i)
        masses->Add(DavoRopeMass::New(totalMass / float(segments + 1), Lerp(a, b, float(i) / float(segments))));
    springs->Clear();
    constraints->Clear();
    AddNeighbourSprings(false);
    AddBendSprings();
    const int32_t n = MassCount();
    constraints->Add(Ref<DavoRopeConstraint>(DavoRopePointConstraint::New(0, top).Get()));
    constraints->Add(Ref<DavoRopeConstraint>(DavoRopePointConstraint::New(n - 1, bottom).Get()));
    offsetConstraint = Ref<DavoRopePointOffsetConstraint>(SR::New<DavoRopePointOffsetConstraint>());
    // Ties the second mass to top as well, with an offset of one rest length along y. Update
    // switches this on and off through lockTop.
    offsetConstraint->p1 = 1;
    offsetConstraint->offset = ME::Vector3{0.0f, (*springs)[0]->restLength, 0.0f};
    offsetConstraint->obj = top;
    constraints->Add(Ref<DavoRopeConstraint>(offsetConstraint.Get()));
    FillPositions();
}

void DavoRope::BuildFromShape(const Ref<SplineShape>& source)
{
    const float length = source->Curve(0)->length;
    const float r = radius;
    // Spacing follows thickness: a length of 8 with radius 0.5 gives 12, so m is 13 and the loop
    // below adds 14 masses.
    const float count = length * 0.75f / r;
    // A zero radius, or one so small that the chain would outgrow a mesh, builds nothing.
    if (!(count < float(kMaxMasses)))
    {
        ME::Debug::DebugLogWarningMessage(Ref<System::Object>(System::String::New(kZeroRadius)));
        return;
    }
    const int32_t m = int32_t(count) + 1;
    const float w = density * (r * 2.0f * kPi * length) / float(m);
    dampingRatio = std::min(dampingRatio, 1.0f);
    // 2 * sqrt(w * ks) is the critical damping of a mass w on a spring ks. The result overwrites
    // the kd field and must be set before the springs are made, because they are given it. Ratio
    // 0.25, w 1.93 and ks 1 give about 0.31.
    kd = dampingRatio * 0.45f * 2.0f * std::sqrt(w * ks);
    // AddNeighbourSprings(true) adds to this, so without the reset each rebuild would lengthen the
    // rope.
    totalLength = 0.0f;
    get_transform()->set_position(ME::Vector3Zero());
    masses->Clear();
    const Ref<ME::Transform> at = source->get_transform();
    for (int32_t i = 0; i <= m; ++i)
        masses->Add(DavoRopeMass::New(w, at->TransformPoint(source->SampleCurve(0, true, float(i) / float(m)))));
    springs->Clear();
    constraints->Clear();
    AddNeighbourSprings(true);
    if (bendSprings)
        AddBendSprings();
    const int32_t n = MassCount();
    // Both ends are optional here and follow the rope: each transform is moved onto its end mass,
    // the reverse of the straight build.
    if (!top.IsNull())
    {
        top->set_position(Mass(0).pos);
        constraints->Add(Ref<DavoRopeConstraint>(
            DavoRopeTransformLengthConstraint::New(0, 1, top, ME::Vector3Distance(Mass(1).pos, Mass(0).pos)).Get()));
    }
    if (!bottom.IsNull())
    {
        bottom->set_position(Mass(n - 1).pos);
        constraints->Add(Ref<DavoRopeConstraint>(
            DavoRopeTransformLengthConstraint::New(n - 1, n - 2, bottom, ME::Vector3Distance(Mass(n - 2).pos, Mass(n - 1).pos))
                .Get()));
    }
    FillPositions();
}

int32_t DavoRope::Simulate()
{
    DavoRopeSolver* solver = solverType == 0 ? solver0.Get() : solverType == 1 ? solver1.Get() : nullptr;
    float t = std::min(ME::Time::get_deltaTime() * timeScale, kMaxFrameTime);
    int32_t steps = 0;
    // A step of 0 would never use the time up.
    if (solver == nullptr || !(timeStep > 0.0f))
        return 0;
    // Runs whole steps until the time is used up, so the last may overshoot and nothing carries
    // over. A 1/60 s frame at timeScale 2 is 0.033 s, which takes 4 steps of 0.01 s; a frame time
    // of 0 takes none.
    while (t > 0.0f)
    {
        t -= timeStep;
        solver->Integrate(*this, timeStep);
        ++steps;
    }
    return steps;
}

void DavoRope::Update()
{
    if (rebuild)
    {
        rebuild = false;
        Rebuild();
    }
    if (MassCount() == 0 || positions.IsNull() || positions->GetLength() == 0)
        return;
    if (!offsetConstraint.IsNull())
        offsetConstraint->active = lockTop;
    Simulate();
    const int32_t n = MassCount();
    for (int32_t k = 0; k < n; ++k)
        (*positions)[k + 1] = Mass(k).pos;
    // Mirrors the second mass through the end mass: heights 10 and 9 give 11. The tangent at the
    // end then equals the whole step between those two masses, where a repeated end point would
    // give half of it.
    if (n > 1)
    {
        (*positions)[0] = Mass(0).pos * 2.0f - Mass(1).pos;
        (*positions)[n + 1] = Mass(n - 1).pos * 2.0f - Mass(n - 2).pos;
    }
    if (ropeMesh.IsNull())
    {
        ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(kMeshMade)));
        Ref<ME::MeshFilter> filter = GetComponent<ME::MeshFilter>();
        if (!Alive(Ref<ME::Object>(filter.Get())))
            filter = get_gameObject()->AddComponent<ME::MeshFilter>();
        filter->set_sharedMesh(Ref<ME::Mesh>(SR::New<ME::Mesh>()));
        Ref<ME::Renderer> renderer = GetComponent<ME::Renderer>();
        if (!Alive(Ref<ME::Object>(renderer.Get())))
            renderer = get_gameObject()->AddComponent<ME::MeshRenderer>();
        renderer->set_sharedMaterials(ME::Renderer::MaterialArray::New(1));
        ropeMesh = filter->get_sharedMesh();
        ropeMesh->set_name(System::String::New(kMeshName));
    }
    DavoRopeMesher* mesher = nullptr;
    switch (meshType)
    {
    case 0:
        mesher = tubeMesher.Get();
        break;
    case 1:
        mesher = chainMesher.Get();
        break;
    case 2:
        mesher = emptyMesher.Get();
        break;
    case 3:
        mesher = deformMesher.Get();
        break;
    default:
        break;
    }
    if (mesher != nullptr)
        mesher->BuildMesh(*this);
    if (!Alive(Ref<ME::Object>(bottom.Get())) || springs->Count() == 0)
        return;
    Ref<ME::Rigidbody> body = bottom->GetComponent<ME::Rigidbody>();
    if (!Alive(Ref<ME::Object>(body.Get())))
        return;
    // The spring added last has the final mass as its second index; where bend springs exist it is
    // one of them. Only stretch pulls: length 1.2 against rest length 1 with pullForce 10 gives a
    // force of 2 back along the rope.
    const DavoRopeSpring& last = *(*springs)[springs->Count() - 1];
    const ME::Vector3 d = Mass(last.p1).pos - Mass(last.p2).pos;
    const float f = (d.Vector3Magnitude() - last.restLength) * pullForce;
    if (f > 0.0f)
        body->AddForce(d.Vector3Normalized() * f);
}

// Eleven masses make 13 points and 10 segments. alpha 0.25 gives x 2.5: segment 2, u 0.5, between
// masses 2 and 3. At alpha 1 the cap holds k at 9 with u 1, which lands on the last mass instead
// of reading past the array. alpha must stay within 0 to 1, and at least four points are needed.
int32_t DavoRope::Segment(float alpha, float& u) const
{
    const int32_t count = positions->GetLength();
    const float x = float(count - 3) * alpha;
    const int32_t k = std::min(int32_t(std::floor(x)), count - 4);
    u = x - float(k);
    return k;
}

// u 0 gives p[1] and u 1 gives p[2], so the curve passes through the masses. Equal steps of alpha
// are equal steps in mass index, not in distance.
ME::Vector3 DavoRope::GetPoint(float alpha) const
{
    float u = 0.0f;
    const int32_t k = Segment(alpha, u);
    const ME::Vector3* p = positions->Data() + k;
    const ME::Vector3 a = (p[0] * -1.0f) + p[1] * 3.0f - p[2] * 3.0f + p[3];
    const ME::Vector3 b = p[0] * 2.0f - p[1] * 5.0f + p[2] * 4.0f - p[3];
    const ME::Vector3 c = p[2] - p[0];
    return (a * (u * u * u) + b * (u * u) + c * u + p[1] * 2.0f) * 0.5f;
}

// The derivative of GetPoint's cubic by u. Its length varies with mass spacing, so normalise it
// where a direction is needed.
ME::Vector3 DavoRope::GetTangent(float alpha) const
{
    float u = 0.0f;
    const int32_t k = Segment(alpha, u);
    const ME::Vector3* p = positions->Data() + k;
    const ME::Vector3 a = (p[0] * -1.0f) + p[1] * 3.0f - p[2] * 3.0f + p[3];
    const ME::Vector3 b = p[0] * 2.0f - p[1] * 5.0f + p[2] * 4.0f - p[3];
    const ME::Vector3 c = p[2] - p[0];
    return a * (1.5f * u * u) + b * u + c * 0.5f;
}

ME::Matrix4x4 DavoRope::GetFrame(float alpha)
{
    return GetFrame(alpha, up);
}

ME::Matrix4x4 DavoRope::GetFrame(float alpha, ME::Vector3 upVector)
{
    const ME::Vector3 p = GetPoint(alpha);
    const ME::Vector3 t = GetTangent(alpha);
    // The frame's z runs along the tangent and its y leans towards upVector. Each call overwrites
    // the `frame` field, so keep the returned value.
    frame = frameOffset * ME::Matrix4x4::TRS(p, ME::QuaternionLookRotationUp(t, upVector), ME::Vector3{1, 1, 1});
    return frame;
}

ME::Matrix4x4 DavoRope::GetSegmentFrame(float a, float b)
{
    const ME::Vector3 p = GetPoint(b);
    frame = frameOffset * ME::Matrix4x4::TRS(p, ME::QuaternionLookRotationUp(GetPoint(a) - p, up), ME::Vector3{1, 1, 1});
    return frame;
}

ME::Quaternion DavoRope::GetSegmentRotation(ME::Vector3& from, float a, float b) const
{
    from = GetPoint(b);
    return ME::QuaternionLookRotationUp(GetPoint(a) - from, up);
}

// right and upVector go in as the previous frame's axes and come out squared up to forward, which
// carries the roll smoothly from ring to ring. forward is used as given and must have unit length.
// The translation stays zero for the caller to set.
ME::Matrix4x4 DavoRope::BuildFrame(ME::Vector3& right, ME::Vector3& upVector, ME::Vector3 forward)
{
    right = ME::Vector3Cross(upVector, forward).Vector3Normalized();
    upVector = ME::Vector3Cross(forward, right).Vector3Normalized();
    ME::Matrix4x4 m = ME::Matrix4x4GetIdentity();
    m.m00 = right.x, m.m10 = right.y, m.m20 = right.z;
    m.m01 = upVector.x, m.m11 = upVector.y, m.m21 = upVector.z;
    m.m02 = forward.x, m.m12 = forward.y, m.m22 = forward.z;
    return m;
}

void DavoRope::OnDrawGizmos()
{
    DrawRopeGizmos();
}

void DavoRope::DrawRopeGizmos()
{
    if (MassCount() == 0 || positions.IsNull() || positions->GetLength() == 0 || !showGizmo)
        return;
    const int32_t segments = std::max(gizmoSegments, 1);
    ME::Vector3 previous = GetPoint(0.0f);
    for (int32_t i = 1; i <= segments; ++i)
    {
        const ME::Vector3 next = GetPoint(float(i) / float(segments));
        ME::Gizmos::set_color(i % 2 == 1 ? ME::Color{1, 1, 1, 1} : ME::Color{0, 0, 0, 1});
        ME::Gizmos::DrawLine(previous, next);
        previous = next;
    }
    ME::Gizmos::set_color(ME::Color{0, 0, 1, 1});
    ME::Gizmos::DrawLine(GetPoint(0.0f), GetPoint(0.0f) + GetTangent(0.0f));
    ME::Gizmos::set_color(ME::Color{0, 1, 0, 0.5f});
    for (int32_t i = 0; i < MassCount(); ++i)
        ME::Gizmos::DrawSphere(Mass(i).pos, radius);
}

} // namespace Kits::Splines
