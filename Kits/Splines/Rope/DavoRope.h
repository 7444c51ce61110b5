#pragma once

#include "Kits/Splines/Rope/DavoRopeMesher.h"
#include "Kits/Splines/Rope/DavoRopeRecords.h"
#include "Kits/Splines/Rope/DavoRopeSolver.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/LayerMask.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// A hanging rope: point masses joined by springs and held by constraints, laid straight between
// two transforms or along a shape's first spline, simulated in fixed steps every frame and shown
// through one of its mesh builders. The masses live in world space (every rebuild moves the
// rope's object to the origin). Main thread.
namespace MirelEngine
{
class AnimationCurve;
class Mesh;
} // namespace MirelEngine

namespace Kits::Splines
{
class SplineShape;

class DavoRope : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DavoRope, MirelEngine::MonoBehaviour, "Kits.Splines", "DavoRope")
    using MassList = System::Collections::Generic::List<Ref<DavoRopeMass>>;
    using SpringList = System::Collections::Generic::List<Ref<DavoRopeSpring>>;
    using ConstraintList = System::Collections::Generic::List<Ref<DavoRopeConstraint>>;
    using PointArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;
    // Simulated time per frame at most, so a slow frame slows the rope instead of adding steps.
    static constexpr float kMaxFrameTime = 0.05f;
    static constexpr int32_t kMaxMasses = 65535;
    static constexpr const char* kZeroRadius = "Rope radius is 0; rope not built along the shape";
    static constexpr const char* kMeshMade = "Rope mesh created";
    static constexpr const char* kMeshName = "Rope Mesh";

    MIREL_FIELD(bool, rebuild) = false;
    // Rope axis of the meshers' source geometry: 0 x, 1 y, 2 z.
    MIREL_FIELD(int32_t, axis) = 1;
    MIREL_FIELD(Ref<MirelEngine::Transform>, top);
    MIREL_FIELD(Ref<MirelEngine::Transform>, bottom);
    MIREL_FIELD(MirelEngine::LayerMask, collisionMask){};
    MIREL_FIELD(float, timeScale) = 2.0f;
    MIREL_FIELD(float, gizmoScale) = 0.1f;
    MIREL_FIELD(float, totalLength) = 0.0f;
    MIREL_FIELD(bool, lockTop) = true;
    MIREL_FIELD(int32_t, gizmoSegments) = 20;
    MIREL_FIELD(bool, showGizmo) = true;
    MIREL_FIELD(float, radius) = 1.0f;
    MIREL_FIELD(Ref<SplineShape>, shape);
    MIREL_FIELD(MirelEngine::Vector3, up){0.0f, 1.0f, 0.0f};
    MIREL_FIELD(bool, collide) = false;
    MIREL_FIELD(bool, selfCollide) = false;
    MIREL_FIELD(Ref<DavoRopeChainMesher>, chainMesher);
    MIREL_FIELD(Ref<DavoRopeTubeMesher>, tubeMesher);
    MIREL_FIELD(Ref<DavoRopeEmptyMesher>, emptyMesher);
    MIREL_FIELD(Ref<DavoRopeDeformMesher>, deformMesher);
    // 0 tube, 1 chain, 2 none, 3 deform.
    MIREL_FIELD(int32_t, meshType) = 0;
    MIREL_FIELD(Ref<MassList>, masses);
    MIREL_FIELD(Ref<SpringList>, springs);
    MIREL_FIELD(Ref<ConstraintList>, constraints);
    // 0 Euler (solver0), 1 Verlet (solver1), another value does not simulate.
    MIREL_FIELD(int32_t, solverType) = 0;
    MIREL_FIELD(float, ks) = 1.0f;
    MIREL_FIELD(float, kd) = 1.0f;
    MIREL_FIELD(float, timeStep) = 0.01f;
    MIREL_FIELD(float, velocityDamping) = 0.99f;
    MIREL_FIELD(float, totalMass) = 0.1f;
    MIREL_FIELD(float, density) = 1.0f;
    MIREL_FIELD(float, dampingRatio) = 0.25f;
    MIREL_FIELD(MirelEngine::Vector3, gravity){0.0f, -9.81f, 0.0f};
    MIREL_FIELD(float, dragFactor) = 0.02f;
    MIREL_FIELD(float, bendKs) = 1.0f;
    MIREL_FIELD(float, bendKd) = 0.1f;
    MIREL_FIELD(Ref<MirelEngine::AnimationCurve>, bendCurve);
    MIREL_FIELD(float, unusedFactor) = 0.9f;
    MIREL_FIELD(float, responseFactor) = 1.0f;
    MIREL_FIELD(int32_t, points) = 10;
    MIREL_FIELD(int32_t, iterations) = 4;
    MIREL_FIELD(MirelEngine::Vector3, gizmoCube){2.0f, 2.0f, 2.0f};
    MIREL_FIELD(MirelEngine::Matrix4x4, frame){};
    MIREL_FIELD(MirelEngine::Matrix4x4, frameOffset){};
    MIREL_FIELD(Ref<DavoRopePointOffsetConstraint>, offsetConstraint);
    // The masses' positions with one extra point at each end.
    MIREL_FIELD(Ref<PointArray>, positions);
    MIREL_FIELD(Ref<DavoRopeSolver>, solver0);
    MIREL_FIELD(Ref<DavoRopeSolver>, solver1);
    MIREL_FIELD(Ref<MirelEngine::Mesh>, ropeMesh);
    MIREL_FIELD(bool, bendSprings) = false;
    MIREL_FIELD(float, pullForce) = 10.0f;

    DavoRope();

    DavoRopeMass& Mass(int32_t index) const { return *(*masses)[index]; }
    int32_t MassCount() const { return masses->Count(); }

    void Rebuild();
    // A shape of radius 0 would make the segment count infinite: refused with a warning.
    void BuildFromShape(const Ref<SplineShape>& source);
    // One frame's fixed steps of the selected solver; the number of steps run.
    int32_t Simulate();
    void Update();
    void OnDrawGizmos();
    void DrawRopeGizmos();

    MirelEngine::Vector3 GetPoint(float alpha) const;
    MirelEngine::Vector3 GetTangent(float alpha) const;
    MirelEngine::Matrix4x4 GetFrame(float alpha);
    MirelEngine::Matrix4x4 GetFrame(float alpha, MirelEngine::Vector3 upVector);
    MirelEngine::Matrix4x4 GetSegmentFrame(float a, float b);
    MirelEngine::Quaternion GetSegmentRotation(MirelEngine::Vector3& from, float a, float b) const;
    static MirelEngine::Matrix4x4 BuildFrame(MirelEngine::Vector3& right, MirelEngine::Vector3& upVector,
                                             MirelEngine::Vector3 forward);

private:
    void AddNeighbourSprings(bool sumLength);
    void AddBendSprings();
    void FillPositions();
    // The Catmull-Rom segment and parameter of alpha over `positions`.
    int32_t Segment(float alpha, float& u) const;
};

} // namespace Kits::Splines
