/*
 * Keeps a badge in step with the invite component's counts through an event subscription.
 * DeclareDependencies hands over a coroutine that injects the component into the invites field;
 * OnDependenciesChanged then attaches the handler, and OnDisableEx detaches it. Each event carries
 * both counts, so the badge stores none itself.
 */
#include "Game/Online/Invites/InviteCounterBadge.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"

#include <string>

namespace Tarnwell
{
namespace ME = MirelEngine;

namespace
{
Ref<System::Collections::IEnumerator> BadgeRoutine(Ref<InviteCounterBadge> badge)
{
    using Behaviour = InjectableBehaviour;
    co_yield Behaviour::AsRoutineStep(
        Behaviour::Inject<InviteComponent>(Ref<Behaviour>(badge.Get()), badge->invites));
}
} // namespace

Ref<DependencySet> InviteCounterBadge::DeclareDependencies()
{
    return Ref<DependencySet>(
        Mirel::ScriptRuntime::MakeEnumerable<&BadgeRoutine>(Ref<InviteCounterBadge>(this)).GetObject());
}

void InviteCounterBadge::OnDependenciesChanged()
{
    if (!invites)
        return;
    // Removed first: the dependencies may be resolved again without a disable between.
    Ref<InviteComponent::CountsHandler> handler =
        InviteComponent::CountsHandler::Bind<&InviteCounterBadge::OnCountsChanged>(Ref<InviteCounterBadge>(this));
    invites->remove_CountsChanged(handler);
    invites->add_CountsChanged(handler);
}

void InviteCounterBadge::OnDisableEx()
{
    // The handler is bound anew instead of being kept in a field, so removal relies on delegates
    // comparing by target and method.
    if (invites)
        invites->remove_CountsChanged(
            InviteComponent::CountsHandler::Bind<&InviteCounterBadge::OnCountsChanged>(Ref<InviteCounterBadge>(this)));
}

void InviteCounterBadge::OnCountsChanged(int32_t first, int32_t second)
{
    ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(
        ("Invite counts: " + std::to_string(first) + " sent, " + std::to_string(second) + " accepted").c_str())));
    // Widened before the addition, so two large counts cannot overflow 32 bits. Counts of 4 and 5
    // give 9 and show "9"; 4 and 6 give 10 and show kOverflowText.
    const int64_t total = int64_t{first} + second;
    if (badge)
        badge->SetActive(total > 0);
    if (label)
        label->set_text(System::String::New(total >= kOverflowTotal ? kOverflowText : std::to_string(total).c_str()));
}

} // namespace Tarnwell
