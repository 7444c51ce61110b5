#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

// The invite-friends feature: the component a scene holds, whose parameterless event tells the
// invite setters to look again and whose counts event carries the two invite counts to the badge,
// and the wrapper's two static queries, which in this program always answer false. Main thread
// only.
namespace Tarnwell
{

class InviteComponent final : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(InviteComponent, InjectableBehaviour, "Tarnwell", "InviteComponent")
    InviteComponent() : InjectableBehaviour() {}

    using Handler = Mirel::ScriptRuntime::Delegate<void()>;
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, Changed, Mirel::ScriptRuntime::kFieldPrivate);

    void add_Changed(Ref<Handler> handler) { Changed += handler.Get(); }
    void remove_Changed(Ref<Handler> handler) { Changed -= handler.Get(); }
    void RaiseChanged() { Changed.Raise(); }
    MIREL_METHOD(add_Changed)
    MIREL_METHOD(remove_Changed)
    MIREL_METHOD(RaiseChanged)

    using CountsHandler = Mirel::ScriptRuntime::Delegate<void(int32_t, int32_t)>;
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(int32_t, int32_t)>, CountsChanged,
                  Mirel::ScriptRuntime::kFieldPrivate);

    void add_CountsChanged(Ref<CountsHandler> handler) { CountsChanged += handler.Get(); }
    void remove_CountsChanged(Ref<CountsHandler> handler) { CountsChanged -= handler.Get(); }
    void RaiseCountsChanged(int32_t first, int32_t second) { CountsChanged.Raise(first, second); }
    MIREL_METHOD(add_CountsChanged)
    MIREL_METHOD(remove_CountsChanged)
    MIREL_METHOD(RaiseCountsChanged)

    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

class InviteFriendsWrapper final : public System::Object
{
    MIREL_CLASS(InviteFriendsWrapper, System::Object, "Tarnwell", "InviteFriendsWrapper")

    static bool InviteQueryA() { return false; }
    static bool InviteQueryB() { return false; }
    MIREL_METHOD(InviteQueryA)
    MIREL_METHOD(InviteQueryB)
};

} // namespace Tarnwell
