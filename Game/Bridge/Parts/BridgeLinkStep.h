/*
 * Steps one unbroken link in two halves: MeasureIntact finds the vector and force, then
 * FinishIntact smooths the stress, publishes the result and applies wheel contacts on decks.
 * FinishIntact may run only after MeasureIntact returned true, and must get the slot that call
 * handed back. Results go either to the controller's step table or to the link's own m_Step, and
 * the step stamp marks them as belonging to the current step.
 */
#pragma once

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Bridge/Parts/StressDisplay.h"

// The link's part of the controller's bridge step, inline where the controller walks its links:
// for the folder's own sources only.
namespace Game
{

inline void BridgeLink::WriteStepRecord(BridgeJoint* start, BridgeJoint* end)
{
    m_Step.ends[0] = start;
    m_Step.ends[1] = end;
    m_Step.force = cachedForce;
    m_Step.vector = vector;
    m_Step.squaredLength = vector.x * vector.x + vector.y * vector.y;
    // A cable without force is not counted. Written as not greater than zero, the test also leaves
    // out a cable whose force is not a number.
    m_Step.counted =
        !(material == PartMaterial::Cable && !(cachedForce.x * cachedForce.x + cachedForce.y * cachedForce.y > 0.0f));
    m_Step.stamp = BridgeJoint::stepStamp;
}

inline bool BridgeLink::MeasureIntact(BuildingController& owner, int32_t index, BridgeStepTable::LinkSlot** tabled)
{
    // Cleared first, so a caller never keeps an old slot when one of the returns below gives
    // false.
    if (tabled != nullptr)
        *tabled = nullptr;
    if (!owner.IsStepping() || !owner.isSimulating || isBroken || ends.IsNull() || ends->GetLength() != 2)
        return false;
    const Ref<BridgeJoint>* slots = ends->Data();
    BridgeJoint* start = slots[0].Get();
    BridgeJoint* end = slots[1].Get();
    if (start == nullptr || end == nullptr)
        return false;
    // The ends' positions from the step table, which holds the joints' step state packed, where it
    // lists this link; else from the joints.
    BridgeStepTable::LinkSlot* slot = index >= 0 ? owner.GetStepTable().LinkAt(index, start, end) : nullptr;
    MirelEngine::Vector2 tabledStart, tabledEnd;
    const MirelEngine::Vector2* startPosition = nullptr;
    const MirelEngine::Vector2* endPosition = nullptr;
    if (slot != nullptr)
    {
        const BridgeStepTable::JointSlot& a = owner.GetStepTable().JointSlotAt(slot->ends[0]);
        const BridgeStepTable::JointSlot& b = owner.GetStepTable().JointSlotAt(slot->ends[1]);
        // Both joints must carry the current stamp. If either is stale the slot is dropped
        // altogether, and positions and results then go through the joints and m_Step instead.
        if (a.stamp == BridgeJoint::stepStamp && b.stamp == BridgeJoint::stepStamp)
        {
            tabledStart = MirelEngine::Vector2{a.positionX, a.positionY};
            tabledEnd = MirelEngine::Vector2{b.positionX, b.positionY};
            startPosition = &tabledStart;
            endPosition = &tabledEnd;
        }
        else
            slot = nullptr;
    }
    if (slot == nullptr)
    {
        startPosition = start->PeekStepGridPosition();
        endPosition = end->PeekStepGridPosition();
    }
    const Ref<PartMaterialSettings> settings = owner.GetMaterialSettings(material);
    if (startPosition == nullptr || endPosition == nullptr || settings.IsNull())
        return false;
    const float now = owner.GetStepFixedTime();
    // The force is worked out at most once per fixed time, and a repeated call in the same step
    // reuses it. The vector has its own time because it may already be current when the force is
    // not.
    if (forceTime < now)
    {
        if (vectorTime != now)
        {
            vector = *endPosition - *startPosition;
            vectorTime = now;
        }
        const float length = vector.Vector2Magnitude();
        // The general step reports a zero length.
        if (length == 0.0f)
            return false;
        // Dividing by the length gives the direction from end 0 to end 1, which the scalar link
        // force then scales; the zero check above keeps this division valid.
        cachedForce = (vector / length) * owner.ComputeLinkForce(material, restLength, length, settings);
        forceTime = now;
    }
    if (tabled != nullptr)
        *tabled = slot;
    return true;
}

inline void BridgeLink::FinishIntact(BuildingController& owner, BridgeStepTable::LinkSlot* tabled)
{
    // SmoothStress with its instant stress.
    const float s = cachedForce.Vector2Magnitude() / owner.GetMaterialSettings(material).Get()->breakForce;
    const float k = owner.stressSmoothing;
    // A weighted mean of new and old stress: with k = 3 and an old stress of 0, an s of 1 gives
    // 0.25, then 0.4375 on the next step. A k of 0 takes s at once.
    stress = (s + k * stress) / (k + 1.0f);
    if (StressDisplay* display = stressDisplay.Get();
        MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(display)))
    {
        const float j = owner.stressDisplaySmoothing;
        display->value = (s + j * display->value) / (j + 1.0f);
    }
    const float now = owner.GetStepFixedTime();
    // Force and vector must both belong to this step before they are published; otherwise the
    // stamp is set to 0, so stepStamp must not be 0 during a step.
    const bool current = forceTime == now && vectorTime == now;
    if (tabled != nullptr)
    {
        // The link's own record keeps an earlier step's number: the joints read the table's.
        tabled->stamp = current ? BridgeJoint::stepStamp : 0;
        if (current)
        {
            tabled->forceX = cachedForce.x;
            tabled->forceY = cachedForce.y;
            tabled->vectorX = vector.x;
            tabled->vectorY = vector.y;
            tabled->squaredLength = vector.x * vector.x + vector.y * vector.y;
            // The same rule as in WriteStepRecord, stored as 0 or 1; the two must stay in
            // agreement.
            tabled->counted = material == PartMaterial::Cable &&
                                      !(cachedForce.x * cachedForce.x + cachedForce.y * cachedForce.y > 0.0f)
                                  ? 0
                                  : 1;
        }
    }
    else if (current)
        WriteStepRecord(ends->Data()[0].Get(), ends->Data()[1].Get());
    else
        m_Step.stamp = 0;
    if (isDeck)
        ApplyWheelContacts();
}

inline bool BridgeLink::StepIntact(BuildingController& owner)
{
    // On false nothing has been published or smoothed, and the caller still has to step the link
    // another way.
    if (!MeasureIntact(owner))
        return false;
    FinishIntact(owner);
    return true;
}

} // namespace Game
