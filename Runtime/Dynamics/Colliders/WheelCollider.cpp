/*
 * Simulates wheels as ray-cast suspensions grouped into one kit vehicle per rigidbody. A wheel
 * finds its body, takes a slot in that body's vehicle, or has the vehicle rebuilt one slot larger,
 * and from then on its setters write into that slot. The vehicles sit in one set, s_Set, whose
 * index is the vehicle number; UpdateWheelVehicles stamps changed numbers into the filter data,
 * casts the suspension rays and then steps the vehicles. The set must exist before vehicles can be
 * registered, and a wheel's m_Slot and m_Body are valid together or cleared together by
 * RemoveWheel.
 */
#include "Runtime/Dynamics/Colliders/WheelCollider.h"

#include "Platform/PhysicsKit/RigidActor.h"
#include "Platform/PhysicsKit/Scene.h"
#include "Platform/PhysicsKit/Shape.h"
#include "Platform/PhysicsKit/Vehicle.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <new>

namespace
{
constexpr uint32_t kSettingMetaFlag = 2048;
constexpr uint32_t kVectorNodeMetaFlag = 0x200000;
constexpr float kMinSize = 0.00001f;
constexpr float kMinDampingRate = 0.001f;
constexpr uint32_t kPositionAndRotation = kPositionChanged | kRotationChanged;
constexpr uint32_t kInitialVehicleCapacity = 256;
constexpr uint32_t kInitialWheelCapacity = 128;
constexpr uint32_t kWheelHeadroom = 32;
constexpr uint32_t kShapeBatch = 8;

const char* const kNoRigidbody = "WheelCollider requires an attached Rigidbody to function.";
const char* const kTooManyWheels = "Could not create wheel collider.  Maximum number of wheels per actor is 20.";
const char* const kCouldNotCreateActor =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";

// At least the floor; a NaN takes the floor too.
float AtLeast(float value, float floor)
{
    // The comparison is this way round so that a NaN, which fails it, falls to the floor.
    return value >= floor ? value : floor;
}

// A wheel size as it enters the vehicle: |value × scale|, at least the floor. One that is not finite
// takes the floor as a NaN does: an infinite suspension distance would make the travel limits
// infinity × 0, a NaN the solver then spreads through the body.
float ScaledSize(float value, float scale)
{
    const float size = std::fabs(value * scale);
    return std::isfinite(size) ? AtLeast(size, kMinSize) : kMinSize;
}

PhysicsKit::Vec3 Add(const PhysicsKit::Vec3& a, const PhysicsKit::Vec3& b, float scale)
{
    return {a.x + b.x * scale, a.y + b.y * scale, a.z + b.z * scale};
}

void TireForceOfCurves(const void* curves, const PhysicsKit::TireForceInput& input, PhysicsKit::TireForceOutput& output)
{
    // Without curves the output stays as the caller filled it.
    if (curves == nullptr)
        return;
    // The pointer is the address of a wheel's m_Friction array, so the forward curve comes first
    // and the sideways curve right behind it.
    const TireForces forces = WheelTireForce(static_cast<const WheelFrictionCurve*>(curves), input.friction,
                                             input.longitudinalSlip, input.lateralSlip, input.wheelRadius, input.tireLoad);
    output.wheelTorque = forces.wheelTorque;
    output.longitudinalForce = forces.longitudinalForce;
    output.lateralForce = forces.lateralForce;
    output.aligningMoment = forces.aligningMoment;
}

// The wheel query data: one block, its header first, then the results and the hits.
struct WheelQueryData
{
    PhysicsKit::RaycastQueryResult* results = nullptr;
    PhysicsKit::RaycastHit* hits = nullptr;
    PhysicsKit::BatchQueryPreFilterShader preFilter = nullptr;
    void* postFilter = nullptr;
    uint32_t capacity = 0;
};

// vehicles and results run in parallel, and the shared index is the vehicle number. Numbers have
// no gaps: removal moves the last vehicle into the hole.
struct WheelVehicleSet
{
    dynamic_array<PhysicsKit::VehicleNoDrive*> vehicles{kMemPhysics};
    dynamic_array<PhysicsKit::VehicleWheelQueryResults> results{kMemPhysics};
    // dirtyList holds the numbers to stamp and dirtyBits tells which entries still count. A number
    // can stay in the list after its bit is cleared; the update skips it.
    dynamic_array<int> dirtyList{kMemPhysics};
    dynamic_array<uint32_t> dirtyBits{kMemDefault};
    // The sum of the vehicles' slot counts, each rounded up to a multiple of 4. It sizes the query
    // buffers.
    uint32_t totalWheels = 0;
    WheelQueryData* queryData = nullptr;
    PhysicsKit::BatchQuery* batch = nullptr;
    PhysicsKit::TireFrictionTable* frictionTable = nullptr;
    PhysicsKit::Scene* scene = nullptr;

    bool DirtyBit(int number) const
    {
        // Number 37 is bit 5 of word 1. A word beyond the array reads as not dirty, and
        // SetDirtyBit grows the array when it needs to.
        const size_t word = size_t(number) / 32;
        return word < dirtyBits.size() && ((dirtyBits[word] >> (uint32_t(number) % 32)) & 1u) != 0;
    }
    void SetDirtyBit(int number, bool value)
    {
        const size_t word = size_t(number) / 32;
        if (word >= dirtyBits.size())
            dirtyBits.resize(word + 1, 0u);
        const uint32_t mask = 1u << (uint32_t(number) % 32);
        dirtyBits[word] = value ? (dirtyBits[word] | mask) : (dirtyBits[word] & ~mask);
    }
};

WheelVehicleSet* s_Set = nullptr;

void FreeQueryData()
{
    // The batch was created over the arrays inside the block, so it goes before the block does.
    if (s_Set->batch != nullptr)
        s_Set->batch->release();
    s_Set->batch = nullptr;
    if (s_Set->queryData != nullptr)
        FreeWithLabel(s_Set->queryData, kMemPhysics);
    s_Set->queryData = nullptr;
}

// Expects s_Set to have its scene and no query data: it overwrites both pointers without releasing
// what they held.
void AllocateQueryData(uint32_t wheels)
{
    const size_t size = sizeof(WheelQueryData) + wheels * (sizeof(PhysicsKit::RaycastQueryResult) + sizeof(PhysicsKit::RaycastHit));
    void* block = MallocWithLabel(size, kMemPhysics, 16, __FILE__, __LINE__);
    WheelQueryData* data = new (block) WheelQueryData();
    // The results start right behind the header and the hits right behind the last result, so a
    // single free releases everything.
    auto* results = reinterpret_cast<PhysicsKit::RaycastQueryResult*>(data + 1);
    auto* hits = reinterpret_cast<PhysicsKit::RaycastHit*>(results + wheels);
    for (uint32_t i = 0; i < wheels; ++i)
    {
        new (&results[i]) PhysicsKit::RaycastQueryResult();
        new (&hits[i]) PhysicsKit::RaycastHit();
    }
    data->results = results;
    data->hits = hits;
    data->preFilter = &WheelRaycastPreFilter;
    data->capacity = wheels;
    s_Set->queryData = data;
    PhysicsKit::BatchQueryDesc desc;
    desc.raycastResults = results;
    desc.raycastTouches = hits;
    desc.capacity = wheels;
    desc.preFilterShader = data->preFilter;
    s_Set->batch = PhysicsKit::BatchQuery::create(*s_Set->scene, desc);
}

uint32_t StampVehicleNumber(uint32_t word2, int number)
{
    // Stored as number + 1 in the upper half, so 0 there means no vehicle. Number 2 turns
    // 0x00000010 into 0x00030010; number -1 clears the upper half. The lower 16 bits are kept.
    return (uint32_t(number + 1) << 16) | (word2 & 0xffffu);
}

// The block is freed through FreeQueryResults, by whichever path retires the vehicle: rebuild,
// last wheel removed, or release of the set.
PhysicsKit::WheelQueryResult* AllocateQueryResults(uint32_t count)
{
    void* block = MallocWithLabel(sizeof(PhysicsKit::WheelQueryResult) * count, kMemPhysics, 16, __FILE__, __LINE__);
    auto* results = static_cast<PhysicsKit::WheelQueryResult*>(block);
    for (uint32_t i = 0; i < count; ++i)
        new (&results[i]) PhysicsKit::WheelQueryResult();
    return results;
}

void FreeQueryResults(PhysicsKit::WheelQueryResult* results)
{
    if (results != nullptr)
        FreeWithLabel(results, kMemPhysics);
}
} // namespace

// The vehicle set --------------------------------------------------------------------------------

void CreateWheelVehicleSet(PhysicsKit::Scene& scene)
{
    // A second call replaces the old set, and bodies still holding vehicles from it are detached.
    ReleaseWheelVehicleSet();
    s_Set = new WheelVehicleSet();
    // The scene must be in place before AllocateQueryData, which creates the batch on it.
    s_Set->scene = &scene;
    s_Set->vehicles.reserve(kInitialVehicleCapacity);
    s_Set->results.reserve(kInitialVehicleCapacity);
    s_Set->dirtyList.reserve(kInitialVehicleCapacity);
    s_Set->dirtyBits.resize(kInitialVehicleCapacity / 32, 0u);
    s_Set->totalWheels = 0;
    AllocateQueryData(kInitialWheelCapacity);
    s_Set->frictionTable = PhysicsKit::TireFrictionTable::create(1, 1);
}

void ReleaseWheelVehicleSet()
{
    if (s_Set == nullptr)
        return;
    FreeQueryData();
    if (s_Set->frictionTable != nullptr)
        s_Set->frictionTable->release();
    for (size_t i = 0; i < s_Set->vehicles.size(); ++i)
    {
        PhysicsKit::VehicleNoDrive* vehicle = s_Set->vehicles[i];
        // The body forgets the vehicle; its wheels find none left to leave.
        if (vehicle->getActor() != nullptr)
        {
            // The body has to drop its pointers before the results and the vehicle are freed
            // below. Wheels keep their slot numbers, but RegisteredVehicle then returns null, so
            // their setters just store values.
            if (auto* body = static_cast<Rigidbody*>(vehicle->getActor()->userData))
                body->SetVehicle(nullptr, nullptr, -1);
        }
        FreeQueryResults(s_Set->results[i].wheels);
        vehicle->free();
    }
    delete s_Set;
    s_Set = nullptr;
}

int AddWheelVehicle(PhysicsKit::VehicleNoDrive& vehicle, PhysicsKit::WheelQueryResult* results, uint32_t slotCount)
{
    // Without a set the caller gets -1, which StampVehicleNumber turns into the mark for no
    // vehicle.
    if (s_Set == nullptr)
        return -1;
    // Because the total is already a multiple of 4, this adds the slot count rounded up: a 5-slot
    // vehicle raises it from 4 to 12.
    s_Set->totalWheels = (s_Set->totalWheels + slotCount + 3) & ~3u;
    const int number = int(s_Set->vehicles.size());
    s_Set->vehicles.push_back(&vehicle);
    s_Set->results.push_back({results, slotCount});
    // New vehicles start dirty, since their body's shapes do not carry the number yet.
    MarkWheelVehicleDirty(number);
    return number;
}

void RemoveWheelVehicle(PhysicsKit::VehicleNoDrive& vehicle, int number)
{
    // The vehicle must really sit at this number, so a stale or repeated call removes nothing.
    if (s_Set == nullptr || number < 0 || size_t(number) >= s_Set->vehicles.size() || s_Set->vehicles[size_t(number)] != &vehicle)
        return;
    const uint32_t slots = s_Set->results[size_t(number)].count;
    // Rounding down undoes the rounding up in AddWheelVehicle: 12 less 5 is 7, which gives 4
    // again.
    s_Set->totalWheels = (s_Set->totalWheels >= slots ? s_Set->totalWheels - slots : 0u) & ~3u;
    const int last = int(s_Set->vehicles.size()) - 1;
    if (number != last)
    {
        PhysicsKit::VehicleNoDrive* moved = s_Set->vehicles[size_t(last)];
        s_Set->vehicles[size_t(number)] = moved;
        s_Set->results[size_t(number)] = s_Set->results[size_t(last)];
        // The moved vehicle's shapes and wheels still carry the old number, so it has to be
        // stamped again before the next ray casts.
        MarkWheelVehicleDirty(number);
        // The body is found through the actor, so a vehicle must be set up on its actor before it
        // can be moved here; otherwise its body would keep the old number.
        if (moved->getActor() != nullptr)
        {
            if (auto* body = static_cast<Rigidbody*>(moved->getActor()->userData))
                body->SetVehicleNumber(number);
        }
    }
    // The last number no longer exists. Clearing the bit disables any entry for it in dirtyList,
    // and lets a later vehicle with that number be marked afresh.
    s_Set->SetDirtyBit(last, false);
    s_Set->vehicles.pop_back();
    s_Set->results.pop_back();
}

void MarkWheelVehicleDirty(int number)
{
    // The bit keeps a number that is already waiting from being queued twice.
    if (s_Set == nullptr || number < 0 || s_Set->DirtyBit(number))
        return;
    s_Set->dirtyList.push_back(number);
    s_Set->SetDirtyBit(number, true);
}

int GetWheelVehicleCount()
{
    return s_Set != nullptr ? int(s_Set->vehicles.size()) : 0;
}

PhysicsKit::VehicleNoDrive* GetWheelVehicle(int number)
{
    if (s_Set == nullptr || number < 0 || size_t(number) >= s_Set->vehicles.size())
        return nullptr;
    return s_Set->vehicles[size_t(number)];
}

uint32_t GetTotalWheelCount()
{
    return s_Set != nullptr ? s_Set->totalWheels : 0;
}

void ForgetWheelContactsWithCollider(const Collider& collider)
{
    // Matching is by shape address, so this has to run while the collider still has its shape.
    if (s_Set == nullptr || collider.GetShape() == nullptr)
        return;
    const PhysicsKit::Shape* shape = collider.GetShape();
    for (const PhysicsKit::VehicleWheelQueryResults& entry : s_Set->results)
    {
        for (uint32_t i = 0; i < entry.count; ++i)
        {
            PhysicsKit::WheelQueryResult& result = entry.wheels[i];
            if (result.tireContactShape != shape)
                continue;
            // Drops the stored pointers and reports the wheel as airborne, so nobody follows them
            // to a shape that has gone.
            result.tireContactShape = nullptr;
            result.tireContactActor = nullptr;
            result.isInAir = true;
        }
    }
}

void UpdateSprungMasses(PhysicsKit::VehicleNoDrive& vehicle, float totalMass)
{
    PhysicsKit::Vec3 offsets[PhysicsKit::kMaxVehicleWheels];
    uint32_t slots[PhysicsKit::kMaxVehicleWheels];
    uint32_t count = 0;
    for (uint32_t slot = 0; slot < vehicle.getNbWheels(); ++slot)
    {
        if (!vehicle.wheel(slot).enabled)
            continue;
        // The offsets are refreshed first because the mass split below is computed from them.
        if (auto* wheel = static_cast<WheelCollider*>(vehicle.getWheelUserData(slot)))
            wheel->UpdateWheelOffsets();
        // Enabled wheels are packed together, and slots leads back: with slot 1 of 3 disabled,
        // entries 0 and 1 stand for slots 0 and 2.
        offsets[count] = vehicle.wheel(slot).wheelCentreOffset;
        slots[count++] = slot;
    }
    if (count == 0)
        return;
    float masses[PhysicsKit::kMaxVehicleWheels];
    PhysicsKit::ComputeSprungMasses(count, offsets, totalMass, 1, masses);
    bool negative = false;
    for (uint32_t i = 0; i < count; ++i)
        negative = negative || masses[i] < 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        // One negative share discards the whole solution in favour of an even split, so 1200 over
        // 4 wheels gives 300 each. The floor then also replaces a zero or NaN share.
        const float mass = negative ? totalMass / float(count) : masses[i];
        vehicle.wheel(slots[i]).suspension.sprungMass = AtLeast(mass, kMinSize);
    }
}

// The order is fixed: numbers first, then buffers large enough for the wheels, then the rays, then
// the step that uses their results.
void UpdateWheelVehicles(float dt)
{
    if (s_Set == nullptr)
        return;
    for (int number : s_Set->dirtyList)
    {
        // Skips entries whose vehicle was removed since they were queued, and a repeat of a number
        // handled earlier in this loop.
        if (!s_Set->DirtyBit(number) || size_t(number) >= s_Set->vehicles.size())
            continue;
        s_Set->SetDirtyBit(number, false);
        PhysicsKit::VehicleNoDrive& vehicle = *s_Set->vehicles[size_t(number)];
        if (PhysicsKit::RigidDynamic* actor = vehicle.getActor())
        {
            PhysicsKit::Shape* shapes[kShapeBatch];
            const uint32_t total = actor->getNbShapes();
            // Reads the shapes in batches: 10 shapes take one pass of 8 and one of 2.
            for (uint32_t start = 0; start < total; start += kShapeBatch)
            {
                const uint32_t got = actor->getShapes(shapes, kShapeBatch, start);
                for (uint32_t i = 0; i < got; ++i)
                {
                    PhysicsKit::FilterData data = shapes[i]->getQueryFilterData();
                    // Shapes and wheels of one vehicle carry the same number, and the pre-filter
                    // relies on that to keep wheel rays from hitting their own body.
                    data.word2 = StampVehicleNumber(data.word2, number);
                    shapes[i]->setQueryFilterData(data);
                }
            }
        }
        for (uint32_t slot = 0; slot < vehicle.getNbWheels(); ++slot)
        {
            PhysicsKit::FilterData& data = vehicle.wheel(slot).queryFilter;
            data.word2 = StampVehicleNumber(data.word2, number);
        }
    }
    s_Set->dirtyList.clear();
    for (uint32_t& word : s_Set->dirtyBits)
        word = 0;

    if (s_Set->queryData == nullptr || s_Set->queryData->capacity < s_Set->totalWheels)
    {
        FreeQueryData();
        // The spare room avoids a new allocation for each added wheel: a total of 132 against a
        // capacity of 128 gives 164.
        AllocateQueryData(s_Set->totalWheels + kWheelHeadroom);
    }
    if (s_Set->vehicles.empty() || s_Set->batch == nullptr || s_Set->frictionTable == nullptr)
        return;
    const uint32_t count = uint32_t(s_Set->vehicles.size());
    PhysicsKit::VehicleSuspensionRaycasts(*s_Set->batch, count, s_Set->vehicles.data());
    PhysicsKit::VehicleUpdates(dt, s_Set->scene->getGravity(), *s_Set->frictionTable, count, s_Set->vehicles.data(),
                               s_Set->results.data());
}

PhysicsKit::QueryHitType WheelRaycastPreFilter(PhysicsKit::FilterData query, PhysicsKit::FilterData object, const void*,
                                               uint32_t, uint32_t&)
{
    const uint32_t vehicle = query.word2 >> 16;
    // Skips the wheel's own vehicle. The test for 0 is needed because objects without a vehicle
    // share that value and would otherwise count as one vehicle.
    if (vehicle != 0 && vehicle == (object.word2 >> 16))
        return PhysicsKit::kQueryHitNone;
    // Words 1 and 3 hold the address of the wheel component. Both are 0 once RemoveWheel has
    // cleared the slot's filter, so a disabled slot hits nothing.
    if (query.word1 == 0 && query.word3 == 0)
        return PhysicsKit::kQueryHitNone;
    const Collider* other = Collider::FromFilterData(object);
    // Triggers do not carry a wheel; the ray goes on to what lies behind them.
    if (other != nullptr && other->SupportsIsTrigger() && other->GetIsTrigger())
        return PhysicsKit::kQueryHitNone;
    if (((query.word2 | object.word2) & 16u) != 0)
        return PhysicsKit::kQueryHitNone;
    if (const PhysicsManager* manager = GetPhysicsManagerPtr())
    {
        // A shape's word 0 carries its report flags above the layer.
        if (manager->GetIgnoreLayerCollision(int(query.word0 & 31u), int(object.word0 & 31u)) ||
            manager->GetIgnoreCollision(query, object))
            return PhysicsKit::kQueryHitNone;
    }
    return PhysicsKit::kQueryHitBlock;
}

// The component ----------------------------------------------------------------------------------

WheelCollider::WheelCollider(MemoryLabel label) : Collider(label)
{
}

WheelCollider::~WheelCollider() = default;

void WheelCollider::InitializeClass()
{
    if (GetMessageHandler() == nullptr)
        return;
    RegisterClassMessageHandler(kClassID, kOnLayersChanged, &WheelCollider::OnLayersChanged, 0);
    RegisterClassMessageHandler(kClassID, kForceRecreateCollider, &WheelCollider::OnForceRecreate, 0);
    // The change mask travels as the message's integer, which OnTransformChanged reads back.
    RegisterClassMessageHandler(kClassID, kOnTransformChanged, &WheelCollider::OnTransformChanged, kMessageParamInt);
}

template <class TransferFunction>
void WheelCollider::Transfer(TransferFunction& transfer)
{
    // Neither a material nor a trigger flag: the wheel's own fields come before the enabled flag.
    Component::Transfer(transfer);
    StoredVector3f<kVectorNodeMetaFlag> center{&m_Center};
    // This order is the order of the stored fields, so moving a line changes the data layout.
    transfer.Transfer(center, "m_Center");
    transfer.Transfer(m_Radius, "m_Radius", kSettingMetaFlag);
    transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring", kSettingMetaFlag);
    transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance", kSettingMetaFlag);
    transfer.Transfer(m_ForceAppPointDistance, "m_ForceAppPointDistance", kSettingMetaFlag);
    transfer.Transfer(m_Mass, "m_Mass", kSettingMetaFlag);
    transfer.Transfer(m_WheelDampingRate, "m_WheelDampingRate", kSettingMetaFlag);
    // Index 0 is forward and index 1 sideways, here and wherever the curves are used.
    transfer.Transfer(m_Friction[0], "m_ForwardFriction");
    transfer.Transfer(m_Friction[1], "m_SidewaysFriction");
    TransferEnabled(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(WheelCollider)

void WheelCollider::CheckConsistency()
{
    Super::CheckConsistency();
    // A NaN target would put NaN travel limits into the vehicle: it becomes 0.
    float& target = m_SuspensionSpring.targetPosition;
    target = target >= 0.0f ? (target > 1.0f ? 1.0f : target) : 0.0f;
}

void WheelCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    // These values must match those in Reset. This one sets the fields alone; Reset goes through
    // the setters and so reaches a live vehicle.
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Radius = 0.5f;
    m_SuspensionSpring = JointSpring{35000.0f, 4500.0f, 0.5f};
    m_SuspensionDistance = 0.3f;
    m_ForceAppPointDistance = 0.0f;
    m_Mass = 20.0f;
    m_WheelDampingRate = 0.25f;
    m_Friction[0] = WheelFrictionCurve{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    m_Friction[1] = WheelFrictionCurve{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
}

void WheelCollider::Reset()
{
    Super::Reset();
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
    SetRadius(0.5f);
    SetSuspensionSpring(JointSpring{35000.0f, 4500.0f, 0.5f});
    SetSuspensionDistance(0.3f);
    SetForceAppPointDistance(0.0f);
    SetMass(20.0f);
    SetWheelDampingRate(0.25f);
    SetForwardFriction(WheelFrictionCurve{0.4f, 1.0f, 0.8f, 0.5f, 1.0f});
    SetSidewaysFriction(WheelFrictionCurve{0.2f, 1.0f, 0.5f, 0.75f, 1.0f});
}

void WheelCollider::CleanupBeforeDestroy()
{
    // The slot refers to this component as its user data, so it must be given up before the object
    // goes.
    RemoveWheel();
    Super::CleanupBeforeDestroy();
}

void WheelCollider::InitializeAfterLoad(int awakeMode)
{
    if (m_Slot >= 0)
    {
        // Loading wrote the fields directly. Setting each to itself pushes it into the vehicle and
        // applies the lower limits that SetMass and SetWheelDampingRate enforce.
        SetCenter(m_Center);
        SetRadius(m_Radius);
        SetSuspensionSpring(m_SuspensionSpring);
        SetSuspensionDistance(m_SuspensionDistance);
        SetForceAppPointDistance(m_ForceAppPointDistance);
        SetMass(m_Mass);
        SetWheelDampingRate(m_WheelDampingRate);
        SetForwardFriction(m_Friction[0]);
        SetSidewaysFriction(m_Friction[1]);
    }
    Super::InitializeAfterLoad(awakeMode);
}

float WheelCollider::ScaledRadius() const
{
    // The vertical scale alone counts: radius 0.5 under a y scale of -2 gives 1, whatever x and z
    // are.
    return ScaledSize(m_Radius, GetScale().y);
}

float WheelCollider::ScaledSuspensionDistance() const
{
    return ScaledSize(m_SuspensionDistance, GetScale().y);
}

float WheelCollider::ScaledForceAppPointDistance() const
{
    // Unlike the two sizes above, this one has no floor and keeps its sign, so 0 stays 0.
    return m_ForceAppPointDistance * std::fabs(GetScale().y);
}

Rigidbody* WheelCollider::FindBody(Rigidbody* ignore) const
{
    GameObject& gameObject = GetGameObject();
    Component* own = gameObject.QueryComponentByClassId(Rigidbody::kClassID);
    // The nearest body wins, starting with the wheel's own object; an ignored one is passed over
    // and the search climbs on.
    if (own != nullptr && own != ignore)
        return static_cast<Rigidbody*>(own);
    for (Transform* parent = gameObject.GetTransform().GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        Component* body = parent->GetGameObject().QueryComponentByClassId(Rigidbody::kClassID);
        if (body != nullptr && body != ignore)
            return static_cast<Rigidbody*>(body);
    }
    return nullptr;
}

void WheelCollider::CreateWheel(Rigidbody* ignore)
{
    // Leaves the old slot first, since the wheel may be about to join another body.
    if (m_Slot >= 0)
        RemoveWheel();
    Rigidbody* body = FindBody(ignore);
    if (body == nullptr)
    {
        LogMessage(kNoRigidbody, 0, "", 0, kLogScriptingWarning, GetInstanceID(), 0, 0);
        return;
    }
    AttachWheel(*body);
}

int WheelCollider::EnsureWheel()
{
    // Creates the wheel on demand. The result is still -1 when the component is inactive, no body
    // was found or the vehicle is full.
    if (m_Slot < 0 && IsActiveAndEnabled())
        CreateWheel(nullptr);
    return m_Slot;
}

void WheelCollider::AttachWheel(Rigidbody& body)
{
    // The vehicle is set up on the body's actor, so that has to exist first.
    body.CreateActor(true);
    if (body.GetActor() == nullptr)
    {
        LogMessage(kCouldNotCreateActor, 0, "", 0, kLogError, GetInstanceID(), 0, 0);
        return;
    }
    // Set before the slot is filled, because UpdateWheelOffsets reaches the vehicle through
    // m_Body.
    m_Body = &body;
    PhysicsKit::VehicleNoDrive* vehicle = body.GetVehicle();
    if (vehicle != nullptr)
    {
        for (uint32_t slot = 0; slot < vehicle->getNbWheels(); ++slot)
        {
            // A slot left by a removed wheel is reused, which avoids rebuilding the vehicle.
            if (vehicle->wheel(slot).enabled)
                continue;
            InitWheel(body, *vehicle, int(slot));
            MarkWheelVehicleDirty(body.GetVehicleNumber());
            return;
        }
    }
    AddWheelToVehicle(body);
}

// The slot count is fixed when a vehicle is allocated, so one more wheel means a new vehicle: the
// old slots and their state are copied over, this wheel takes the last slot, and the old vehicle
// is retired at the end.
void WheelCollider::AddWheelToVehicle(Rigidbody& body)
{
    PhysicsKit::VehicleNoDrive* old = body.GetVehicle();
    PhysicsKit::WheelQueryResult* oldResults = body.GetWheelQueryResults();
    const int oldNumber = body.GetVehicleNumber();
    const uint32_t n = old != nullptr ? old->getNbWheels() : 0;
    if (n == uint32_t(kMaxWheelsPerBody))
    {
        LogMessage(kTooManyWheels, 0, "", 0, kLogError, GetInstanceID(), 0, 0);
        // Undoes the assignment in AttachWheel, so the refused wheel holds neither body nor slot.
        m_Body = nullptr;
        return;
    }
    PhysicsKit::VehicleNoDrive* vehicle = PhysicsKit::VehicleNoDrive::allocate(n + 1);
    PhysicsKit::WheelQueryResult* results = AllocateQueryResults(n + 1);
    for (uint32_t i = 0; i < n; ++i)
        results[i] = oldResults[i];
    const int number = AddWheelVehicle(*vehicle, results, n + 1);
    // The body must point to the new vehicle before InitWheel, which measures offsets and reads
    // the vehicle number through it. The old pointers were saved above for the copy and the
    // release.
    body.SetVehicle(vehicle, results, number);
    m_Slot = int(n);

    vehicle->setMinLongitudinalSlipDenominator(4.0f);
    if (old != nullptr)
        vehicle->setTireLoadFilter(old->getTireLoadFilter());
    for (uint32_t i = 0; i < n; ++i)
    {
        vehicle->wheel(i) = old->wheel(i);
        // The copied filter still carries the old vehicle's number in its upper half.
        vehicle->wheel(i).queryFilter.word2 = StampVehicleNumber(old->wheel(i).queryFilter.word2, number);
        vehicle->setWheelUserData(i, old->getWheelUserData(i));
    }
    // The actor first: the offsets of the new slot are measured on it.
    vehicle->setup(*body.GetActor());
    InitWheel(body, *vehicle, int(n));
    vehicle->setToRestState();
    for (uint32_t i = 0; i < n; ++i)
    {
        // Spin is restored after setToRestState, so the wheels that were already there keep
        // turning when another joins.
        vehicle->setWheelRotationSpeed(i, old->getWheelRotationSpeed(i));
        vehicle->setWheelRotationAngle(i, old->getWheelRotationAngle(i));
        vehicle->setTireForceShaderData(i, old->getTireForceShaderData(i));
    }
    // The vehicle gets the address of the curves, not their values, so m_Friction has to stay in
    // place while the wheel is in use.
    vehicle->setTireForceShaderData(n, &m_Friction[0]);
    vehicle->setTireForceShader(&TireForceOfCurves);
    if (old != nullptr)
    {
        // The new vehicle was added last, so removing the old one moves it, or whichever is last
        // by now, into oldNumber and corrects the body's number. That lookup needs the actor link
        // made by setup above.
        RemoveWheelVehicle(*old, oldNumber);
        old->free();
        FreeQueryResults(oldResults);
    }
}

PhysicsKit::FilterData WheelCollider::QueryFilterData(int vehicleNumber) const
{
    const uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(this));
    PhysicsKit::FilterData data;
    data.word0 = GetGameObject().GetLayer();
    // The component's address is split into a low and a high half; the word between them is left
    // for the vehicle number.
    data.word1 = uint32_t(address);
    data.word3 = uint32_t(address >> 32);
    data.word2 = StampVehicleNumber(0, vehicleNumber);
    return data;
}

// Fills one slot from the component's fields. m_Slot, the travel direction and the user data must
// be set before the offset and mass updates that read them.
void WheelCollider::InitWheel(Rigidbody& body, PhysicsKit::VehicleNoDrive& vehicle, int slot)
{
    PhysicsKit::VehicleWheelSettings& settings = vehicle.wheel(uint32_t(slot));
    settings.enabled = true;
    vehicle.setSubStepCount({5.0f, 5, 1});
    m_Slot = slot;
    const float d = ScaledSuspensionDistance();
    const float r = ScaledRadius();
    const float target = m_SuspensionSpring.targetPosition;
    settings.suspension = PhysicsKit::VehicleSuspensionData();
    settings.suspension.springStrength = m_SuspensionSpring.spring;
    settings.suspension.springDamperRate = m_SuspensionSpring.damper;
    // The target divides the travel: a distance of 0.3 with target 0.25 allows 0.225 up and 0.075
    // down.
    settings.suspension.maxCompression = d * (1.0f - target);
    settings.suspension.maxDroop = d * target;
    // A placeholder: UpdateSprungMasses below replaces it with this wheel's share.
    settings.suspension.sprungMass = body.GetMass();
    settings.wheel = PhysicsKit::VehicleWheelData();
    settings.wheel.radius = r;
    settings.wheel.width = 0.1f;
    settings.wheel.mass = AtLeast(m_Mass, kMinSize);
    settings.wheel.moi = 0.5f * settings.wheel.mass * r * r;
    settings.tire = PhysicsKit::VehicleTireData();
    settings.travelDirection = {0.0f, -1.0f, 0.0f};
    UpdateWheelOffsets();
    vehicle.setWheelUserData(uint32_t(slot), this);
    settings.shapeMapping = -1;
    settings.queryFilter = QueryFilterData(body.GetVehicleNumber());
    // Runs over the whole vehicle, because a new wheel changes the share of each of the others.
    UpdateSprungMasses(vehicle, body.GetMass());
    vehicle.setTireForceShaderData(uint32_t(slot), &m_Friction[0]);
}

PhysicsKit::VehicleNoDrive* WheelCollider::RegisteredVehicle() const
{
    if (m_Slot < 0 || m_Body == nullptr || m_Body->GetActor() == nullptr)
        return nullptr;
    PhysicsKit::VehicleNoDrive* vehicle = m_Body->GetVehicle();
    // The slot is checked against the current vehicle, since the body may have dropped or replaced
    // the one this wheel joined. The setters rely on a non-null result to mean that m_Body and
    // m_Slot can be used.
    return vehicle != nullptr && uint32_t(m_Slot) < vehicle->getNbWheels() ? vehicle : nullptr;
}

void WheelCollider::UpdateWheelOffsets()
{
    if (m_Slot < 0 || m_Body == nullptr || m_Body->GetVehicle() == nullptr)
        return;
    PhysicsKit::VehicleNoDrive& vehicle = *m_Body->GetVehicle();
    if (uint32_t(m_Slot) >= vehicle.getNbWheels())
        return;
    Vector3f bodyPosition;
    Quaternionf bodyRotation;
    m_Body->GetGameObject().GetTransform().GetPositionAndRotation(bodyPosition, bodyRotation);
    // The kit offsets are relative to the centre of mass in the body's own axes, so the wheel
    // centre is taken to world space, made relative and rotated back.
    const Vector3f centreOfMass = bodyPosition + RotateVectorByQuat(bodyRotation, m_Body->GetCenterOfMass());
    const Vector3f wheelCentre = GetGameObject().GetTransform().TransformPoint(m_Center);
    const Vector3f p = RotateVectorByQuat(Conjugate(bodyRotation), wheelCentre - centreOfMass);
    PhysicsKit::VehicleWheelSettings& settings = vehicle.wheel(uint32_t(m_Slot));
    const float d = ScaledSuspensionDistance();
    // The resting wheel hangs below m_Center by exactly the compression travel: 0.3 with target
    // 0.5 puts it 0.15 lower, so full compression brings it back to m_Center.
    settings.wheelCentreOffset = Add(ToKit(p), settings.travelDirection, d * (1.0f - m_SuspensionSpring.targetPosition));
    UpdateForceOffsets(vehicle);
}

void WheelCollider::UpdateForceOffsets(PhysicsKit::VehicleNoDrive& vehicle)
{
    PhysicsKit::VehicleWheelSettings& settings = vehicle.wheel(uint32_t(m_Slot));
    // With distance 0 the forces act at the bottom of the wheel. Radius 0.5 and distance 0.2 put
    // them 0.3 below its centre; a larger distance raises the point.
    const PhysicsKit::Vec3 offset =
        Add(settings.wheelCentreOffset, settings.travelDirection, ScaledRadius() - ScaledForceAppPointDistance());
    settings.suspensionForceOffset = offset;
    settings.tireForceOffset = offset;
}

void WheelCollider::UpdateWheelSize(PhysicsKit::VehicleNoDrive& vehicle)
{
    PhysicsKit::VehicleWheelData& wheel = vehicle.wheel(uint32_t(m_Slot)).wheel;
    const float r = ScaledRadius();
    wheel.radius = r;
    // The inertia of a solid cylinder about its axle: mass 20 and radius 0.5 give 2.5. It uses the
    // mass already in the slot, so a new mass has to be stored there first.
    wheel.moi = 0.5f * wheel.mass * r * r;
}

void WheelCollider::UpdateSuspensionTravel(PhysicsKit::VehicleNoDrive& vehicle)
{
    PhysicsKit::VehicleSuspensionData& suspension = vehicle.wheel(uint32_t(m_Slot)).suspension;
    const float d = ScaledSuspensionDistance();
    suspension.maxCompression = d * (1.0f - m_SuspensionSpring.targetPosition);
    // The two limits add up to the scaled distance, as long as the target lies in 0 to 1.
    suspension.maxDroop = d * m_SuspensionSpring.targetPosition;
}

void WheelCollider::RemoveWheel()
{
    if (m_Slot >= 0 && m_Body != nullptr && m_Body->GetVehicle() != nullptr)
    {
        PhysicsKit::VehicleNoDrive& vehicle = *m_Body->GetVehicle();
        if (uint32_t(m_Slot) < vehicle.getNbWheels())
        {
            vehicle.setWheelUserData(uint32_t(m_Slot), nullptr);
            // The slot is disabled rather than cut out, so the other wheels keep their slot
            // indices.
            vehicle.wheel(uint32_t(m_Slot)).enabled = false;
            // An empty filter makes the pre-filter reject every hit for this slot.
            vehicle.wheel(uint32_t(m_Slot)).queryFilter = PhysicsKit::FilterData();
        }
        bool anyEnabled = false;
        for (uint32_t slot = 0; slot < vehicle.getNbWheels(); ++slot)
            anyEnabled = anyEnabled || vehicle.wheel(slot).enabled;
        // The last wheel takes the vehicle with it. Unregistering comes before the free, and the
        // results pointer is read before SetVehicle clears it on the body.
        if (!anyEnabled)
        {
            RemoveWheelVehicle(vehicle, m_Body->GetVehicleNumber());
            PhysicsKit::WheelQueryResult* results = m_Body->GetWheelQueryResults();
            vehicle.free();
            FreeQueryResults(results);
            m_Body->SetVehicle(nullptr, nullptr, -1);
        }
    }
    // Done on every path, including when the body has already lost its vehicle because the set was
    // released.
    m_Slot = -1;
    m_Body = nullptr;
}

void WheelCollider::TransformChanged(uint32_t changeMask)
{
    if ((changeMask & kParentChanged) != 0)
    {
        // A new parent matters when it leads to a different body; the wheel then moves over to
        // that one.
        if (FindBody(nullptr) != m_Body && IsActiveAndEnabled())
            CreateWheel(nullptr);
        return;
    }
    PhysicsKit::VehicleNoDrive* vehicle = RegisteredVehicle();
    if (vehicle == nullptr)
        return;
    UpdateWheelOffsets();
    // Moving one wheel shifts the load on the others, so the masses are split again for the whole
    // vehicle.
    UpdateSprungMasses(*vehicle, m_Body->GetMass());
    if ((changeMask & kScaleChanged) != 0)
    {
        // Sizes depend on scale alone, so a plain move or turn skips them.
        UpdateWheelSize(*vehicle);
        UpdateSuspensionTravel(*vehicle);
    }
    m_Body->WakeUp();
}

void WheelCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (RegisteredVehicle() == nullptr)
        return;
    // A moved centre is treated as a move of the transform. The mask leaves out parent and scale,
    // so neither of those branches runs.
    TransformChanged(kPositionAndRotation);
    m_Body->WakeUp();
}

void WheelCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (PhysicsKit::VehicleNoDrive* vehicle = RegisteredVehicle())
    {
        // The radius sets how far below the wheel centre the forces act; the centre itself does
        // not depend on it, so the full offset update is not needed.
        UpdateForceOffsets(*vehicle);
        UpdateWheelSize(*vehicle);
        m_Body->WakeUp();
    }
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring)
{
    m_SuspensionSpring = spring;
    if (PhysicsKit::VehicleNoDrive* vehicle = RegisteredVehicle())
    {
        // The target position is part of the wheel centre offset as well as of the travel limits,
        // so both are recomputed.
        UpdateWheelOffsets();
        PhysicsKit::VehicleSuspensionData& suspension = vehicle->wheel(uint32_t(m_Slot)).suspension;
        suspension.springStrength = spring.spring;
        suspension.springDamperRate = spring.damper;
        UpdateSuspensionTravel(*vehicle);
        m_Body->WakeUp();
    }
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    m_SuspensionDistance = distance;
    if (PhysicsKit::VehicleNoDrive* vehicle = RegisteredVehicle())
    {
        UpdateWheelOffsets();
        UpdateSuspensionTravel(*vehicle);
        m_Body->WakeUp();
    }
}

void WheelCollider::SetForceAppPointDistance(float distance)
{
    m_ForceAppPointDistance = distance;
    if (PhysicsKit::VehicleNoDrive* vehicle = RegisteredVehicle())
    {
        UpdateForceOffsets(*vehicle);
        m_Body->WakeUp();
    }
}

void WheelCollider::SetMass(float mass)
{
    m_Mass = AtLeast(mass, kMinSize);
    if (PhysicsKit::VehicleNoDrive* vehicle = RegisteredVehicle())
    {
        // Stored before UpdateWheelSize, which derives the inertia from the slot's mass.
        vehicle->wheel(uint32_t(m_Slot)).wheel.mass = m_Mass;
        UpdateWheelSize(*vehicle);
        m_Body->WakeUp();
    }
}

void WheelCollider::SetWheelDampingRate(float rate)
{
    m_WheelDampingRate = AtLeast(rate, kMinDampingRate);
    if (PhysicsKit::VehicleNoDrive* vehicle = RegisteredVehicle())
    {
        vehicle->wheel(uint32_t(m_Slot)).wheel.dampingRate = m_WheelDampingRate;
        m_Body->WakeUp();
    }
}

void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    // Storing is enough: the vehicle holds the address of these curves and reads the new values at
    // its next step.
    m_Friction[0] = curve;
    if (RegisteredVehicle() != nullptr)
        m_Body->WakeUp();
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    // Reaches the vehicle through the same address, as the second element of the array.
    m_Friction[1] = curve;
    if (RegisteredVehicle() != nullptr)
        m_Body->WakeUp();
}

void WheelCollider::OnLayersChanged(Object& receiver, int32_t, MessagePayload&)
{
    WheelCollider& self = static_cast<WheelCollider&>(receiver);
    // Replaces the layer word alone, so the component address and vehicle number in the other
    // words stay valid.
    if (PhysicsKit::VehicleNoDrive* vehicle = self.RegisteredVehicle())
        vehicle->wheel(uint32_t(self.m_Slot)).queryFilter.word0 = self.GetGameObject().GetLayer();
}

void WheelCollider::OnForceRecreate(Object& receiver, int32_t, MessagePayload&)
{
    WheelCollider& self = static_cast<WheelCollider&>(receiver);
    if (self.IsActiveAndEnabled())
        self.CreateWheel(nullptr);
}

void WheelCollider::OnTransformChanged(Object& receiver, int32_t, MessagePayload& data)
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    // The manager can switch these messages off; without a manager they are handled.
    if (manager != nullptr && !manager->IsTransformMessageEnabled())
        return;
    static_cast<WheelCollider&>(receiver).TransformChanged(uint32_t(data.value.intValue));
}
