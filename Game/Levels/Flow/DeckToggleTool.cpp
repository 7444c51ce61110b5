/*
 * Turns a tap on a road link into a change of that link's role. The tool listens to the touch
 * input while it is enabled; OnTapped checks the level state and the tutorial, and ToggleAt picks
 * the link, replaces it and then tells the listeners. The link itself is not edited: its data is
 * read, the link removed and a new one created from that data.
 */
#include "Game/Levels/Flow/DeckToggleTool.h"

namespace Game
{
namespace ME = MirelEngine;

namespace
{
// Closes the group however the step ends: a group left open would take every later step into the
// same undo.
struct UndoGroupScope
{
    explicit UndoGroupScope(Ref<BuildingController> owner) : controller(owner) { controller->BeginUndoGroup(false); }
    ~UndoGroupScope() { controller->EndUndoGroup(); }
    // Not copyable, because a second scope on the same controller would end the group twice.
    UndoGroupScope(const UndoGroupScope&) = delete;
    UndoGroupScope& operator=(const UndoGroupScope&) = delete;
    Ref<BuildingController> controller;
};
} // namespace

DeckToggleTool::DeckToggleTool() : InjectableBehaviour()
{
    onTapped = TapHandler::Bind<&DeckToggleTool::OnTapped>(Ref<DeckToggleTool>(this));
}

Ref<Tarnwell::DependencySet> DeckToggleTool::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine5(Inject<BuildingController>(self, buildingController),
                    Inject<LevelStateMachine>(self, stateMachine), Inject<BuildingTouchInput>(self, touchInput),
                    Inject<TutorialFlow>(self, tutorial), Inject<LinkPicker>(self, linkPicker));
}

void DeckToggleTool::OnEnableEx()
{
    InjectableBehaviour::OnEnableEx();
    touchInput->add_Tapped(onTapped);
}

void DeckToggleTool::OnDisableEx()
{
    // The touch input may already be destroyed when the scene is torn down, so it is checked here
    // though not in OnEnableEx.
    if (IsAlive(touchInput.Get()))
        touchInput->remove_Tapped(onTapped);
    InjectableBehaviour::OnDisableEx();
}

void DeckToggleTool::OnTapped(ME::Vector2 position)
{
    if (stateMachine->GetState() == static_cast<int32_t>(LevelState::Building) && tutorial->get_DeckToggleAllowed())
        ToggleAt(position.x, position.y);
}

void DeckToggleTool::ToggleAt(float x, float y)
{
    const ME::Vector2 tapped{x, y};
    Ref<BridgeLink> link;
    if (!linkPicker->TryPickRoadLink(tapped, link))
        return;
    // Read before the removal: the link's joints may go with it.
    const PartMaterial material = link->material;
    // The ends are grid positions, while the tapped point is in screen coordinates; both kinds go
    // to CreateLinkBetween and must not be swapped.
    const ME::Vector2 end0 = link->GetEndGridPosition(0);
    const ME::Vector2 end1 = link->GetEndGridPosition(1);
    const LinkRole toggled = link->isDeck ? LinkRole::Support : LinkRole::Deck;

    {
        // The inner block ends the scope before the events below are raised, so their listeners
        // run with the undo group already closed.
        UndoGroupScope group(buildingController);
        buildingController->RemoveLink(link, true);
        buildingController->CreateLinkBetween(material, toggled, false, true, true, false, end0, end1, tapped);
    }
    buildingController->RaiseBridgeChanged();
    RoleToggled.Raise();
}

} // namespace Game
