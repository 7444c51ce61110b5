#pragma once

#include "Game/Bridge/Parts/BridgeJoint.h"
#include "Game/Persistence/BridgeTypes.h"
#include "Game/Bridge/Parts/CanAffordMore.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Kits/Gestures/Classic/Recognizers/DragGestureRecognizer.h"
#include "Kits/Gestures/Classic/GestureEventHandlers.h"
#include "Kits/Gestures/Classic/Recognizers/LongPressGestureRecognizer.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Math/Vector2.h"

#include <limits>

// Moving a built joint while the level is building: a long press on a movable joint selects it,
// drags of the building object's drag recognizer move it from grid point to grid point with its
// links following, and the finger's lift either commits the move (the links built again at the
// new place, one undo step) or, where the new place is not allowed, puts the joint back. While a
// joint is selected the building input and the camera leave drags alone. Main thread only.

namespace Game
{
class BridgeLink;
class BuildingInput;
class JointPicker;
class PointerOverUiCheck;
class TutorialFlow;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

// A link of a moved joint as it was or as it is rebuilt: its deck flag, material and the grid
// points of its two joints.
class JointLinkRecord final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(JointLinkRecord, System::Object, "Game", "JointLinkRecord")
    JointLinkRecord() = default;
    JointLinkRecord(bool deck, PartMaterial linkMaterial, MirelEngine::Vector2 a, MirelEngine::Vector2 b)
        : isDeck(deck), material(linkMaterial), endA(a), endB(b)
    {
    }

    MIREL_FIELD(bool, isDeck) = false;
    MIREL_FIELD(PartMaterial, material) = PartMaterial::None;
    MIREL_FIELD(MirelEngine::Vector2, endA);
    MIREL_FIELD(MirelEngine::Vector2, endB);
};

using JointLinkRecordList = System::Collections::Generic::List<Ref<JointLinkRecord>>;

// The joint being moved: where it started, its links as they were then, the joint (cleared at
// commit), its links (the rebuilt ones after a commit), whether it has moved and whether its
// current place is allowed.
class JointMoveSelection final : public System::Object
{
    MIREL_CLASS(JointMoveSelection, System::Object, "Game", "JointMoveSelection")
    using LinkList = System::Collections::Generic::List<Ref<BridgeLink>>;

    MIREL_FIELD(MirelEngine::Vector2, startPosition);
    MIREL_FIELD(Ref<JointLinkRecordList>, previousLinks);
    MIREL_FIELD(Ref<BridgeJoint>, joint);
    MIREL_FIELD(Ref<LinkList>, links);
    MIREL_FIELD(bool, moved) = false;
    MIREL_FIELD(bool, valid) = true;
};

using JointSelectionHandler = Mirel::ScriptRuntime::Delegate<void(Ref<JointMoveSelection>)>;
using JointSelectionEvent = Mirel::ScriptRuntime::Event<void(Ref<JointMoveSelection>)>;
// (mode, screen position) → the adjusted screen position; the building touch input's finger offset.
using ScreenPositionAdjuster =
    Mirel::ScriptRuntime::Delegate<MirelEngine::Vector2(int32_t mode, MirelEngine::Vector2 position)>;

class JointEditing : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(JointEditing, Tarnwell::InjectableBehaviour, "Game", "JointEditing")
    JointEditing();

    using LongPressHandler = ClassicGestures::LongPressGestureRecognizer::LongPressHandler;
    using DragHandler = ClassicGestures::DragGestureRecognizer::DragHandler;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Link ends closer than this are one point.
    static constexpr float kSamePoint = 0.01f;
    static constexpr int32_t kEnablePriority = 5;
    static constexpr int32_t kDisablePriority = -5;

    static constexpr const char* kMissingLink =
        "Joint editing: a link of the moved joint is gone; the move is refused.";
    static constexpr const char* kLinkWithoutJoint =
        "Joint editing: a link of the moved joint has lost a joint; the move is refused.";
    static constexpr const char* kRebuildWithoutJoint =
        "Joint editing: a link without both joints is left out of the rebuilt links.";
    static constexpr const char* kRebuildRefused =
        "Joint editing: the bridge refused a rebuilt link; the joint goes back to where it was.";
    static constexpr const char* kRestoreRefused =
        "Joint editing: the bridge refused a link while putting the joint back; that link is lost.";

    // --- Fields, in this order ---
    MIREL_FIELD(Ref<ClassicGestures::LongPressGestureRecognizer>, longPressRecognizer);
    MIREL_FIELD(Ref<JointPicker>, jointPicker);
    MIREL_FIELD(Ref<ClassicGestures::DragGestureRecognizer>, dragRecognizer);
    MIREL_FIELD(Ref<BuildingController>, buildingController);
    MIREL_FIELD(Ref<BuildingInput>, buildingTool);
    MIREL_FIELD(Ref<PointerOverUiCheck>, uiHitTest);
    MIREL_FIELD(Ref<LevelStateMachine>, levelStateMachine);
    MIREL_FIELD(Ref<ICanAffordMore>, scoreEvaluator);
    MIREL_FIELD(Ref<TutorialFlow>, permissions);
    MIREL_FIELD_F(float, minimalDragDistance, Mirel::ScriptRuntime::kFieldPublic,
                  MirelEngine::Tooltip<"The minimal distance in centimeters you have to drag in order to initially "
                                       "move the joint.">) = 0.0f;
    MIREL_FIELD(Ref<JointMoveSelection>, selection);
    MIREL_FIELD(MirelEngine::Vector2, lastHoverCell) = MirelEngine::Vector2{kInfinity, kInfinity};
    MIREL_FIELD(bool, movementEnabled) = false;
    MIREL_FIELD(Ref<ScreenPositionAdjuster>, screenPositionAdjuster);
    MIREL_FIELD(Ref<JointLinkRecordList>, rebuiltLinks);
    MIREL_FIELD(bool, warnedMissingLink) = false;
    MIREL_FIELD(bool, warnedLinkWithoutJoint) = false;
    MIREL_FIELD(bool, warnedRebuildWithoutJoint) = false;
    MIREL_FIELD(bool, warnedRebuildRefused) = false;
    MIREL_FIELD(bool, warnedRestoreRefused) = false;
    MIREL_FIELD(MirelEngine::Vector2, dragStartScreen);
    MIREL_FIELD(MirelEngine::Vector2, dragCurrentScreen);
    MIREL_FIELD_F(JointSelectionEvent, JointSelected, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(JointSelectionEvent, JointMoved, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(JointSelectionEvent, JointReleased, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StateTransitionCallback>, onEnableMovement, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StateTransitionCallback>, onDisableMovement, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LongPressHandler>, onLongPress, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<DragHandler>, onDragMove, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ClassicGestures::FingerUpEventHandler>, onFingerUp, Mirel::ScriptRuntime::kFieldPrivate);

    void add_JointSelected(Ref<JointSelectionHandler> handler) { JointSelected += handler.Get(); }
    void remove_JointSelected(Ref<JointSelectionHandler> handler) { JointSelected -= handler.Get(); }
    void add_JointMoved(Ref<JointSelectionHandler> handler) { JointMoved += handler.Get(); }
    void remove_JointMoved(Ref<JointSelectionHandler> handler) { JointMoved -= handler.Get(); }
    void add_JointReleased(Ref<JointSelectionHandler> handler) { JointReleased += handler.Get(); }
    void remove_JointReleased(Ref<JointSelectionHandler> handler) { JointReleased -= handler.Get(); }
    MIREL_METHOD(add_JointSelected)
    MIREL_METHOD(remove_JointSelected)
    MIREL_METHOD(add_JointMoved)
    MIREL_METHOD(remove_JointMoved)
    MIREL_METHOD(add_JointReleased)
    MIREL_METHOD(remove_JointReleased)

    // A joint is selected for moving.
    virtual bool HasSelection() { return !selection.IsNull(); }
    bool IsSelectionValid() { return !selection.IsNull() && selection->valid; }
    void EnableMovement() { movementEnabled = true; }
    void DisableMovement() { movementEnabled = false; }
    void SetScreenPositionAdjuster(Ref<ScreenPositionAdjuster> adjuster) { screenPositionAdjuster = adjuster; }
    MIREL_METHOD(HasSelection)
    MIREL_METHOD(IsSelectionValid)
    MIREL_METHOD(EnableMovement)
    MIREL_METHOD(DisableMovement)
    MIREL_METHOD(SetScreenPositionAdjuster)

    // --- Gestures ---
    // Not while a joint is selected or movement is off, nor over the interface.
    void OnLongPress(Ref<ClassicGestures::LongPressGestureRecognizer> gesture);
    // With joint moving permitted: the movable joint under the point, its links recorded.
    void SelectJoint(MirelEngine::Vector2 screenPosition);
    void OnDragMove(Ref<ClassicGestures::DragGestureRecognizer> gesture);
    // Moves the selected joint to the grid point under the adjusted position, once the drag has
    // gone minimalDragDistance centimetres from the press, and decides whether it may stay there.
    void MoveSelected(MirelEngine::Vector2 screenPosition);
    // Commits a valid move, puts an invalid one back; a selection that never moved is dropped.
    void OnFingerUp(int32_t finger, MirelEngine::Vector2 position, float timeHeld);
    MIREL_METHOD(OnLongPress)
    MIREL_METHOD(SelectJoint)
    MIREL_METHOD(OnDragMove)
    MIREL_METHOD(MoveSelected)
    MIREL_METHOD(OnFingerUp)

    // --- The move ---
    // The joint on the grid point, its links' rest lengths following.
    void MoveJointTo(Ref<BridgeJoint> joint, MirelEngine::Vector2 grid);
    // The joint may stay at grid with every link placeable, apart and affordable.
    bool IsPlacementValid(MirelEngine::Vector2 grid);
    void Revert();
    void Commit();
    MIREL_METHOD(MoveJointTo)
    MIREL_METHOD(IsPlacementValid)
    MIREL_METHOD(Revert)
    MIREL_METHOD(Commit)

    // --- Lifecycle ---
    // Seven dependencies; then the recognizer and picker of this object and the transition
    // listeners.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void SetUpAfterInjection();
    MIREL_METHOD(SetUpAfterInjection)
    void OnEnableEx() override;
    void OnDisableEx() override;
    void OnDestroyEx() override;
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)
    MIREL_METHOD(OnDestroyEx)

private:
    MirelEngine::Vector2 AdjustScreenPosition(MirelEngine::Vector2 position);
    void WarnOnce(bool& warned, const char* text);
    bool IsMovingPermitted();
    // Links from the records, decks first (role Deck), then the others (role Support), each in list
    // order, added to `created`; false at the first the controller refuses.
    bool CreateLinks(Ref<JointLinkRecordList> records, Ref<JointMoveSelection::LinkList> created);
    // A refused creation may leave the joints it made behind: those at the records' ends that
    // carry no link and are no anchor go.
    void DropLooseJoints(Ref<JointLinkRecordList> records);
};

} // namespace Game
