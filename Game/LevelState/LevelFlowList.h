#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"

// A list of the level flow's observable items (levels of a group, entries of a result) that
// becomes ready once the flow has filled it: its ready event is raised then, and readers that
// came earlier wait for it. What stands here so far is what the list's text variable reads: the
// ready event and flag and the items. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LevelFlowList : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelFlowList, Tarnwell::InjectableBehaviour, "Game", "LevelFlowList")
    LevelFlowList() : InjectableBehaviour(), items(ItemList::New()) {}

    using ItemList = System::Collections::Generic::List<Ref<Tarnwell::IObservableSource>>;
    using ReadyHandler = Mirel::ScriptRuntime::Delegate<void()>;

    MIREL_FIELD_F(Ref<ItemList>, items, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, ready, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, Ready, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<ItemList> get_Items() { return items; }
    bool get_IsReady() { return ready; }
    void add_Ready(Ref<ReadyHandler> handler) { Ready += handler.Get(); }
    // A handler that is not subscribed is ignored.
    void remove_Ready(Ref<ReadyHandler> handler) { Ready -= handler.Get(); }
    // Marks the list filled and raises the ready event; a list already ready stays quiet.
    void MarkReady()
    {
        if (ready)
            return;
        ready = true;
        Ready.Raise();
    }
    MIREL_METHOD(get_Items)
    MIREL_METHOD(get_IsReady)
    MIREL_METHOD(add_Ready)
    MIREL_METHOD(remove_Ready)
    MIREL_METHOD(MarkReady)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
