#pragma once

#include "Platform/PhysicsKit/PhysicsKitTypes.h"
#include "Platform/PhysicsKit/SceneQuery.h"

#include <cstdint>

// Wheeled vehicles without a drive train: a dynamic actor on up to 20 wheels, each with a raycast
// suspension, a spinning wheel and a tire whose forces a callback computes. The suspension rays of
// all vehicles go out as one batch before the step; the vehicle update then turns the hits into
// forces on the actors, which the next step integrates. Main thread only, never while the scene
// simulates.
namespace PhysicsKit
{

class RigidActor;
class RigidDynamic;
class Scene;
class Shape;

constexpr uint32_t kMaxVehicleWheels = 20;

// The spring that holds the body up. At zero jounce the spring carries the sprung mass against
// gravity; compression (positive jounce) and droop are measured from there.
struct VehicleSuspensionData
{
    float springStrength = 0.0f;
    float springDamperRate = 0.0f;
    float maxCompression = 0.3f;
    float maxDroop = 0.1f;
    float sprungMass = 0.0f;
    float camberAtRest = 0.0f;
    float camberAtMaxCompression = 0.0f;
    float camberAtMaxDroop = 0.0f;
};

struct VehicleWheelData
{
    float radius = 0.0f;
    float width = 0.0f;
    float mass = 20.0f;
    float moi = 0.0f;
    // Torque per unit of rotation speed that slows the wheel.
    float dampingRate = 0.25f;
    float maxBrakeTorque = 1500.0f;
    float maxHandBrakeTorque = 0.0f;
    float maxSteer = 0.0f;
    float toeAngle = 0.0f;
};

// The tire's own constants; the tire force function decides what it makes of them.
struct VehicleTireData
{
    float latStiffX = 2.0f;
    float latStiffY = 17.904932f;
    float longitudinalStiffnessPerUnitGravity = 1000.0f;
    float camberStiffnessPerUnitGravity = 57.29578f;
    uint32_t type = 0;
};

// Smooths the tire load over the rest load: loads below minNormalisedLoad of the rest load give no
// force, above maxNormalisedLoad the load is capped at maxFilteredNormalisedLoad.
struct VehicleTireLoadFilterData
{
    float minNormalisedLoad = 0.0f;
    float maxNormalisedLoad = 10.0f;
    float maxFilteredNormalisedLoad = 10.0f;
};

// What the tire force function is given and what it returns (forces in newtons along the tire's
// longitudinal and lateral directions, the reaction torque on the wheel about its axle).
struct TireForceInput
{
    float friction = 0.0f;
    float longitudinalSlip = 0.0f;
    float lateralSlip = 0.0f;
    float camber = 0.0f;
    float wheelOmega = 0.0f;
    float wheelRadius = 0.0f;
    float restTireLoad = 0.0f;
    float normalisedTireLoad = 0.0f;
    float tireLoad = 0.0f;
    float gravity = 0.0f;
};

struct TireForceOutput
{
    float wheelTorque = 0.0f;
    float longitudinalForce = 0.0f;
    float lateralForce = 0.0f;
    float aligningMoment = 0.0f;
};

using TireForceFunction = void (*)(const void* shaderData, const TireForceInput& input, TireForceOutput& output);

// One wheel's settings. Offsets are in the actor's frame, measured from its centre of mass; the
// travel direction points from the body to the ground (unit length).
struct VehicleWheelSettings
{
    VehicleSuspensionData suspension;
    VehicleWheelData wheel;
    VehicleTireData tire;
    Vec3 travelDirection{0.0f, -1.0f, 0.0f};
    Vec3 wheelCentreOffset;
    Vec3 suspensionForceOffset;
    Vec3 tireForceOffset;
    // The record the suspension ray carries to the batch's pre-filter.
    FilterData queryFilter;
    // The actor's shape that shows the wheel, -1 for none.
    int32_t shapeMapping = -1;
    bool enabled = true;
};

// Sub-steps of the wheels' spin: belowCount below thresholdSpeed of longitudinal speed, else
// aboveCount.
struct VehicleSubStepConfig
{
    float thresholdSpeed = 5.0f;
    uint32_t belowCount = 3;
    uint32_t aboveCount = 1;
};

// A query result of one wheel after the vehicle update.
struct WheelQueryResult
{
    Vec3 suspensionLineStart;
    Vec3 suspensionLineDirection;
    float suspensionLineLength = 0.0f;
    bool isInAir = true;
    RigidActor* tireContactActor = nullptr;
    Shape* tireContactShape = nullptr;
    int32_t tireSurfaceType = -1;
    Vec3 tireContactPoint;
    Vec3 tireContactNormal;
    float tireFriction = 0.0f;
    float suspensionJounce = 0.0f;
    float suspensionSpringForce = 0.0f;
    Vec3 tireLongitudinalDirection;
    Vec3 tireLateralDirection;
    float longitudinalSlip = 0.0f;
    float lateralSlip = 0.0f;
    float steerAngle = 0.0f;
    // The wheel's pose in the actor's frame.
    Transform localPose;
};

struct VehicleWheelQueryResults
{
    WheelQueryResult* wheels = nullptr;
    uint32_t count = 0;
};

// The friction of each tire type on each surface type; a fresh table holds 1 everywhere.
class TireFrictionTable
{
public:
    static TireFrictionTable* create(uint32_t tireTypes, uint32_t surfaceTypes);
    void release();
    void setFriction(uint32_t surfaceType, uint32_t tireType, float friction);
    float getFriction(uint32_t surfaceType, uint32_t tireType) const;
    uint32_t getNbTireTypes() const { return m_TireTypes; }
    uint32_t getNbSurfaceTypes() const { return m_SurfaceTypes; }

private:
    TireFrictionTable() = default;
    ~TireFrictionTable() = default;
    uint32_t m_TireTypes = 0;
    uint32_t m_SurfaceTypes = 0;
    float* m_Friction = nullptr;
};

// The pre-filter of a batch: the ray's record and the record of the shape it reaches.
using BatchQueryPreFilterShader = QueryHitType (*)(FilterData queryFilterData, FilterData objectFilterData,
                                                   const void* constantBlock, uint32_t constantBlockSize,
                                                   uint32_t& hitFlags);

// One ray of a batch: its closest blocking hit, if any.
struct RaycastQueryResult
{
    RaycastHit block;
    bool hasBlock = false;
    void* userData = nullptr;
};

struct BatchQueryDesc
{
    // Capacity entries each; the result of the i-th ray lands in results[i]. Rays beyond the
    // capacity are dropped.
    RaycastQueryResult* raycastResults = nullptr;
    RaycastHit* raycastTouches = nullptr;
    uint32_t capacity = 0;
    BatchQueryPreFilterShader preFilterShader = nullptr;
    const void* filterShaderData = nullptr;
    uint32_t filterShaderDataSize = 0;
};

// Rays gathered and then run together against one scene: only shapes the pre-filter lets through
// count, and only blocking hits.
class BatchQuery
{
public:
    static BatchQuery* create(Scene& scene, const BatchQueryDesc& desc);
    void release();
    void raycast(const Vec3& origin, const Vec3& unitDir, float distance, const FilterData& filterData,
                 void* userData = nullptr);
    // Runs the gathered rays; returns how many results were written.
    uint32_t execute();
    const BatchQueryDesc& getDesc() const { return m_Desc; }

private:
    BatchQuery() = default;
    ~BatchQuery() = default;
    struct PendingRay
    {
        Vec3 origin;
        Vec3 direction;
        float distance = 0.0f;
        FilterData filterData;
        void* userData = nullptr;
    };
    Scene* m_Scene = nullptr;
    BatchQueryDesc m_Desc;
    PendingRay* m_Pending = nullptr;
    uint32_t m_PendingCount = 0;
};

// A vehicle of wheelCount wheel slots on a dynamic actor. Settings are edited in place; each slot
// keeps its spin, angle and suspension state between updates.
class VehicleNoDrive
{
public:
    // Null for a count of 0 or above kMaxVehicleWheels.
    static VehicleNoDrive* allocate(uint32_t wheelCount);
    void free();

    // Binds the vehicle to its actor; the settings are those already set on the slots.
    void setup(RigidDynamic& actor);
    // Wheels at rest: no spin, suspension at its rest length, no remembered jounce.
    void setToRestState();

    RigidDynamic* getActor() const { return m_Actor; }
    uint32_t getNbWheels() const { return m_WheelCount; }
    VehicleWheelSettings& wheel(uint32_t slot) { return m_Wheels[slot].settings; }
    const VehicleWheelSettings& wheel(uint32_t slot) const { return m_Wheels[slot].settings; }
    void setWheelUserData(uint32_t slot, void* data) { m_Wheels[slot].userData = data; }
    void* getWheelUserData(uint32_t slot) const { return m_Wheels[slot].userData; }
    void setWheelRotationSpeed(uint32_t slot, float speed) { m_Wheels[slot].rotationSpeed = speed; }
    float getWheelRotationSpeed(uint32_t slot) const { return m_Wheels[slot].rotationSpeed; }
    void setWheelRotationAngle(uint32_t slot, float angle) { m_Wheels[slot].rotationAngle = angle; }
    float getWheelRotationAngle(uint32_t slot) const { return m_Wheels[slot].rotationAngle; }
    void setTireForceShaderData(uint32_t slot, const void* data) { m_Wheels[slot].tireShaderData = data; }
    const void* getTireForceShaderData(uint32_t slot) const { return m_Wheels[slot].tireShaderData; }
    void setTireForceShader(TireForceFunction function) { m_TireForce = function; }
    TireForceFunction getTireForceShader() const { return m_TireForce; }
    void setMinLongitudinalSlipDenominator(float value) { m_MinLongitudinalSlipDenominator = value; }
    float getMinLongitudinalSlipDenominator() const { return m_MinLongitudinalSlipDenominator; }
    void setTireLoadFilter(const VehicleTireLoadFilterData& filter) { m_LoadFilter = filter; }
    const VehicleTireLoadFilterData& getTireLoadFilter() const { return m_LoadFilter; }
    void setSubStepCount(const VehicleSubStepConfig& config) { m_SubSteps = config; }
    const VehicleSubStepConfig& getSubStepCount() const { return m_SubSteps; }

    // The suspension ray of a slot in world space (from the wheel's top at maximum compression).
    void computeSuspensionRay(uint32_t slot, Vec3& origin, Vec3& direction, float& length) const;
    // Forces of one update; used by UpdateVehicles.
    void update(float dt, const Vec3& gravity, const TireFrictionTable& table, WheelQueryResult* results,
                uint32_t resultCount);
    // The batch result a slot's last suspension ray went to, null when none was cast.
    void setSuspensionHit(uint32_t slot, const RaycastQueryResult* hit) { m_Wheels[slot].ray = hit; }

private:
    VehicleNoDrive() = default;
    ~VehicleNoDrive() = default;
    struct Slot
    {
        VehicleWheelSettings settings;
        void* userData = nullptr;
        const void* tireShaderData = nullptr;
        float rotationSpeed = 0.0f;
        float rotationAngle = 0.0f;
        float jounce = 0.0f;
        bool hadContact = false;
        const RaycastQueryResult* ray = nullptr;
    };
    RigidDynamic* m_Actor = nullptr;
    uint32_t m_WheelCount = 0;
    Slot* m_Wheels = nullptr;
    TireForceFunction m_TireForce = nullptr;
    float m_MinLongitudinalSlipDenominator = 4.0f;
    VehicleTireLoadFilterData m_LoadFilter;
    VehicleSubStepConfig m_SubSteps;
};

// Casts the suspension ray of every enabled wheel of every vehicle through the batch, in vehicle
// and slot order; the results of wheels beyond the batch's capacity are left empty (in the air).
void VehicleSuspensionRaycasts(BatchQuery& batch, uint32_t vehicleCount, VehicleNoDrive* const* vehicles);
// Applies suspension and tire forces to each vehicle's actor from the last raycasts and writes one
// query result per slot into results[i] (when given).
void VehicleUpdates(float dt, const Vec3& gravity, const TireFrictionTable& table, uint32_t vehicleCount,
                    VehicleNoDrive* const* vehicles, const VehicleWheelQueryResults* results);

// Sprung masses that put the total mass's weight on the wheels so that the body rests level: they
// sum to totalMass and have no moment about the centre of mass (the origin) in the plane across
// gravity's axis (0 x, 1 y, 2 z). Of the many such sets the one nearest an even share is taken.
// False when no such set exists (results then hold the even share).
bool ComputeSprungMasses(uint32_t wheelCount, const Vec3* wheelOffsets, float totalMass, uint32_t gravityAxis,
                         float* sprungMasses);

} // namespace PhysicsKit
