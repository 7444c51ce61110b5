#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Attributes/ComponentAttributes.h"
#include "ScriptAPI/Core/LayerMask.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/CapsuleCollider.h"
#include "ScriptAPI/Physics/RaycastHit.h"
#include "ScriptAPI/Physics/Rigidbody.h"
#include "ScriptAPI/Physics/SphereCollider.h"

// The sweep against tunnelling: each fixed step a fast rigid body's sphere, capsule or ray is cast
// along the distance it will travel, and every hit, nearest first, goes to the one handler on its
// game object, which lets it pass, stops the body there or bounces it. Main thread, fixed step.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

// What a handler answers for one hit.
enum class SweepResponse : int32_t
{
    Unhandled = 0,
    PassThrough = 1,
    StopAtHit = 2,
    IgnoreHit = 3,
    BounceAtHit = 4,
};
MIREL_ENUM(SweepResponse, "Tarnwell", "SweepResponse")
MIREL_ENUM_VALUES(SweepResponse, {"Unhandled", SweepResponse::Unhandled}, {"PassThrough", SweepResponse::PassThrough},
                  {"StopAtHit", SweepResponse::StopAtHit}, {"IgnoreHit", SweepResponse::IgnoreHit},
                  {"BounceAtHit", SweepResponse::BounceAtHit})

// One reported hit: where the body's reference point is when its swept shape touches, and when.
class SweepHit final : public System::Object
{
    MIREL_CLASS(SweepHit, System::Object, "Tarnwell", "SweepHit")

    MIREL_FIELD(Ref<MirelEngine::Collider>, collider);
    MIREL_FIELD(MirelEngine::Vector3, point);
    MIREL_FIELD(MirelEngine::Vector3, normal);
    MIREL_FIELD(MirelEngine::Vector3, position);
    MIREL_FIELD(float, time);
};

class ISweepHitHandler
{
    MIREL_INTERFACE(ISweepHitHandler, "Tarnwell", "ISweepHitHandler")
    virtual SweepResponse OnSweepHit(Ref<SweepHit> hit) = 0;
    MIREL_METHOD(OnSweepHit)

protected:
    ~ISweepHitHandler() = default;
};

using SweepHitHandler = Mirel::ScriptRuntime::Delegate<SweepResponse(Ref<SweepHit>)>;
// A velocity in units per second.
using VelocityProvider = Mirel::ScriptRuntime::Delegate<MirelEngine::Vector3()>;

class RaycastCollisionDetection : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(RaycastCollisionDetection, MirelEngine::MonoBehaviour, "Tarnwell", "RaycastCollisionDetection")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::RequiredComponents<MirelEngine::Rigidbody>)

    static constexpr const char* kComponentMenuPath = "Tarnwell/RaycastCollisionDetection";
    // The layer the body sits on while it casts, so that its own collider is never hit; one of
    // the project's layers.
    static constexpr const char* SweepLayerName = "RaycastSweep";

    MIREL_FIELD(MirelEngine::LayerMask, layerMask) = MirelEngine::LayerMask{-1};
    MIREL_FIELD(int32_t, maxBounces) = 1;
    MIREL_FIELD(bool, snapOnBounce) = true;
    MIREL_FIELD(bool, zeroVelocityOnSnap) = true;
    MIREL_FIELD(float, pullBackFraction) = 0.01f;
    MIREL_FIELD(float, extraRadius) = 0.0f;
    MIREL_FIELD_F(Ref<MirelEngine::SphereCollider>, sphere, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::CapsuleCollider>, capsule, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, kinematicAtStart, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, colliderResolved, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, handlerResolved, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, sweepLayer, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, savedLayer, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<VelocityProvider>, velocityProvider, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<SweepHitHandler>, hitHandler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, snapRequested, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, restoreVelocity, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(MirelEngine::Vector3, savedVelocity, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(MirelEngine::Vector3, trackedPosition, Mirel::ScriptRuntime::kFieldPrivate);
    // The cast warning is logged once per component, not at every fixed step.
    MIREL_FIELD_F(bool, castWarningLogged, Mirel::ScriptRuntime::kFieldPrivate);

    void Start();
    void FixedUpdate();

    // Sweeps the provider's velocity times the duration from the body's position, moving the body
    // and honouring the handler's answers.
    void Sweep(Ref<VelocityProvider> provider, float duration);
    // Moves the body to the target, reporting every hit on the way and ignoring the answers.
    void MoveTo(const MirelEngine::Vector3& target, float duration);
    void SetHitHandler(Ref<SweepHitHandler> handler);
    // For handlers: put the body back at the swept position at the end of this sweep.
    void RequestSnap() { snapRequested = true; }
    MirelEngine::Vector3 GetRigidbodyVelocity();
    MirelEngine::Vector3 PredictDisplacement(float duration);

    MIREL_METHOD(Sweep)
    MIREL_METHOD(MoveTo)
    MIREL_METHOD(SetHitHandler)
    MIREL_METHOD(RequestSnap)
    MIREL_METHOD(GetRigidbodyVelocity)
    MIREL_METHOD(PredictDisplacement)

private:
    Ref<MirelEngine::Rigidbody> Body();
    // False while the handler is not resolved: the call then ends without sweeping.
    bool EnsureSetUp();
    void RunSweep(const MirelEngine::Vector3& displacement, float startTime, float duration, bool move, bool ignore);
    void SweepStep(MirelEngine::Vector3 start, MirelEngine::Vector3 displacement, int32_t bouncesLeft, bool move,
                   bool ignore, float startTime, float duration);
    void Advance(const MirelEngine::Vector3& delta, bool move);
    Ref<MirelEngine::RaycastHitArray> Cast(const MirelEngine::Vector3& direction, float distance);
    void SetLayer(int32_t layer);
};

} // namespace Tarnwell
