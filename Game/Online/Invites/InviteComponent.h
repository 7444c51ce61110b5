#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

// The invite-friends feature: the component a scene holds, whose parameterless event tells the
// invite setters to look again, and the wrapper's two static queries, which in this program always
// answer false. Main thread only.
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
