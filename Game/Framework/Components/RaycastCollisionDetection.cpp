#include "Game/Framework/Components/RaycastCollisionDetection.h"

#include "Game/Framework/Utilities/Math/VectorHelpers.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/MeshCollider.h"
#include "ScriptAPI/Physics/Physics.h"

#include <algorithm>
#include <cfloat>

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::Vector3;

namespace
{
constexpr const char* kBoxColliderText = "RaycastCollisionDetection: a box collider is swept as a ray";
constexpr const char* kMeshColliderText = "RaycastCollisionDetection: a mesh collider is swept as a ray";
constexpr const char* kNoHandlerText = "RaycastCollisionDetection: no ISweepHitHandler on the game object, not sweeping";
constexpr const char* kManyHandlersText =
    "RaycastCollisionDetection: more than one ISweepHitHandler on the game object, not sweeping";
constexpr const char* kCastWarningText =
    "RaycastCollisionDetection: sweeps cast without the contact offset, so hits closer than it count";

Ref<System::String> Text(const char* text)
{
    return System::String::New(text);
}

bool ValidLayer(int32_t layer)
{
    return layer >= 0 && layer < 32;
}
} // namespace

Ref<MirelEngine::Rigidbody> RaycastCollisionDetection::Body()
{
    return GetComponent<MirelEngine::Rigidbody>();
}

void RaycastCollisionDetection::Start()
{
    kinematicAtStart = Body()->get_isKinematic();
    sweepLayer = MirelEngine::LayerMask::NameToLayer(Text(SweepLayerName));
    snapRequested = false;
    restoreVelocity = false;
}

bool RaycastCollisionDetection::EnsureSetUp()
{
    if (!colliderResolved)
    {
        Ref<MirelEngine::Collider> collider = GetComponent<MirelEngine::Collider>();
        SR::RuntimeClass* kind = collider.IsNull() ? nullptr : collider.GetObject()->GetRuntimeClass();
        sphere = kind == MirelEngine::SphereCollider::StaticClass() ? SR::RefCast<MirelEngine::SphereCollider>(collider)
                                                                    : nullptr;
        capsule = kind == MirelEngine::CapsuleCollider::StaticClass()
                      ? SR::RefCast<MirelEngine::CapsuleCollider>(collider)
                      : nullptr;
        if (kind == MirelEngine::BoxCollider::StaticClass())
            MirelEngine::Debug::DebugLogWithContext(Text(kBoxColliderText), Ref<MirelEngine::Object>(this));
        else if (kind == MirelEngine::MeshCollider::StaticClass())
            MirelEngine::Debug::DebugLogWithContext(Text(kMeshColliderText), Ref<MirelEngine::Object>(this));
        colliderResolved = true;
    }
    if (!handlerResolved)
    {
        Ref<ComponentArray> handlers = get_gameObject()->GetComponents(SR::TypeOf<ISweepHitHandler>());
        const int32_t count = handlers.IsNull() ? 0 : handlers->GetLength();
        if (count != 1)
        {
            MirelEngine::Debug::DebugLogWithContext(Text(count == 0 ? kNoHandlerText : kManyHandlersText),
                                                    Ref<MirelEngine::Object>(this));
            return false;
        }
        Ref<System::Object> handler = Ref<System::Object>((*handlers)[0]);
        // Held as the object: the cast to the interface is made per call.
        hitHandler = SweepHitHandler::FromLambda([handler](Ref<SweepHit> hit) {
            return SR::RefCast<ISweepHitHandler>(handler)->OnSweepHit(hit);
        });
        handlerResolved = true;
    }
    return true;
}

void RaycastCollisionDetection::SetHitHandler(Ref<SweepHitHandler> handler)
{
    hitHandler = handler;
    handlerResolved = true;
}

Vector3 RaycastCollisionDetection::GetRigidbodyVelocity()
{
    return Body()->get_velocity();
}

Vector3 RaycastCollisionDetection::PredictDisplacement(float duration)
{
    return velocityProvider->Invoke() * duration;
}

void RaycastCollisionDetection::FixedUpdate()
{
    if (!EnsureSetUp())
        return;
    if (kinematicAtStart)
        return;
    Ref<MirelEngine::Rigidbody> body = Body();
    if (restoreVelocity)
    {
        // Given back only while the body is still at rest: a velocity set since wins.
        if (MirelEngine::Vector3SqrMagnitudeStatic(body->get_velocity()) < MirelEngine::kVectorEqualityThresholdSq)
            body->set_velocity(savedVelocity);
        restoreVelocity = false;
    }
    velocityProvider = VelocityProvider::Bind<&RaycastCollisionDetection::GetRigidbodyVelocity>(
        Ref<RaycastCollisionDetection>(this));
    const float step = MirelEngine::Time::get_fixedDeltaTime();
    RunSweep(body->get_velocity() * step, MirelEngine::Time::get_fixedTime(), step, false, false);
}

void RaycastCollisionDetection::Sweep(Ref<VelocityProvider> provider, float duration)
{
    if (!EnsureSetUp())
        return;
    velocityProvider = provider;
    RunSweep(provider->Invoke() * duration, MirelEngine::Time::get_fixedTime(), duration, true, false);
}

void RaycastCollisionDetection::MoveTo(const Vector3& target, float duration)
{
    if (!EnsureSetUp())
        return;
    RunSweep(target - Body()->get_position(), MirelEngine::Time::get_fixedTime(), duration, true, true);
}

void RaycastCollisionDetection::SetLayer(int32_t layer)
{
    if (ValidLayer(layer))
        get_gameObject()->set_layer(layer);
}

void RaycastCollisionDetection::RunSweep(const Vector3& displacement, float startTime, float duration, bool move,
                                         bool ignore)
{
    Ref<MirelEngine::Rigidbody> body = Body();
    trackedPosition = body->get_position();
    if (MirelEngine::Vector3SqrMagnitudeStatic(displacement) == 0.0f)
        return;
    savedLayer = get_gameObject()->get_layer();
    if (ValidLayer(sweepLayer))
        SetLayer(sweepLayer);
    SweepStep(trackedPosition, displacement, maxBounces, move, ignore, startTime, duration);
    get_gameObject()->set_layer(savedLayer);
    if (snapRequested)
    {
        if (zeroVelocityOnSnap)
        {
            savedVelocity = body->get_velocity();
            body->set_velocity(MirelEngine::Vector3Zero());
            restoreVelocity = true;
        }
        body->set_position(trackedPosition);
        snapRequested = false;
    }
}

void RaycastCollisionDetection::SweepStep(Vector3 start, Vector3 displacement, int32_t bouncesLeft, bool move,
                                          bool ignore, float startTime, float duration)
{
    // A bounce continues the sweep from its pulled-back point: one cast per round, each round with
    // one bounce less.
    for (;;)
    {
        const float length = MirelEngine::Vector3MagnitudeStatic(displacement);
        if (length == 0.0f)
            return;
        if (hitHandler.IsNull() || layerMask.m_Mask == 0)
        {
            Advance(displacement, move);
            return;
        }
        Ref<MirelEngine::RaycastHitArray> hits = Cast(displacement / length, length);
        bool bounced = false;
        const int32_t count = hits->GetLength();
        for (int32_t i = 0; i < count && !bounced; ++i)
        {
            const MirelEngine::RaycastHit& cast = (*hits)[i];
            const float fraction = std::max(cast.m_Distance, 0.0f) / length;
            const Vector3 delta = displacement * fraction;
            Ref<SweepHit> hit = SR::New<SweepHit>();
            hit->collider = cast.m_Collider;
            hit->point = cast.m_Point;
            hit->normal = cast.m_Normal;
            hit->position = start + delta;
            hit->time = fraction * duration + startTime;
            get_gameObject()->set_layer(savedLayer);
            const SweepResponse response = hitHandler->Invoke(hit);
            SetLayer(sweepLayer);
            if (ignore)
                continue;
            if (response == SweepResponse::StopAtHit)
            {
                Advance(delta, move);
                return;
            }
            if (response == SweepResponse::BounceAtHit)
            {
                const Vector3 pulledBack = delta * (1.0f - pullBackFraction);
                Advance(pulledBack, move);
                if (!move && snapOnBounce)
                    snapRequested = true;
                if (bouncesLeft < 1 || fraction <= 0.0f)
                    return;
                start = start + pulledBack;
                displacement = PredictDisplacement(duration) * (1.0f - fraction);
                bouncesLeft -= 1;
                ignore = false;
                startTime = fraction * duration + startTime;
                duration = (1.0f - fraction) * duration;
                bounced = true;
            }
        }
        if (!bounced)
        {
            Advance(displacement, move);
            return;
        }
    }
}

void RaycastCollisionDetection::Advance(const Vector3& delta, bool move)
{
    trackedPosition = trackedPosition + delta;
    if (!move)
        return;
    Ref<MirelEngine::Rigidbody> body = Body();
    if (body->get_isKinematic())
        body->MovePosition(trackedPosition);
    else
        body->set_position(trackedPosition);
}

Ref<MirelEngine::RaycastHitArray> RaycastCollisionDetection::Cast(const Vector3& direction, float distance)
{
    Ref<MirelEngine::Rigidbody> body = Body();
    const Vector3 origin = body->get_position();
    int32_t mask = layerMask.m_Mask;
    if (ValidLayer(sweepLayer))
        mask &= ~int32_t(1u << sweepLayer);
    // The engine refuses a contact offset of zero, so the cast runs on the smallest it takes.
    const float savedOffset = MirelEngine::Physics::get_defaultContactOffset();
    MirelEngine::Physics::set_defaultContactOffset(FLT_MIN);
    if (!castWarningLogged)
    {
        MirelEngine::Debug::DebugLogWarningWithContext(Text(kCastWarningText), Ref<MirelEngine::Object>(this));
        castWarningLogged = true;
    }
    Ref<MirelEngine::RaycastHitArray> hits;
    if (!sphere.IsNull())
    {
        const Vector3 scale = get_transform()->get_localScale();
        const float s = Vector3Helpers::MaxAbsComponent(scale);
        const Vector3 centre = origin + body->get_rotation() * (sphere->get_center() * s);
        const float radius = sphere->get_radius() * s + extraRadius;
        hits = MirelEngine::Physics::CapsuleCastAll(centre, centre, radius, direction, distance, mask);
    }
    else if (!capsule.IsNull())
    {
        const Vector3 scale = get_transform()->get_localScale();
        Vector3 axis{};
        float across = 0.0f;
        switch (capsule->get_direction())
        {
        case 0:
            axis = Vector3{scale.x, 0.0f, 0.0f};
            across = std::max(scale.y, scale.z);
            break;
        case 1:
            axis = Vector3{0.0f, scale.y, 0.0f};
            across = std::max(scale.x, scale.z);
            break;
        default:
            axis = Vector3{0.0f, 0.0f, scale.z};
            across = std::max(scale.x, scale.y);
            break;
        }
        axis = get_transform()->TransformDirection(axis);
        const float r = capsule->get_radius() * across;
        const float h = capsule->get_height() * 0.5f - r;
        const Vector3 centre = origin + capsule->get_center();
        hits = MirelEngine::Physics::CapsuleCastAll(centre + axis * h, centre - axis * h, r + extraRadius, direction,
                                                    distance, mask);
    }
    else
        hits = MirelEngine::Physics::RaycastAll(origin, direction, distance, mask,
                                                MirelEngine::QueryTriggerInteraction::UseGlobal);
    MirelEngine::Physics::set_defaultContactOffset(savedOffset);
    MirelEngine::RaycastHit* first = hits->Data();
    std::sort(first, first + hits->GetLength(), [](const MirelEngine::RaycastHit& a, const MirelEngine::RaycastHit& b) {
        return a.m_Distance < b.m_Distance;
    });
    return hits;
}

} // namespace Tarnwell
