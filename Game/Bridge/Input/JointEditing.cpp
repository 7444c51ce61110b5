/*
 * Lets the player move a joint: a long press selects it, dragging carries it from cell to cell,
 * and lifting the finger keeps the move or takes it back. The handlers share one selection, null
 * while no joint is held, which also keeps a record of the links as they were. During the drag the
 * existing joint and links are shifted in place. On release Commit replaces the links through the
 * building controller and records the exchange for undo, while Revert shifts them back. Listeners
 * follow the stages through the selected, moved and released events.
 */
#include "Game/Bridge/Input/JointEditing.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Bridge/Input/JointPicker.h"
#include "Game/Levels/Flow/TutorialFlow.h"
#include "Game/UI/Input/PointerOverUiCheck.h"
#include "Game/UI/Scaling/ScreenMetrics.h"
#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"

namespace Game
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using ME::Vector2;

namespace
{
Ref<System::Collections::IEnumerator> JointEditingStart(Ref<JointEditing> editor)
{
    using Behaviour = Tarnwell::InjectableBehaviour;
    Ref<Behaviour> self(editor.Get());
    // The set-up reads levelStateMachine, so it has to wait until the routine is resumed after
    // these injections.
    co_yield Behaviour::AsRoutineStep(Behaviour::Combine7(
        Behaviour::Inject<ClassicGestures::DragGestureRecognizer>(self, editor->dragRecognizer),
        Behaviour::Inject<BuildingController>(self, editor->buildingController),
        Behaviour::Inject<BuildingInput>(self, editor->buildingTool),
        Behaviour::Inject<PointerOverUiCheck>(self, editor->uiHitTest, nullptr, false, false),
        Behaviour::Inject<LevelStateMachine>(self, editor->levelStateMachine),
        Behaviour::Inject<ICanAffordMore>(self, editor->scoreEvaluator),
        Behaviour::Inject<TutorialFlow>(self, editor->permissions)));
    editor->SetUpAfterInjection();
}

// The transitions that switch movement on (into Building) and off (out of it), in registration
// order.
constexpr LevelState kEnableFrom[] = {LevelState::StartBuilding, LevelState::Driving, LevelState::BuildingOverlay,
                                      LevelState::Result, LevelState::Paused};
// A state change to listen for. The enabling list needs only the origin, as its target is Building
// throughout.
struct Transition
{
    LevelState from, to;
};
// The third pair does not start in Building: reaching Driving by way of StartDriving switches
// movement off too.
constexpr Transition kDisable[] = {{LevelState::Building, LevelState::BuildingOverlay},
                                   {LevelState::Building, LevelState::Driving},
                                   {LevelState::StartDriving, LevelState::Driving},
                                   {LevelState::Building, LevelState::Paused}};
} // namespace

JointEditing::JointEditing()
{
    // One list serves every commit; Commit clears it before use.
    rebuiltLinks = JointLinkRecordList::New();
}

// --- Gestures ---

void JointEditing::OnLongPress(Ref<ClassicGestures::LongPressGestureRecognizer> gesture)
{
    // A long press while a joint is already held is ignored, as a new selection would overwrite
    // the start position and link records needed to take the move back.
    if (!selection.IsNull() || !movementEnabled)
        return;
    const Vector2 position = gesture->get_Position();
    if (IsAlive(uiHitTest.Get()) && uiHitTest->IsPointerOverUi(position))
        return;
    SelectJoint(position);
}

void JointEditing::SelectJoint(Vector2 screenPosition)
{
    if (!IsMovingPermitted())
        return;
    Ref<BridgeJoint> joint;
    if (!jointPicker->TryGetMovableJoint(screenPosition, joint))
        return;
    dragStartScreen = screenPosition;
    Ref<BridgeJoint::LinkList> links = joint->GetLinks();
    // The drag changes the links themselves, so their material, role and end positions are copied
    // now. Commit needs these old values for the undo records and for restoring the links after a
    // refusal.
    Ref<JointLinkRecordList> records = JointLinkRecordList::New();
    for (int32_t i = 0; i < links->Count(); ++i)
    {
        Ref<BridgeLink> link = (*links)[i];
        records->Add(SR::New<JointLinkRecord>(link->isDeck, link->material, link->GetEndGridPosition(0),
                                              link->GetEndGridPosition(1)));
    }
    Ref<JointMoveSelection> made = SR::New<JointMoveSelection>();
    made->startPosition = joint->GetGridPosition();
    made->previousLinks = records;
    made->joint = joint;
    made->links = links;
    // Stays false until the drag passes the minimal distance, so a press that is lifted without a
    // real drag changes nothing.
    made->moved = false;
    made->valid = true;
    selection = made;
    JointSelected.Raise(made);
}

void JointEditing::OnDragMove(Ref<ClassicGestures::DragGestureRecognizer>)
{
    MoveSelected(dragRecognizer->get_Position());
}

void JointEditing::MoveSelected(Vector2 screenPosition)
{
    if (selection.IsNull() || !IsMovingPermitted())
        return;
    dragCurrentScreen = screenPosition;
    // Only the grid lookup uses the adjusted position. The distance test below compares raw
    // positions, because dragStartScreen is raw and an offset on one side alone would count as
    // movement.
    const Vector2 adjusted = AdjustScreenPosition(screenPosition);
    Vector2 grid{0.0f, 0.0f};
    // Where the ray finds no grid point, the joint stays at the last cell it reached.
    if (!buildingTool->RaycastSnapped(adjusted.x, adjusted.y, grid))
        return;
    if (!selection->moved)
    {
        buildingController->ClearPreview();
        const float distance = ME::Vector2Distance(dragCurrentScreen, dragStartScreen);
        // With a minimal distance of 0.5 and 40 pixels per centimetre, for example, the joint
        // stays put for the first 20 pixels. Once moved is set this test is skipped, so the joint
        // can be brought back close to its start.
        if (distance < minimalDragDistance * ScreenMetrics::PixelsPerCentimetre())
            return;
        selection->moved = true;
    }
    Ref<BridgeJoint> joint = selection->joint;
    // The joint moves before the check, even to a cell that turns out invalid, because
    // IsPlacementValid reads the link ends at their new places. An invalid cell is refused only on
    // release.
    if (IsAlive(joint.Get()))
        MoveJointTo(joint, grid);
    selection->valid = IsPlacementValid(grid);
    JointMoved.Raise(selection);
    // Move events keep coming within one cell; comparing with the last cell spawns the marker once
    // on entering it.
    if (buildingController->HasJointAt(joint, grid.x, grid.y) && grid != lastHoverCell)
        buildingController->SpawnConnectMarker(grid.x, grid.y);
    lastHoverCell = grid;
    buildingController->RaiseBridgeChanged();
}

void JointEditing::OnFingerUp(int32_t, Vector2, float)
{
    if (selection.IsNull())
        return;
    // Raised before the move is settled, while the selection still has its joint; Commit clears
    // that reference.
    JointReleased.Raise(selection);
    if (!selection->moved)
    {
        // Nothing was shifted, so there are no links to rebuild and nothing to record for undo.
        selection = nullptr;
        return;
    }
    if (selection->valid)
        Commit();
    else
        Revert();
    dragCurrentScreen = dragStartScreen = Vector2{0.0f, 0.0f};
}

// --- The move ---

void JointEditing::MoveJointTo(Ref<BridgeJoint> joint, Vector2 grid)
{
    // The cell is set first because the rest lengths are measured from the link ends. A link whose
    // other end is at (0, 0) gets the rest length 5 when the joint goes to (3, 4).
    joint->SetGridCell(grid.x, grid.y);
    for (int32_t i = 0; i < selection->links->Count(); ++i)
    {
        Ref<BridgeLink> link = (*selection->links)[i];
        // A link that is gone or lacks an end is passed over here; IsPlacementValid then rejects
        // the placement because of it.
        if (!IsAlive(link.Get()) || !IsAlive(link->GetEnd(0).Get()) || !IsAlive(link->GetEnd(1).Get()))
            continue;
        link->restLength = ME::Vector2Distance(link->GetEndGridPosition(0), link->GetEndGridPosition(1));
    }
}

bool JointEditing::IsPlacementValid(Vector2 grid)
{
    // Expects the joint and its links to be at the new cell already. One failing link makes the
    // whole placement invalid.
    if (!buildingController->CanHoldJoint(false, selection->joint, grid.x, grid.y))
        return false;
    for (int32_t i = 0; i < selection->links->Count(); ++i)
    {
        Ref<BridgeLink> link = (*selection->links)[i];
        if (!IsAlive(link.Get()))
        {
            WarnOnce(warnedMissingLink, kMissingLink);
            return false;
        }
        if (!IsAlive(link->GetEnd(0).Get()) || !IsAlive(link->GetEnd(1).Get()))
        {
            WarnOnce(warnedLinkWithoutJoint, kLinkWithoutJoint);
            return false;
        }
        const Vector2 a = link->GetEndGridPosition(0);
        const Vector2 b = link->GetEndGridPosition(1);
        if (!buildingController->CanPlaceLink(link->material, link, a, b))
            return false;
        // Dragging the joint onto the other end of one of its links would leave that link without
        // length.
        if (ME::Vector2Distance(a, b) < kSamePoint)
            return false;
    }
    // The budget is asked last, once the joint and all its links fit.
    return scoreEvaluator->CanAffordMore();
}

void JointEditing::Revert()
{
    Ref<BridgeJoint> joint = selection->joint;
    // Uses the same step as the drag, so the rest lengths return along with the position. No link
    // is replaced and no undo step is written.
    if (IsAlive(joint.Get()))
        MoveJointTo(joint, selection->startPosition);
    // Set before the event, so listeners do not see the restored joint as badly placed.
    selection->valid = true;
    JointMoved.Raise(selection);
    selection = nullptr;
    buildingController->RaiseBridgeChanged();
}

void JointEditing::Commit()
{
    // The JointMoved events raised below therefore carry a selection without a joint, unlike those
    // raised during the drag or by Revert, and listeners must allow for that.
    selection->joint = nullptr;
    rebuiltLinks->Clear();
    for (int32_t i = 0; i < selection->links->Count(); ++i)
    {
        Ref<BridgeLink> link = (*selection->links)[i];
        if (!IsAlive(link.Get()) || !IsAlive(link->GetEnd(0).Get()) || !IsAlive(link->GetEnd(1).Get()))
        {
            WarnOnce(warnedRebuildWithoutJoint, kRebuildWithoutJoint);
            continue;
        }
        // Recorded before the removal, while the link and both its ends are known to be alive.
        // These records hold the new positions, previousLinks the old ones.
        rebuiltLinks->Add(SR::New<JointLinkRecord>(link->isDeck, link->material, link->GetEndGridPosition(0),
                                                   link->GetEndGridPosition(1)));
        buildingController->RemoveLink(link, false);
    }
    // Emptied so that CreateLinks can fill it with the new links, which are read again for the
    // undo records or for clearing up after a refusal.
    selection->links->Clear();

    if (!CreateLinks(rebuiltLinks, selection->links))
    {
        // The move is taken back whole: what was rebuilt goes, the links as they were come back at
        // the start position, and no undo step records any of it.
        WarnOnce(warnedRebuildRefused, kRebuildRefused);
        for (int32_t i = 0; i < selection->links->Count(); ++i)
            buildingController->RemoveLink((*selection->links)[i], false);
        selection->links->Clear();
        DropLooseJoints(rebuiltLinks);
        if (!CreateLinks(selection->previousLinks, selection->links))
        {
            WarnOnce(warnedRestoreRefused, kRestoreRefused);
            DropLooseJoints(selection->previousLinks);
        }
        selection->valid = true;
        JointMoved.Raise(selection);
        selection = nullptr;
        lastHoverCell = Vector2{kInfinity, kInfinity};
        buildingController->RaiseBridgeChanged();
        return;
    }

    // Opened only after every link has been created, so a refused move leaves no group behind. The
    // old links are recorded as removed before the new ones are recorded as created.
    buildingController->BeginUndoGroup(false);
    for (int32_t i = 0; i < selection->previousLinks->Count(); ++i)
    {
        Ref<JointLinkRecord> previous = (*selection->previousLinks)[i];
        buildingController->RecordLinkRemoval(previous->material, previous->isDeck, previous->endA, previous->endB);
    }
    for (int32_t i = 0; i < selection->links->Count(); ++i)
    {
        Ref<BridgeLink> link = (*selection->links)[i];
        buildingController->RecordLinkCreation(link->isDeck, std::nullopt, link->GetEndGridPosition(0),
                                               link->GetEndGridPosition(1));
    }
    buildingController->EndUndoGroup();

    JointMoved.Raise(selection);
    selection = nullptr;
    // No grid cell equals this value, so the first cell of the next drag counts as newly entered.
    lastHoverCell = Vector2{kInfinity, kInfinity};
    buildingController->RaiseBridgeChanged();
}

bool JointEditing::CreateLinks(Ref<JointLinkRecordList> records, Ref<JointMoveSelection::LinkList> created)
{
    bool refused = false;
    // Decks are created before supports. A refusal does not stop the loop, so after a false result
    // the list may hold some links, which the caller has to remove. An empty record list counts as
    // success.
    for (bool decks : {true, false})
        for (int32_t i = 0; i < records->Count(); ++i)
        {
            Ref<JointLinkRecord> record = (*records)[i];
            if (record->isDeck != decks)
                continue;
            Ref<BridgeLink> link;
            try
            {
                link = buildingController->CreateLinkBetween(record->material, decks ? LinkRole::Deck : LinkRole::Support,
                                                             false, false, false, false, record->endA, record->endB);
            }
            catch (const SR::ManagedException&)
            {
                // The controller has logged why; the caller decides what the refusal means.
            }
            // After an exception the link is still null, so this one test covers both a throw and
            // a link that came back but is not in use.
            if (!IsAlive(link.Get()) || !link->IsRegisteredAndActive())
            {
                refused = true;
                continue;
            }
            created->Add(link);
        }
    return !refused;
}

void JointEditing::DropLooseJoints(Ref<JointLinkRecordList> records)
{
    for (int32_t i = 0; i < records->Count(); ++i)
        for (Vector2 end : {(*records)[i]->endA, (*records)[i]->endB})
        {
            // Links of one joint share an end, so the same cell can come up several times. Fixed
            // joints and joints that still carry a link are kept.
            Ref<BridgeJoint> joint = buildingController->FindJointAt(end.x, end.y);
            if (IsAlive(joint.Get()) && !joint->isFixed && joint->GetLinks()->Count() == 0)
                buildingController->DeletePart(Ref<BridgeElement>(joint.Get()), false, false);
        }
}

// --- Helpers ---

Vector2 JointEditing::AdjustScreenPosition(Vector2 position)
{
    // Mode 0 applies the finger offset for touch input only. Until an adjuster is set the position
    // passes through unchanged.
    return screenPositionAdjuster.IsNull() ? position : screenPositionAdjuster->Invoke(0, position);
}

void JointEditing::WarnOnce(bool& warned, const char* text)
{
    if (warned)
        return;
    // Each message has its own flag, so a check that fails on every drag event logs its warning
    // once, and other warnings still get through.
    warned = true;
    ME::Debug::DebugLogWarningWithContext(Ref<System::Object>(System::String::New(text)), Ref<ME::Object>(this));
}

bool JointEditing::IsMovingPermitted()
{
    return permissions->get_JointMovingAllowed();
}

// --- Lifecycle ---

Ref<Tarnwell::DependencySet> JointEditing::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&JointEditingStart>(Ref<JointEditing>(this)).GetObject());
}

void JointEditing::SetUpAfterInjection()
{
    longPressRecognizer = GetComponent<ClassicGestures::LongPressGestureRecognizer>();
    jointPicker = GetComponent<JointPicker>();
    // The listeners report later transitions only, so a level that is already in Building has to
    // be noticed here.
    movementEnabled = levelStateMachine->GetState() == static_cast<int32_t>(LevelState::Building);
    Ref<JointEditing> self(this);
    // Both callbacks are kept in fields because OnDestroyEx unregisters by callback, not by
    // listener.
    onEnableMovement = StateTransitionCallback::Bind<&JointEditing::EnableMovement>(self);
    onDisableMovement = StateTransitionCallback::Bind<&JointEditing::DisableMovement>(self);
    for (LevelState from : kEnableFrom)
        levelStateMachine->AddTransitionListener(
            SR::New<StateTransitionListener>(from, LevelState::Building, onEnableMovement, kEnablePriority));
    for (const Transition& t : kDisable)
        levelStateMachine->AddTransitionListener(
            SR::New<StateTransitionListener>(t.from, t.to, onDisableMovement, kDisablePriority));
}

void JointEditing::OnEnableEx()
{
    Ref<JointEditing> self(this);
    // The handlers outlive a disable, so enabling again reuses them and OnDisableEx removes the
    // very objects that were added.
    if (onLongPress.IsNull())
        onLongPress = LongPressHandler::Bind<&JointEditing::OnLongPress>(self);
    if (onDragMove.IsNull())
        onDragMove = DragHandler::Bind<&JointEditing::OnDragMove>(self);
    if (onFingerUp.IsNull())
        onFingerUp = ClassicGestures::FingerUpEventHandler::Bind<&JointEditing::OnFingerUp>(self);
    // SetUpAfterInjection is what fills in this recognizer; while it is unset the subscription is
    // passed over.
    if (IsAlive(longPressRecognizer.Get()))
        longPressRecognizer->add_OnLongPress(onLongPress);
    if (IsAlive(dragRecognizer.Get()))
        dragRecognizer->add_OnDragMove(onDragMove);
    ClassicGestures::ZavodeRereriva::add_OnFingerUp(onFingerUp);
}

void JointEditing::OnDisableEx()
{
    if (IsAlive(longPressRecognizer.Get()))
        longPressRecognizer->remove_OnLongPress(onLongPress);
    if (IsAlive(dragRecognizer.Get()))
        dragRecognizer->remove_OnDragMove(onDragMove);
    ClassicGestures::ZavodeRereriva::remove_OnFingerUp(onFingerUp);
}

void JointEditing::OnDestroyEx()
{
    // The state machine may already be destroyed, or was never injected, and then there is nothing
    // to unregister from.
    if (!IsAlive(levelStateMachine.Get()))
        return;
    // A callback is null when the set-up never ran.
    for (const Ref<StateTransitionCallback>& callback : {onEnableMovement, onDisableMovement})
        if (!callback.IsNull())
            levelStateMachine->RemoveTransitionListener(callback);
}

} // namespace Game
