/*
 * Three behaviours share one scheme: their dependency declaration is a two-step routine that first
 * yields the services, and the gate if they have one, then calls Decide. Decide combines recording
 * availability with the class's own build flag and passes the objects to RevealAll. The isActive
 * result of a RecordingUiActivator is the gate that tells the other two whether to shift their
 * elements, so it must be settled before they decide.
 */
#include "Game/Levels/Replay/RecordingUiActivators.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/RectTransform.h"

namespace Game
{
namespace ME = MirelEngine;
using ObjectArray = System::TypeArrayOf<ME::GameObject>;

namespace
{
// A missing array or an empty slot is passed over. Elements are activated first and then shifted
// if asked, so one without a rectangle still appears.
void RevealAll(const Ref<ObjectArray>& objects, bool moveDown)
{
    if (objects.IsNull())
        return;
    for (int32_t i = 0; i < objects->GetLength(); ++i)
    {
        Ref<ME::GameObject> element = (*objects)[i];
        if (element.IsNull())
            continue;
        element->SetActive(true);
        if (moveDown)
            RecordingLayoutShifter::MoveDown(element);
    }
}

// A gate that was not assigned counts as inactive: elements are revealed but keep their place.
bool GateActive(const Ref<RecordingUiActivator>& gate)
{
    return !gate.IsNull() && gate->isActive;
}

// Step one yields the dependencies; step two decides, once.
template <class TActivator>
Ref<System::Collections::IEnumerator> DeclareThenDecide(Ref<TActivator> self)
{
    using Behaviour = Tarnwell::InjectableBehaviour;
    Ref<Behaviour> requester(self.Get());
    Ref<Tarnwell::DependencySet> services =
        Behaviour::Combine2(Behaviour::Inject<VideoRecordingWrapper>(requester, self->recording),
                            Behaviour::Inject<BuildFlags>(requester, self->flags));
    // The gate decides first: whether to move down is read from it.
    if constexpr (requires { self->layoutGate; })
        co_yield Behaviour::Combine2(services,
                                     Behaviour::WaitElementFor(requester, Ref<System::Object>(self->layoutGate.GetObject())));
    else
        co_yield services;
    // Reached only when the routine is resumed after its yield, which is why the Decide methods
    // use recording and flags without null checks.
    self->Decide();
}

// Wraps the routine as a dependency set, so that the injection framework runs its steps as part of
// the declaration.
Ref<Tarnwell::DependencySet> FromRoutine(Ref<System::Collections::IEnumerator> steps)
{
    return Tarnwell::InjectableBehaviour::Combine1(Tarnwell::InjectableBehaviour::Set::FromObject(steps.GetObject()));
}
} // namespace

Ref<Tarnwell::DependencySet> RecordingUiActivator::DeclareDependencies()
{
    return FromRoutine(DeclareThenDecide(Ref<RecordingUiActivator>(this)));
}

void RecordingUiActivator::Decide()
{
    // Stored even when false, since the other two classes read it through their gate.
    isActive = recording->IsRecordingAvailable() && flags->recordingUiFlag;
    if (isActive)
        RevealAll(objects, false);
}

Ref<Tarnwell::DependencySet> RecordingUiActivatorAlt::DeclareDependencies()
{
    return FromRoutine(DeclareThenDecide(Ref<RecordingUiActivatorAlt>(this)));
}

void RecordingUiActivatorAlt::Decide()
{
    isActive = recording->IsRecordingAvailable() && flags->recordingUiAltFlag;
    // The gate affects only the position; whether the objects appear depends on this class's own
    // flag.
    if (isActive)
        RevealAll(objects, GateActive(layoutGate));
}

Ref<Tarnwell::DependencySet> RecordingLayoutShifter::DeclareDependencies()
{
    return FromRoutine(DeclareThenDecide(Ref<RecordingLayoutShifter>(this)));
}

void RecordingLayoutShifter::Decide()
{
    // Without availability or the flag the objects are left untouched, neither hidden nor moved.
    if (!recording->IsRecordingAvailable() || !flags->recordingLayoutFlag)
        return;
    RevealAll(objects, GateActive(layoutGate));
}

void RecordingLayoutShifter::MoveDown(Ref<ME::GameObject> element)
{
    Ref<ME::RectTransform> rect = element->GetComponent<ME::RectTransform>();
    if (rect.IsNull())
        return;
    // The shift is added to the current offsets. With kShift at -140, offsets of 20 and 100 become
    // -120 and -40, still 80 apart.
    const ME::Vector2 min = rect->get_minCornerOffset();
    const ME::Vector2 max = rect->get_maxCornerOffset();
    rect->set_minCornerOffset(ME::Vector2{min.x, min.y + kShift});
    rect->set_maxCornerOffset(ME::Vector2{max.x, max.y + kShift});
}

} // namespace Game
