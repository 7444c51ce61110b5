#pragma once

#include "Kits/Splines/SplineShape.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/Rigidbody.h"

#include <cstdint>

// Movers that put an object on a path: physics bodies held on a spline and pushed along it by
// the keyboard, a follower of a weighted blend of several splines, and a follower of one spline
// by percent, distance or time. Main thread.
namespace Kits::Splines
{

// The 3D form: steered with the left and right arrows.
class DavoRigidbodyOnPath : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DavoRigidbodyOnPath, MirelEngine::MonoBehaviour, "Kits.Splines", "DavoRigidbodyOnPath")

    MIREL_FIELD(Ref<SplineShape>, shape);
    MIREL_FIELD(int32_t, curve) = 0;
    MIREL_FIELD(bool, useAlpha) = false;
    MIREL_FIELD(float, force) = 10.0f;
    MIREL_FIELD(float, speed) = 10.0f;
    MIREL_FIELD(bool, align) = true;
    MIREL_FIELD(float, alpha) = 0.0f;
    MIREL_FIELD(float, smoothTime) = 1.0f;
    MIREL_FIELD(float, drag) = 0.0f;
    MIREL_FIELD(Ref<MirelEngine::Rigidbody>, body);
    MIREL_FIELD(float, currentSpeed) = 0.0f;
    MIREL_FIELD(float, speedVelocity) = 0.0f;
    MIREL_FIELD(float, targetSpeed) = 0.0f;

    DavoRigidbodyOnPath() = default;
    void Start();
    void Update();
    void FixedUpdate();
};

// The horizontal form: the body keeps its height, steers with up and down, jumps with space and
// leaves the path for good when the correction would be too fast.
class DavoRigidbodyOnPathXZ : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DavoRigidbodyOnPathXZ, MirelEngine::MonoBehaviour, "Kits.Splines",
                                    "DavoRigidbodyOnPathXZ")

    MIREL_FIELD(Ref<SplineShape>, shape);
    MIREL_FIELD(int32_t, curve) = 0;
    MIREL_FIELD(bool, useAlpha) = false;
    MIREL_FIELD(float, force) = 10.0f;
    MIREL_FIELD(float, speed) = 10.0f;
    MIREL_FIELD(bool, align) = true;
    MIREL_FIELD(float, alpha) = 0.0f;
    MIREL_FIELD(float, smoothTime) = 1.0f;
    MIREL_FIELD(float, drag) = 0.0f;
    MIREL_FIELD(float, jumpForce) = 10.0f;
    MIREL_FIELD(float, maxCorrection) = 100.0f;
    MIREL_FIELD(bool, onPath) = true;
    MIREL_FIELD(Ref<MirelEngine::Rigidbody>, body);
    MIREL_FIELD(float, currentSpeed) = 0.0f;
    MIREL_FIELD(float, speedVelocity) = 0.0f;
    MIREL_FIELD(float, targetSpeed) = 0.0f;
    MIREL_FIELD(MirelEngine::Vector3, targetPoint){};

    DavoRigidbodyOnPathXZ() = default;
    void Start();
    void Update();
    void FixedUpdate() { Step(false); }
    // One path step; the snap form skips drag, drive and the leave test and places the transform.
    void Step(bool snap);
};

class DavoShapeFollowTarget : public System::Object
{
    MIREL_CLASS(DavoShapeFollowTarget, System::Object, "Kits.Splines", "DavoShapeFollowTarget")

    MIREL_FIELD(float, weight) = 0.0f;
    MIREL_FIELD(Ref<SplineShape>, shape);
    MIREL_FIELD(int32_t, curve) = 0;
    MIREL_FIELD(float, modifier) = 1.0f;
    MIREL_FIELD(float, offset) = 0.0f;
};

class DavoShapeFollower : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DavoShapeFollower, MirelEngine::MonoBehaviour, "Kits.Splines", "DavoShapeFollower")
    using TargetList = System::Collections::Generic::List<Ref<DavoShapeFollowTarget>>;

    MIREL_FIELD(float, alpha) = 0.0f;
    MIREL_FIELD(float, distance) = 0.0f;
    // 0 by alpha, 1 by distance.
    MIREL_FIELD(int32_t, mode) = 0;
    MIREL_FIELD(float, lookAhead) = 0.001f;
    MIREL_FIELD(float, speed) = 0.0f;
    MIREL_FIELD(bool, rotate) = false;
    MIREL_FIELD(float, time) = 0.0f;
    MIREL_FIELD(float, timer) = 0.0f;
    MIREL_FIELD(float, gizmoSteps) = 100.0f;
    MIREL_FIELD(bool, storedFlag) = true;
    MIREL_FIELD(MirelEngine::Vector3, rotationOffset){};
    MIREL_FIELD(MirelEngine::Vector3, positionOffset){};
    MIREL_FIELD(bool, useFixedUpdate) = false;
    MIREL_FIELD(int32_t, loop) = SplineShape::kLoopRepeat;
    MIREL_FIELD(Ref<TargetList>, targets);

    DavoShapeFollower();
    Ref<DavoShapeFollowTarget> AddTarget(const Ref<SplineShape>& source, int32_t spline, float weight)
    {
        return AddTarget(source, spline, weight, 1.0f, 0.0f);
    }
    Ref<DavoShapeFollowTarget> AddTarget(const Ref<SplineShape>& source, int32_t spline, float weight, float modifier,
                                         float offset);
    void RemoveTarget(int32_t index);
    void RemoveTarget(const Ref<DavoShapeFollowTarget>& target);
    Ref<DavoShapeFollowTarget> GetTarget(int32_t index) const;
    int32_t NumTargets() const { return targets->Count(); }
    MirelEngine::Vector3 GetPos(float a) const { return Blend(a, false); }
    MirelEngine::Vector3 GetPosDistance(float d) const { return Blend(d, true); }
    void Update();
    void FixedUpdate();
    void DoUpdate();
    void OnDrawGizmos();

private:
    MirelEngine::Vector3 Blend(float parameter, bool byDistance) const;
    float Loop(float value, float range) const;
};

class DavoPathFollow : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DavoPathFollow, MirelEngine::MonoBehaviour, "Kits.Splines", "DavoPathFollow")

    MIREL_FIELD(float, lookAhead) = 0.01f;
    MIREL_FIELD(float, percent) = 0.0f;
    MIREL_FIELD(float, speed) = 0.0f;
    MIREL_FIELD(bool, rot) = false;
    MIREL_FIELD(float, time) = 0.0f;
    MIREL_FIELD(float, timer) = 0.0f;
    MIREL_FIELD(int32_t, curve) = 0;
    MIREL_FIELD(Ref<SplineShape>, target);
    MIREL_FIELD(float, distance) = 0.0f;
    MIREL_FIELD(bool, animate) = false;
    MIREL_FIELD(bool, useDistance) = true;
    MIREL_FIELD(bool, addTwist) = false;
    MIREL_FIELD(MirelEngine::Vector3, offset){};
    MIREL_FIELD(MirelEngine::Vector3, rotate){};
    MIREL_FIELD(int32_t, loopMode) = SplineShape::kLoopRepeat;

    DavoPathFollow() = default;
    void SetPos(float alpha);
    void SetPosDistance(float d);
    void ResetTimer()
    {
        timer = 0.0f;
        curve = 0;
    }
    void Update();
    // One frame of `dt` seconds.
    void Advance(float dt);
};

// Keeps its object on the nearest point of a shape, through its rigid body (the fixed step) or
// its transform (the frame update, keeping the object's own height).
class PathFollower : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PathFollower, MirelEngine::MonoBehaviour, "Kits.Splines", "PathFollower")

    MIREL_FIELD(Ref<SplineShape>, shape);
    MIREL_FIELD(bool, alignToPath) = false;
    // Euler degrees after the alignment.
    MIREL_FIELD(MirelEngine::Vector3, rotationOffset){};

    PathFollower() = default;
    // A missing shape raises NullReferenceException; a missing body moves nothing.
    void FollowWithBody();
    // Nothing without a live shape.
    void FollowWithTransform();
};

} // namespace Kits::Splines

