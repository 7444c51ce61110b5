#include "Game/Bridge/BuildingController.h"

#include "Game/Bridge/GridMath.h"
#include "Game/Bridge/Parts/BridgeLinkStep.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Physics/Collider.h"
#include "Game/Bridge/MaterialCountTable.h"
#include "Game/Bridge/Parts/StressColourBuffer.h"
#include "Game/UI/Input/DynamicFrameRate.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

// The bridge's simulation: starting and stopping it, the fixed step that drives every part, the
// stress display switch, the render material sets and stress colour cache, the explosion, and the
// bridge's cost.
namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
constexpr const char* kNoStressBuffer = "GetStressBuffer: no stress colours for material ";
// How many intact links' stresses wait for the next links' measures in the bridge step.
constexpr int32_t kMeasuredAhead = 2;
// How far ahead in a registry list the walk asks for the next part.
constexpr int32_t kPartPrefetchDistance = 4;

// The registry lists keep the newest entry last: registry order runs from the end. A part's step
// may end the part and take its entry out, so the index is kept within the list. The visit takes
// the part and its index in the list.
template <class List, class Visit>
void ForEachListedAt(const List& list, Visit&& visit)
{
    for (int32_t i = list->Count() - 1; i >= 0; --i)
    {
        if (i >= list->Count())
            continue;
        // The parts lie anywhere in the managed heap: on a large bridge each would wait on memory.
        // The one a few places on in the walk is asked for meanwhile.
        if (i >= kPartPrefetchDistance)
            __builtin_prefetch(list->begin()[i - kPartPrefetchDistance].Get());
        // Within the count just read.
        auto* part = list->begin()[i].Get();
        if (IsAlive(part))
            visit(part, i);
    }
}

template <class List, class Visit>
void ForEachListed(const List& list, Visit&& visit)
{
    ForEachListedAt(list, [&visit](auto* part, int32_t) { visit(part); });
}
} // namespace

void BuildingController::CreateStressBuffers()
{
    basicSupportBuffer = SR::New<StressColourBuffer>();
    basicDeckBuffer = SR::New<StressColourBuffer>();
    reinforcedSupportBuffer = SR::New<StressColourBuffer>();
    reinforcedDeckBuffer = SR::New<StressColourBuffer>();
    cableBuffer = SR::New<StressColourBuffer>();
}

// --- Start, stop and the fixed step ---

void BuildingController::StartSimulation()
{
    costAtStart = ComputeBridgeCost(false, SR::New<MaterialCountTable>());
    QueueStepAction(true);
    bridgeIntact = true;
    isSimulating = true;
    RefreshLinkDisplay();
    ForEachListed(links, [](BridgeLink* link) { link->RefreshPickShape(); });
}

void BuildingController::StopSimulation()
{
    QueueStepAction(false);
    isSimulating = false;
    RefreshLinkDisplay();
    ForEachListed(links, [](BridgeLink* link) { link->RefreshPickShape(); });
}

void BuildingController::SetJointPhysics(bool on)
{
    ForEachListed(joints, [on](BridgeJoint* joint) {
        if (!joint->isFixed)
            joint->SetPhysical(on, on);
    });
}

void BuildingController::QueueStepAction(bool start)
{
    Ref<DeferredAction>& action = start ? startAction : stopAction;
    if (action.IsNull())
        action = start ? DeferredAction::Bind<&BuildingController::EnableJointPhysics>(Ref<BuildingController>(this))
                       : DeferredAction::Bind<&BuildingController::DisableJointPhysics>(Ref<BuildingController>(this));
    deferredActions->Add(action);
}

void BuildingController::FixedStep()
{
    if (IsAlive(frameRateGovernor.Get()))
        frameRateGovernor->UpdateRate(isSimulating, dragActive, ME::Time::get_fixedDeltaTime());
    if (isSimulating)
    {
        if (deferredActions->Count() > 0)
        {
            // An action may queue another; that one waits, and is emptied below with the rest.
            const int32_t count = deferredActions->Count();
            Ref<SR::ManagedArray<Ref<DeferredAction>>> due = SR::ManagedArray<Ref<DeferredAction>>::New(count);
            for (int32_t i = 0; i < count; ++i)
                (*due)[i] = (*deferredActions)[i];
            for (int32_t i = 0; i < due->GetLength(); ++i)
                (*due)[i]->Invoke();
        }
        StepBridge();
    }
    deferredActions->Clear();
}

float BuildingController::ReadFixedTime()
{
    return ME::Time::get_fixedTime();
}

float BuildingController::ComputeRelativeDampingFactor() const
{
    return std::exp(-(relativeDamping * ME::Time::get_fixedDeltaTime()));
}

void BuildingController::StepBridge()
{
    m_StepFixedTime = ReadFixedTime();
    m_StepDamping = ComputeRelativeDampingFactor();
    // Never 0, which means no step.
    s_StepCount = s_StepCount == INT32_MAX ? 1 : s_StepCount + 1;
    m_Stepping = true;
    BridgeJoint::stepStamp = s_StepCount;
    // Cleared however the step ends.
    struct SteppingScope
    {
        bool& stepping;
        BridgeStepTable& table;
        ~SteppingScope()
        {
            stepping = false;
            table.SetCurrent(false);
            BridgeJoint::stepStamp = 0;
        }
    } scope{m_Stepping, m_StepTable};
    // The step table follows the registry: rebuilt when a part came or went since the last step.
    if (!m_StepTable.Matches(joints.Get(), links.Get()))
        m_StepTable.Build(*joints, *links);
    m_StepTable.SetCurrent(true);
    // After a part's step that reaches beyond the step's own measures (a broken link's, a deck's
    // wheels), the table is read only while the registry is still the one it was built from.
    auto recheckTable = [this] { m_StepTable.SetCurrent(m_StepTable.Matches(joints.Get(), links.Get())); };
    // Every joint's state read in one pass: the links' steps then find it read.
    ForEachListed(joints, [](BridgeJoint* joint) { joint->ReadStepStateAhead(); });
    // Each intact link's stress follows the measures of the next intact links, which do not depend
    // on it; every other part of the links' steps keeps its order.
    struct Measured
    {
        BridgeLink* link;
        BridgeStepTable::LinkSlot* slot;
    };
    Measured measured[kMeasuredAhead] = {};
    auto finish = [this, &recheckTable](const Measured& entry) {
        entry.link->FinishIntact(*this, entry.slot);
        if (entry.link->isDeck)
            recheckTable();
    };
    auto finishMeasured = [&measured, &finish] {
        for (Measured& entry : measured)
            if (entry.link != nullptr)
            {
                finish(entry);
                entry = Measured{};
            }
    };
    ForEachListedAt(links, [this, &measured, &finish, &finishMeasured, &recheckTable](BridgeLink* link,
                                                                                    int32_t index) {
        BridgeStepTable::LinkSlot* slot = nullptr;
        if (link->controller.Get() != this || !link->MeasureIntact(*this, index, &slot))
        {
            finishMeasured();
            link->FixedStep();
            recheckTable();
            return;
        }
        if (measured[0].link != nullptr)
            finish(measured[0]);
        for (int32_t i = 0; i + 1 < kMeasuredAhead; ++i)
            measured[i] = measured[i + 1];
        measured[kMeasuredAhead - 1] = Measured{link, slot};
    });
    finishMeasured();
    ForEachListed(joints, [](BridgeJoint* joint) { joint->FixedStep(); });
    m_Stepping = false;
    m_StepTable.SetCurrent(false);
    BridgeJoint::stepStamp = 0;
    BridgeStepped.Raise();
}

// --- Display ---

void BuildingController::ToggleStressDisplay()
{
    showStress = !showStress;
    RefreshLinkDisplay();
}

void BuildingController::RefreshLinkDisplay()
{
    ForEachListed(links, [](BridgeLink* link) { link->InvalidateStressColour(); });
}

Ref<BuildingController::MaterialArray> BuildingController::GetMaterialSet(PartMaterial material, bool deck)
{
    switch (material)
    {
    case PartMaterial::Cable:
        return cableSettings->materialSet;
    case PartMaterial::Reinforced:
        return deck ? reinforcedSettings->deckMaterialSet : reinforcedSettings->materialSet;
    case PartMaterial::Basic:
        return deck ? basicSettings->deckMaterialSet : basicSettings->materialSet;
    default:
        return nullptr;
    }
}

Ref<StressColourBuffer> BuildingController::PeekStressBuffer(PartMaterial material, bool deck)
{
    switch (material)
    {
    case PartMaterial::Cable:
        return cableBuffer;
    case PartMaterial::Reinforced:
        return deck ? reinforcedDeckBuffer : reinforcedSupportBuffer;
    case PartMaterial::Basic:
        return deck ? basicDeckBuffer : basicSupportBuffer;
    default:
        return nullptr;
    }
}

Ref<StressColourBuffer> BuildingController::GetStressBuffer(PartMaterial material, bool deck, Ref<VertexArray> vertices)
{
    Ref<StressColourBuffer> buffer = PeekStressBuffer(material, deck);
    if (buffer.IsNull())
    {
        const std::string text = kNoStressBuffer + std::to_string(static_cast<int32_t>(material)) + ".";
        ME::Debug::DebugLogErrorWithContext(Ref<System::Object>(System::String::New(text.c_str())),
                                            Ref<ME::Object>(this));
        return nullptr;
    }
    const int32_t count = vertices.IsNull() ? 0 : vertices->GetLength();
    if (!buffer->colours.IsNull() && buffer->colours->GetLength() == count)
        return buffer;
    buffer->colours = StressColourBuffer::ColourArray::New(count);
    buffer->values = StressColourBuffer::ValueArray::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*buffer->values)[i] = -(*vertices)[i].x;
    return buffer;
}

// --- Explosion ---

void BuildingController::Explode(float x, float y, float radius)
{
    const ME::Vector2 centre{x, y};
    // Breaking detaches links from their joints and may despawn a joint: walk copies.
    Ref<JointList> built = GetJoints(false);
    for (int32_t i = 0; i < built->Count(); ++i)
    {
        Ref<BridgeJoint> joint = (*built)[i];
        if (!joint->IsRegistered() || joint->isFixed || ME::Vector2Distance(joint->GetGridPosition(), centre) > radius)
            continue;
        Ref<BridgeJoint::LinkList> attached = joint->GetLinks();
        for (int32_t j = 0; j < attached->Count(); ++j)
            if (Ref<BridgeLink> link = (*attached)[j]; link->IsRegisteredAndActive())
                link->Break();
    }

    const ME::Vector3 origin = GridMath::GridToWorld(x, y);
    Ref<LinkList> pushed = GetLinks(false);
    for (int32_t i = 0; i < pushed->Count(); ++i)
    {
        Ref<BridgeLink> link = (*pushed)[i];
        if (!link->HasBody() || !link->IsRegisteredAndActive())
            continue;
        Ref<ME::Collider> collider = link->GetComponent<ME::Collider>();
        if (!IsAlive(collider.Get()))
            continue;
        const ME::Vector3 d = collider->get_bounds().BoundsGetCenter() - origin;
        const float distance = d.Vector3Magnitude();
        link->body->AddForce(d.Vector3Normalized() * (explosionForce / std::max(distance, 2.0f)),
                             ME::ForceMode::Impulse);
    }
}

// --- Cost ---

int32_t BuildingController::ComputeBridgeCost(bool includePreview, Ref<MaterialCountTable> bill)
{
    if (isSimulating)
        return costAtStart;
    if (!bill.IsNull())
        bill->Reset();
    int32_t cost = 0;
    auto countLink = [&cost, &bill](BridgeLink* link) {
        cost += link->GetCost();
        if (bill.IsNull())
            return;
        // A material outside the table gets its own count.
        const bool listed = bill->counts->ContainsKey(link->material);
        bill->set_Item(link->material, (listed ? bill->get_Item(link->material) : 0) + 1);
    };
    auto countJoint = [&cost](BridgeJoint* joint) { cost += joint->GetPrice(); };
    ForEachListed(links, countLink);
    ForEachListed(joints, countJoint);
    if (includePreview)
    {
        ForEachListed(previewLinks, countLink);
        ForEachListed(previewJoints, countJoint);
    }
    return cost;
}

} // namespace Game
