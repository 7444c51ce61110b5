/*
 * Turns suspension raycast hits into spring and tire forces on dynamic actors, and provides the
 * friction table, ray batch and sprung-mass solver this needs. Each step,
 * VehicleSuspensionRaycasts gathers one ray per enabled wheel, runs the batch and leaves each slot
 * a pointer into the caller's result array. VehicleUpdates then reads those results through the
 * slots, so the array must stay alive and unchanged between the two calls. Spin, angle, jounce and
 * the contact flag stay in the slot from one update to the next. Tables, batches and vehicles are
 * built in kit memory and end through their own release or free.
 */
#include "Platform/PhysicsKit/Vehicle.h"

#include "Platform/PhysicsKit/KitInternal.h"
#include "Platform/PhysicsKit/RigidActor.h"
#include "Platform/PhysicsKit/Scene.h"

#include <algorithm>
#include <cmath>

namespace PhysicsKit
{
using detail::FromBullet;
using detail::ToBullet;

namespace
{
// Slip denominators and directions below this are treated as zero.
constexpr float kTiny = 1e-6f;

// The fallback also covers a NaN length, since a comparison with NaN is false. Callers pass a
// direction that makes sense on its own, so later dot and cross products don't start from a zero
// vector.
btVector3 Normalised(const btVector3& v, const btVector3& fallback)
{
    const btScalar length = v.length();
    return length > kTiny ? v / length : fallback;
}

// The world frame the wheel offsets are measured in: the centre of mass, turned as the actor.
struct VehicleFrame
{
    btQuaternion rotation;
    btVector3 centre;

    // Offsets are relative to the centre of mass but expressed along the actor's axes; directions
    // take the rotation only.
    btVector3 Point(const Vec3& offset) const { return centre + quatRotate(rotation, ToBullet(offset)); }
    btVector3 Direction(const Vec3& direction) const { return quatRotate(rotation, ToBullet(direction)); }
};

// The mass pose contributes its position alone. Its rotation is left out, so wheel offsets stay
// aligned with the actor's axes rather than with the principal axes of inertia.
VehicleFrame FrameOf(const RigidDynamic& actor)
{
    const Transform pose = actor.getGlobalPose();
    const Transform mass = actor.getCMassLocalPose();
    VehicleFrame frame;
    frame.rotation = ToBullet(pose.q);
    frame.centre = ToBullet(pose.p) + quatRotate(frame.rotation, ToBullet(mass.p));
    return frame;
}

// The tire load after the load filter, from the load and the load at rest.
float FilteredLoad(float load, float restLoad, const VehicleTireLoadFilterData& filter)
{
    // With no rest load there is nothing to normalise by, so the raw load passes through. This
    // happens when the sprung mass is zero or when gravity doesn't pull along the travel
    // direction.
    if (!(restLoad > 0.0f))
        return load;
    const float normalised = load / restLoad;
    if (normalised <= filter.minNormalisedLoad)
        return 0.0f;
    if (normalised >= filter.maxNormalisedLoad)
        return filter.maxFilteredNormalisedLoad * restLoad;
    // Between the limits the load is remapped linearly from zero up to the cap. With limits 0 and
    // 3 and a cap of 2, a load of 1.5 times rest becomes 1.5 / 3 * 2 = 1 times rest. The default
    // limits (0, 10, 10) leave the load unchanged in this range.
    const float span = filter.maxNormalisedLoad - filter.minNormalisedLoad;
    const float scaled = span > 0.0f ? (normalised - filter.minNormalisedLoad) / span * filter.maxFilteredNormalisedLoad
                                     : normalised;
    return scaled * restLoad;
}

// Velocity of the ground under the tire, so a car standing on a moving platform sees no slip from
// the platform's motion. A missing or non-dynamic actor counts as standing still; the type check
// is also what makes the downcast valid.
btVector3 PointVelocity(const RigidActor* actor, const btVector3& point)
{
    if (actor == nullptr || actor->getType() != kActorRigidDynamic)
        return btVector3(0, 0, 0);
    const RigidDynamic& body = *static_cast<const RigidDynamic*>(actor);
    const Transform pose = body.getGlobalPose();
    const btVector3 centre =
        ToBullet(pose.p) + quatRotate(ToBullet(pose.q), ToBullet(body.getCMassLocalPose().p));
    // Rigid motion: linear velocity plus spin crossed with the arm from the centre of mass, not
    // from the actor's origin.
    return ToBullet(body.getLinearVelocity()) + ToBullet(body.getAngularVelocity()).cross(point - centre);
}

// Adapts the batch's plain shader function to the query callback. It keeps a reference to the
// description, so it must not outlive the batch; execute creates it on the stack for one run.
class BatchFilter final : public QueryFilterCallback
{
public:
    explicit BatchFilter(const BatchQueryDesc& desc) : m_Desc(desc) {}
    QueryHitType preFilter(const FilterData& filterData, const Shape* shape, const RigidActor*, uint32_t& hitFlags) override
    {
        // Without a shader, every shape offered to the filter blocks the ray.
        if (m_Desc.preFilterShader == nullptr)
            return kQueryHitBlock;
        const QueryHitType type = m_Desc.preFilterShader(filterData, shape->getQueryFilterData(), m_Desc.filterShaderData,
                                                         m_Desc.filterShaderDataSize, hitFlags);
        // The batch keeps blocking hits only.
        return type == kQueryHitNone ? kQueryHitNone : kQueryHitBlock;
    }
    // Execute requests the pre-filter flag only; this satisfies the interface and agrees with it
    // by blocking.
    QueryHitType postFilter(const FilterData&, const QueryHit&) override { return kQueryHitBlock; }

private:
    const BatchQueryDesc& m_Desc;
};
} // namespace

// Tire friction table ------------------------------------------------------------------------------

TireFrictionTable* TireFrictionTable::create(uint32_t tireTypes, uint32_t surfaceTypes)
{
    // The product is formed in 64 bits because 65536 * 65536 would wrap to 0 in 32 bits and pass
    // the limit. Tables of up to 65536 entries are accepted.
    if (tireTypes == 0 || surfaceTypes == 0 || uint64_t(tireTypes) * surfaceTypes > 0x10000u)
        return nullptr;
    TireFrictionTable* table = new (detail::Allocate(sizeof(TireFrictionTable), "TireFrictionTable")) TireFrictionTable();
    table->m_TireTypes = tireTypes;
    table->m_SurfaceTypes = surfaceTypes;
    table->m_Friction = static_cast<float*>(detail::Allocate(sizeof(float) * tireTypes * surfaceTypes, "TireFriction"));
    std::fill(table->m_Friction, table->m_Friction + tireTypes * surfaceTypes, 1.0f);
    return table;
}

void TireFrictionTable::release()
{
    // The entries go first, while the member that points to them still exists. The object was
    // built by placement new in kit memory, so it is destroyed by hand and its memory returned to
    // the same allocator.
    detail::Free(m_Friction);
    this->~TireFrictionTable();
    detail::Free(this);
}

void TireFrictionTable::setFriction(uint32_t surfaceType, uint32_t tireType, float friction)
{
    // Out-of-range types are ignored. Entries lie surface by surface: with 4 tire types, surface 2
    // and tire 3 is entry 2 * 4 + 3 = 11.
    if (surfaceType < m_SurfaceTypes && tireType < m_TireTypes)
        m_Friction[surfaceType * m_TireTypes + tireType] = friction;
}

float TireFrictionTable::getFriction(uint32_t surfaceType, uint32_t tireType) const
{
    // Unknown types get the same friction as an entry that was not set.
    if (surfaceType >= m_SurfaceTypes || tireType >= m_TireTypes)
        return 1.0f;
    return m_Friction[surfaceType * m_TireTypes + tireType];
}

// Batch query --------------------------------------------------------------------------------------

BatchQuery* BatchQuery::create(Scene& scene, const BatchQueryDesc& desc)
{
    // A batch that can hold rays needs somewhere to write their results; capacity zero is allowed
    // without an array.
    if (desc.capacity > 0 && desc.raycastResults == nullptr)
        return nullptr;
    BatchQuery* batch = new (detail::Allocate(sizeof(BatchQuery), "BatchQuery")) BatchQuery();
    batch->m_Scene = &scene;
    // The description is copied, but the result array and filter data behind its pointers remain
    // the caller's and must live as long as the batch uses them.
    batch->m_Desc = desc;
    if (desc.capacity > 0)
        batch->m_Pending = static_cast<PendingRay*>(detail::Allocate(sizeof(PendingRay) * desc.capacity, "BatchQuery"));
    return batch;
}

void BatchQuery::release()
{
    detail::Free(m_Pending);
    this->~BatchQuery();
    detail::Free(this);
}

void BatchQuery::raycast(const Vec3& origin, const Vec3& unitDir, float distance, const FilterData& filterData,
                         void* userData)
{
    // Dropping the ray here keeps both the pending array and the result array in bounds, as they
    // share one capacity. The caller gets no signal, so VehicleSuspensionRaycasts tracks the
    // capacity itself.
    if (m_PendingCount >= m_Desc.capacity)
        return;
    // The pending memory is raw, so the record is constructed in place.
    new (&m_Pending[m_PendingCount++]) PendingRay{origin, unitDir, distance, filterData, userData};
}

uint32_t BatchQuery::execute()
{
    BatchFilter filter(m_Desc);
    QueryFilterData filterData;
    filterData.flags = kQueryStatic | kQueryDynamic | kQueryPrefilter;
    const uint32_t count = m_PendingCount;
    for (uint32_t i = 0; i < count; ++i)
    {
        const PendingRay& ray = m_Pending[i];
        filterData.data = ray.filterData;
        HitBuffer<RaycastHit> hits;
        Raycast(*m_Scene, ray.origin, ray.direction, ray.distance, hits, kHitPosition | kHitNormal | kHitDistance,
                filterData, &filter);
        RaycastQueryResult& result = m_Desc.raycastResults[i];
        // Results are reused from run to run; the reset removes the previous hit before the new
        // one is filled in, so a miss doesn't keep an old actor or distance.
        result = RaycastQueryResult();
        result.userData = ray.userData;
        result.hasBlock = hits.hasBlock;
        if (hits.hasBlock)
            result.block = hits.block;
    }
    // Emptying the batch makes the next gathered ray land in result 0 again.
    m_PendingCount = 0;
    return count;
}

// Vehicle ------------------------------------------------------------------------------------------

VehicleNoDrive* VehicleNoDrive::allocate(uint32_t wheelCount)
{
    // The upper limit matches the fixed-size arrays in ComputeSprungMasses.
    if (wheelCount == 0 || wheelCount > kMaxVehicleWheels)
        return nullptr;
    VehicleNoDrive* vehicle = new (detail::Allocate(sizeof(VehicleNoDrive), "VehicleNoDrive")) VehicleNoDrive();
    vehicle->m_WheelCount = wheelCount;
    vehicle->m_Wheels = static_cast<Slot*>(detail::Allocate(sizeof(Slot) * wheelCount, "VehicleWheels"));
    // Slots are constructed one by one in raw memory; free destroys them the same way before
    // returning it.
    for (uint32_t i = 0; i < wheelCount; ++i)
        new (&vehicle->m_Wheels[i]) Slot();
    return vehicle;
}

void VehicleNoDrive::free()
{
    for (uint32_t i = 0; i < m_WheelCount; ++i)
        m_Wheels[i].~Slot();
    detail::Free(m_Wheels);
    this->~VehicleNoDrive();
    detail::Free(this);
}

void VehicleNoDrive::setup(RigidDynamic& actor)
{
    // Only the pointer is kept. The vehicle doesn't own the actor, which must outlive its use
    // here.
    m_Actor = &actor;
}

void VehicleNoDrive::setToRestState()
{
    for (uint32_t i = 0; i < m_WheelCount; ++i)
    {
        Slot& slot = m_Wheels[i];
        slot.rotationSpeed = 0.0f;
        slot.rotationAngle = 0.0f;
        slot.jounce = 0.0f;
        slot.hadContact = false;
        // Forgetting the ray means an update before the next raycasts treats the wheel as in the
        // air instead of using an old hit.
        slot.ray = nullptr;
    }
}

// Needs an actor bound by setup. The update derives the same origin and length again and measures
// jounce from them, so a change to either formula must be made in both places.
void VehicleNoDrive::computeSuspensionRay(uint32_t index, Vec3& origin, Vec3& direction, float& length) const
{
    const VehicleWheelSettings& settings = m_Wheels[index].settings;
    const VehicleFrame frame = FrameOf(*m_Actor);
    const btVector3 travel = Normalised(frame.Direction(settings.travelDirection), btVector3(0, -1, 0));
    const float radius = settings.wheel.radius;
    const float compression = settings.suspension.maxCompression;
    // From the wheel's top at full compression to its bottom at full droop.
    origin = FromBullet(frame.Point(settings.wheelCentreOffset) - travel * (compression + radius));
    direction = FromBullet(travel);
    // With compression 0.3, droop 0.1 and radius 0.35, the ray starts 0.65 above the rest centre
    // and is 0.3 + 0.1 + 0.7 = 1.1 long. It ends 0.45 below the centre, which is droop plus
    // radius.
    length = compression + settings.suspension.maxDroop + 2.0f * radius;
}

void VehicleNoDrive::update(float dt, const Vec3& gravityVector, const TireFrictionTable& table,
                            WheelQueryResult* results, uint32_t resultCount)
{
    // The negated test also catches a NaN step. Nothing is written in this case, neither slot
    // state nor results.
    if (m_Actor == nullptr || !(dt > 0.0f))
        return;
    RigidDynamic& actor = *m_Actor;
    const bool kinematic = (actor.getRigidBodyFlags() & kBodyKinematic) != 0;
    const VehicleFrame frame = FrameOf(actor);
    const btVector3 gravity = ToBullet(gravityVector);
    // Velocities are read once before the wheel loop, so each wheel works from the same body
    // motion.
    const btVector3 velocity = ToBullet(actor.getLinearVelocity());
    const btVector3 angular = ToBullet(actor.getAngularVelocity());
    const btVector3 forward = frame.Direction({0.0f, 0.0f, 1.0f});
    for (uint32_t index = 0; index < m_WheelCount; ++index)
    {
        Slot& slot = m_Wheels[index];
        VehicleWheelSettings& settings = slot.settings;
        WheelQueryResult* result = index < resultCount && results != nullptr ? &results[index] : nullptr;
        // Cleared before any early exit, so a disabled wheel reports being in the air.
        if (result != nullptr)
            *result = WheelQueryResult();
        if (!settings.enabled)
        {
            // A wheel enabled again later starts without a remembered contact, and so without a
            // damper kick. Its spin and angle are kept.
            slot.hadContact = false;
            continue;
        }
        const VehicleSuspensionData& suspension = settings.suspension;
        const VehicleWheelData& wheel = settings.wheel;
        const float radius = wheel.radius;
        const btVector3 travel = Normalised(frame.Direction(settings.travelDirection), btVector3(0, -1, 0));
        const btVector3 rayOrigin = frame.Point(settings.wheelCentreOffset) - travel * (suspension.maxCompression + radius);
        const float rayLength = suspension.maxCompression + suspension.maxDroop + 2.0f * radius;
        const float gravityAlongTravel = float(gravity.dot(travel));
        // Gravity counts only as far as it presses the wheel towards the ground. On a body lying
        // upside down the dot product is negative and the rest load is zero.
        const float restLoad = suspension.sprungMass * std::max(gravityAlongTravel, 0.0f);
        // The inertia is a divisor below, so an unset one is replaced by 1.
        const float inertia = wheel.moi > 0.0f ? wheel.moi : 1.0f;

        const RaycastQueryResult* ray = slot.ray;
        const bool contact = ray != nullptr && ray->hasBlock && ray->block.distance <= rayLength;
        // These values describe a wheel in the air: full droop, no forces, and a contact point at
        // the ray's end. A contact overwrites them.
        float jounce = -suspension.maxDroop;
        btVector3 longitudinal = forward;
        btVector3 lateral(0, 0, 0);
        btVector3 normal = -travel;
        btVector3 contactPoint = rayOrigin + travel * rayLength;
        float springForce = 0.0f;
        float longitudinalSlip = 0.0f;
        float lateralSlip = 0.0f;
        float friction = 0.0f;
        if (contact)
        {
            const RaycastHit& hit = ray->block;
            // Continuing the example of 0.3 compression and 0.35 radius, a hit at 1.0 gives jounce
            // 0, one at 0.8 gives 0.2, and one at 0.6 would give 0.4 but is held at 0.3.
            jounce = std::min(suspension.maxCompression + 2.0f * radius - hit.distance, suspension.maxCompression);
            // The damper needs two consecutive contacts. Otherwise a landing would be measured
            // from full droop: going from -0.1 to 0.2 in 0.02 s would read as 15 units per second
            // and throw the body up.
            const float jounceSpeed = slot.hadContact ? (jounce - slot.jounce) / dt : 0.0f;
            // At zero jounce and speed this equals the rest load, so the spring just carries its
            // share. The clamp at zero lets the ground push the body but never pull it down.
            springForce = std::max(0.0f, restLoad + suspension.springStrength * jounce +
                                             suspension.springDamperRate * jounceSpeed);
            normal = Normalised(ToBullet(hit.normal), -travel);
            contactPoint = ToBullet(hit.position);
            // Forward is flattened into the contact plane, so tire forces follow a slope. With
            // normal +y and forward +z, the lateral direction comes out as +x.
            longitudinal = Normalised(forward - normal * forward.dot(normal), forward);
            lateral = Normalised(normal.cross(longitudinal), btVector3(1, 0, 0));
            friction = table.getFriction(0, settings.tire.type);

            const btVector3 relative = velocity + angular.cross(contactPoint - frame.centre) -
                                       PointVelocity(hit.actor, contactPoint);
            const float longitudinalSpeed = float(relative.dot(longitudinal));
            const float lateralSpeed = float(relative.dot(lateral));
            // The floor keeps slip finite near standstill. At the default of 4, a standing car
            // whose wheel rim moves at 2 gets a slip of 0.5 rather than a division by zero.
            const float denominator = std::max(std::fabs(longitudinalSpeed), std::max(m_MinLongitudinalSlipDenominator, kTiny));
            lateralSlip = std::atan(lateralSpeed / denominator);
            const float tireLoad = FilteredLoad(springForce, restLoad, m_LoadFilter);

            // The wheel's spin is integrated in sub-steps, the tire forces averaged over them.
            const uint32_t subSteps = std::max<uint32_t>(
                1u, std::fabs(longitudinalSpeed) < m_SubSteps.thresholdSpeed ? m_SubSteps.belowCount : m_SubSteps.aboveCount);
            // At least one sub-step is enforced, so a configured count of 0 can't divide by zero.
            // With the defaults, speed 3 lies below 5 and takes 3 sub-steps; a dt of 0.03 then
            // gives h = 0.01.
            const float h = dt / float(subSteps);
            float longitudinalForce = 0.0f;
            float lateralForce = 0.0f;
            for (uint32_t step = 0; step < subSteps; ++step)
            {
                // Positive when the rim outruns the ground, as in acceleration, and negative when
                // the wheel lags. The body's speed stays fixed over the sub-steps; only the spin
                // changes.
                longitudinalSlip = (slot.rotationSpeed * radius - longitudinalSpeed) / denominator;
                TireForceInput input;
                input.friction = friction;
                input.longitudinalSlip = longitudinalSlip;
                input.lateralSlip = lateralSlip;
                input.wheelOmega = slot.rotationSpeed;
                input.wheelRadius = radius;
                input.restTireLoad = restLoad;
                input.normalisedTireLoad = restLoad > 0.0f ? tireLoad / restLoad : 0.0f;
                input.tireLoad = tireLoad;
                input.gravity = std::max(gravityAlongTravel, 0.0f);
                TireForceOutput output;
                // Without a tire function the output stays zero: the suspension still carries the
                // body, but the tire has no grip.
                if (m_TireForce != nullptr)
                    m_TireForce(slot.tireShaderData, input, output);
                // One bad value discards the whole output, because a NaN would otherwise spread
                // into the body's motion and the stored spin.
                if (!std::isfinite(output.longitudinalForce) || !std::isfinite(output.lateralForce) ||
                    !std::isfinite(output.wheelTorque))
                    output = TireForceOutput();
                // The force is applied once for the full step, so each sub-step adds only its
                // fraction.
                longitudinalForce += output.longitudinalForce / float(subSteps);
                lateralForce += output.lateralForce / float(subSteps);
                // The torque drives the spin towards rolling; it never carries it past rolling in
                // one sub-step, which keeps a stiff tire steady.
                const float rolling = radius > 0.0f ? longitudinalSpeed / radius : 0.0f;
                const float before = slot.rotationSpeed;
                // Damping is solved implicitly: dividing by a factor above 1 slows the wheel
                // without reversing it, however large the rate or step.
                float spin = (before + h * output.wheelTorque / inertia) / (1.0f + h * wheel.dampingRate / inertia);
                // The signs differ only if the spin crossed rolling. With rolling 9, a spin of 10
                // and a result of 7.98, the product is 1 * -1.02, so the spin stops at 9. A wheel
                // already exactly at rolling gives zero and may leave it.
                if ((before - rolling) * (spin - rolling) < 0.0f)
                    spin = rolling;
                slot.rotationSpeed = spin;
            }
            // A kinematic actor gets no forces, yet its wheels still spin and report results.
            if (!kinematic)
            {
                const btVector3 up = -travel;
                // The spring pushes along the suspension's line, not the contact normal. Spring
                // and tire forces act at separate offsets, which sets how much each pitches and
                // rolls the body.
                RigidBodyExt::addForceAtPos(actor, FromBullet(up * springForce),
                                            FromBullet(frame.Point(settings.suspensionForceOffset)), kForce, false);
                RigidBodyExt::addForceAtPos(actor, FromBullet(longitudinal * longitudinalForce + lateral * lateralForce),
                                            FromBullet(frame.Point(settings.tireForceOffset)), kForce, false);
            }
        }
        else
        {
            // In the air only damping acts, in the same implicit form.
            slot.rotationSpeed /= 1.0f + dt * wheel.dampingRate / inertia;
        }
        // Stored after the damper has read the previous value; the next update takes its jounce
        // speed from this. State is saved before the result check, so leaving out results doesn't
        // alter the simulation.
        slot.jounce = jounce;
        slot.hadContact = contact;
        // Keeps the angle within one turn either way, so float precision doesn't fade as the wheel
        // rolls on. The sign survives: a wheel rolling backwards has a negative angle.
        slot.rotationAngle = std::fmod(slot.rotationAngle + slot.rotationSpeed * dt, 6.2831853f);
        if (result == nullptr)
            continue;
        result->suspensionLineStart = FromBullet(rayOrigin);
        result->suspensionLineDirection = FromBullet(travel);
        result->suspensionLineLength = rayLength;
        result->isInAir = !contact;
        result->suspensionJounce = jounce;
        result->suspensionSpringForce = springForce;
        result->tireContactPoint = FromBullet(contactPoint);
        result->tireContactNormal = FromBullet(normal);
        result->tireLongitudinalDirection = FromBullet(longitudinal);
        result->tireLateralDirection = FromBullet(lateral);
        result->longitudinalSlip = longitudinalSlip;
        result->lateralSlip = lateralSlip;
        // In the air the actor and shape stay null and the surface type stays -1 from the reset.
        if (contact)
        {
            result->tireContactActor = ray->block.actor;
            result->tireContactShape = ray->block.shape;
            // No drivable surfaces are registered: every surface is of type 0.
            result->tireSurfaceType = 0;
            result->tireFriction = friction;
        }
        const Transform mass = actor.getCMassLocalPose();
        // Everything here is already in the actor's frame, so no rotation is applied. Compression
        // moves the wheel against its travel: with travel (0, -1, 0), a jounce of 0.1 raises it by
        // 0.1.
        const btVector3 centre = ToBullet(mass.p) + ToBullet(settings.wheelCentreOffset) -
                                 ToBullet(settings.travelDirection) * jounce;
        result->localPose.p = FromBullet(centre);
        result->localPose.q = FromBullet(btQuaternion(btVector3(1, 0, 0), slot.rotationAngle));
    }
}

// The batch must hold no gathered rays on entry, since the result index counts from zero here and
// has to match the batch's own.
void VehicleSuspensionRaycasts(BatchQuery& batch, uint32_t vehicleCount, VehicleNoDrive* const* vehicles)
{
    const uint32_t capacity = batch.getDesc().capacity;
    uint32_t next = 0;
    for (uint32_t v = 0; v < vehicleCount; ++v)
    {
        VehicleNoDrive& vehicle = *vehicles[v];
        for (uint32_t slot = 0; slot < vehicle.getNbWheels(); ++slot)
        {
            // Cleared first, so a skipped wheel can't reuse a hit from an earlier step.
            vehicle.setSuspensionHit(slot, nullptr);
            if (vehicle.getActor() == nullptr || !vehicle.wheel(slot).enabled || next >= capacity)
                continue;
            Vec3 origin, direction;
            float length = 0.0f;
            vehicle.computeSuspensionRay(slot, origin, direction, length);
            batch.raycast(origin, direction, length, vehicle.wheel(slot).queryFilter);
            // The pointer is handed out before the result exists; execute fills it in below. The
            // index advances only for rays actually gathered, so disabled wheels leave no gaps.
            vehicle.setSuspensionHit(slot, &batch.getDesc().raycastResults[next]);
            ++next;
        }
    }
    batch.execute();
}

void VehicleUpdates(float dt, const Vec3& gravity, const TireFrictionTable& table, uint32_t vehicleCount,
                    VehicleNoDrive* const* vehicles, const VehicleWheelQueryResults* results)
{
    for (uint32_t v = 0; v < vehicleCount; ++v)
    {
        // Results are optional for the whole call; a null array becomes a count of zero for each
        // vehicle.
        WheelQueryResult* wheels = results != nullptr ? results[v].wheels : nullptr;
        const uint32_t count = results != nullptr ? results[v].count : 0;
        vehicles[v]->update(dt, gravity, table, wheels, count);
    }
}

bool ComputeSprungMasses(uint32_t wheelCount, const Vec3* wheelOffsets, float totalMass, uint32_t gravityAxis,
                         float* sprungMasses)
{
    if (wheelCount == 0)
        return false;
    // Written first so that the failure exits below already leave a usable set, also for more
    // wheels than the solver's arrays can hold.
    const float even = totalMass / float(wheelCount);
    for (uint32_t i = 0; i < wheelCount; ++i)
        sprungMasses[i] = even;
    if (wheelCount > kMaxVehicleWheels || gravityAxis > 2)
        return false;
    // The constraints: the masses sum to the total and balance about both axes across gravity.
    // Their rows are made orthonormal (dropping rows that repeat others); the masses are then the
    // even share moved onto the set the rows allow.
    const uint32_t axisA = gravityAxis == 0 ? 1 : 0;
    // The two axes that remain: gravity along y gives x and z.
    const uint32_t axisB = gravityAxis == 2 ? 1 : 2;
    auto component = [](const Vec3& v, uint32_t axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); };
    double rows[3][kMaxVehicleWheels];
    double targets[3] = {double(totalMass), 0.0, 0.0};
    for (uint32_t i = 0; i < wheelCount; ++i)
    {
        rows[0][i] = 1.0;
        // The offset times the mass, summed over the wheels, is the moment about the centre of
        // mass; its target is zero.
        rows[1][i] = component(wheelOffsets[i], axisA);
        rows[2][i] = component(wheelOffsets[i], axisB);
    }
    // The largest offset, at least 1, so the tolerances below grow with the size of the vehicle.
    double scale = 1.0;
    for (uint32_t i = 0; i < wheelCount; ++i)
        scale = std::max(scale, std::max(std::fabs(rows[1][i]), std::fabs(rows[2][i])));
    uint32_t kept = 0;
    for (uint32_t r = 0; r < 3; ++r)
    {
        // Gram-Schmidt: the part along each kept row is subtracted from the row and from its
        // target alike, so the equation stays equivalent.
        for (uint32_t k = 0; k < kept; ++k)
        {
            double dot = 0.0;
            for (uint32_t i = 0; i < wheelCount; ++i)
                dot += rows[r][i] * rows[k][i];
            for (uint32_t i = 0; i < wheelCount; ++i)
                rows[r][i] -= dot * rows[k][i];
            targets[r] -= dot * targets[k];
        }
        double norm = 0.0;
        for (uint32_t i = 0; i < wheelCount; ++i)
            norm += rows[r][i] * rows[r][i];
        norm = std::sqrt(norm);
        // Nothing is left of a row that depends on earlier ones. Wheels all at x = 0 give a zero
        // row with target 0, which is dropped. A single wheel at x = 1 also leaves a zero row but
        // a target of minus the total mass, which no mass can meet.
        if (norm <= 1e-6 * scale)
        {
            // A repeated row must ask for what the others already give.
            if (std::fabs(targets[r]) > 1e-4 * std::max(1.0, std::fabs(double(totalMass))) * scale)
                return false;
            continue;
        }
        for (uint32_t i = 0; i < wheelCount; ++i)
        {
            // Kept rows are packed to the front. As kept is at most r, no row still waiting is
            // overwritten.
            rows[kept][i] = rows[r][i] / norm;
        }
        targets[kept] = targets[r] / norm;
        ++kept;
    }
    double masses[kMaxVehicleWheels];
    for (uint32_t i = 0; i < wheelCount; ++i)
        masses[i] = even;
    // Since the rows are orthonormal, each correction leaves the others satisfied and the result
    // is the nearest point to the even share. For 400 on wheels at z = 1 and z = -3, the even 200
    // each shifts by 100 to 300 and 100, and 300 * 1 - 100 * 3 = 0.
    for (uint32_t k = 0; k < kept; ++k)
    {
        double dot = 0.0;
        for (uint32_t i = 0; i < wheelCount; ++i)
            dot += rows[k][i] * masses[i];
        const double correction = targets[k] - dot;
        for (uint32_t i = 0; i < wheelCount; ++i)
            masses[i] += correction * rows[k][i];
    }
    for (uint32_t i = 0; i < wheelCount; ++i)
    {
        // NaN or infinite offsets and masses surface here instead of reaching the suspension
        // settings.
        if (!std::isfinite(masses[i]))
            return false;
        sprungMasses[i] = float(masses[i]);
    }
    return true;
}

} // namespace PhysicsKit
