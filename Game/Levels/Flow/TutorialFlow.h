#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// The tutorial's state as the rest of the level reads it: switches that the tutorial sets while it
// runs: the one that lets the level-flag fader show the level's flag, the one that says the
// tutorial has put its own bridge into the building area (so no saved bridge replaces it), and the
// three that allow the building gestures (drag building, tap removal, joint moving), each allowed
// until the tutorial restricts it, and the deck toggle, off until the tutorial turns it on. A
// different value tells the change listeners. Game code fires named events at it; a step that
// waits for a name takes one firing of it. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class TutorialFlow : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TutorialFlow, Tarnwell::InjectableBehaviour, "Game", "TutorialFlow")
    using EventNameList = System::Collections::Generic::List<Ref<System::String>>;

    TutorialFlow() : expectedEvents(EventNameList::New()) {}

    MIREL_FIELD(bool, levelFlagFadeEnabled) = false;

    bool get_LevelFlagFadeEnabled() const { return levelFlagFadeEnabled; }
    void set_LevelFlagFadeEnabled(bool value) { SetSwitch(levelFlagFadeEnabled, value); }
    MIREL_METHOD(get_LevelFlagFadeEnabled)
    MIREL_METHOD(set_LevelFlagFadeEnabled)

    // False until the tutorial sets it.
    MIREL_FIELD(bool, bridgePreloaded) = false;
    bool get_BridgePreloaded() const { return bridgePreloaded; }
    void set_BridgePreloaded(bool value) { SetSwitch(bridgePreloaded, value); }
    MIREL_METHOD(get_BridgePreloaded)
    MIREL_METHOD(set_BridgePreloaded)

    // The replay and capture buttons; usable until the tutorial restricts them.
    MIREL_FIELD(bool, replayButtonsEnabled) = true;
    bool get_ReplayButtonsEnabled() const { return replayButtonsEnabled; }
    void set_ReplayButtonsEnabled(bool value) { SetSwitch(replayButtonsEnabled, value); }
    MIREL_METHOD(get_ReplayButtonsEnabled)
    MIREL_METHOD(set_ReplayButtonsEnabled)
    // The building gestures the tutorial may restrict; true until it does.
    MIREL_FIELD(bool, dragBuildingAllowed) = true;
    MIREL_FIELD(bool, tapRemovalAllowed) = true;
    MIREL_FIELD(bool, jointMovingAllowed) = true;
    bool get_DragBuildingAllowed() const { return dragBuildingAllowed; }
    void set_DragBuildingAllowed(bool value) { SetSwitch(dragBuildingAllowed, value); }
    bool get_TapRemovalAllowed() const { return tapRemovalAllowed; }
    void set_TapRemovalAllowed(bool value) { SetSwitch(tapRemovalAllowed, value); }
    bool get_JointMovingAllowed() const { return jointMovingAllowed; }
    void set_JointMovingAllowed(bool value) { SetSwitch(jointMovingAllowed, value); }
    MIREL_METHOD(get_DragBuildingAllowed)
    MIREL_METHOD(set_DragBuildingAllowed)
    MIREL_METHOD(get_TapRemovalAllowed)
    MIREL_METHOD(set_TapRemovalAllowed)
    MIREL_METHOD(get_JointMovingAllowed)
    MIREL_METHOD(set_JointMovingAllowed)
    // The deck toggle tool is a tutorial's tool: nothing lets the player use it but the tutorial.
    MIREL_FIELD(bool, deckToggleAllowed) = false;
    bool get_DeckToggleAllowed() const { return deckToggleAllowed; }
    void set_DeckToggleAllowed(bool value) { SetSwitch(deckToggleAllowed, value); }
    MIREL_METHOD(get_DeckToggleAllowed)
    MIREL_METHOD(set_DeckToggleAllowed)

    // The events the running step waits for; one name may be awaited more than once. Run-time
    // state, never stored.
    MIREL_FIELD_F(Ref<EventNameList>, expectedEvents, Mirel::ScriptRuntime::kFieldPrivate);
    // Every fired event is logged.
    MIREL_FIELD(bool, logEvents) = false;
    // The first awaited occurrence of the name is taken (ordinal); a name nobody waits for changes
    // nothing.
    void FireEvent(Ref<System::String> name);
    MIREL_METHOD(FireEvent)

    Mirel::ScriptRuntime::Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)

private:
    void SetSwitch(bool& field, bool value)
    {
        if (field == value)
            return;
        field = value;
        NotifyChanged();
    }
};

} // namespace Game
