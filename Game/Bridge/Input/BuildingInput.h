#pragma once

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Input/DeckRules.h"
#include "Game/Bridge/Input/MaterialSelection.h"
#include "Game/Bridge/Parts/CanAffordMore.h"
#include "Game/Framework/Components/GridPlane.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Persistence/BridgeTypes.h"
#include "Game/Presentation/Camera/CameraView.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Ray.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

// The scene component that turns the player's pointer into bridge edits: the selected material,
// the pointer's point on the building plane snapped to the grid, the drag from a start joint to an
// end point with the preview link that follows the finger (clamped to the material's length, shown
// invalid where it may not be built), the commit of the link when the drag ends, and the picking
// of parts under the pointer. It reads no touches itself: the touch input calls it with screen
// positions. Every lookup and change of the bridge goes through the building controller. Grid
// points are in grid units; pick radii are in world units before they scale with the camera's
// zoom. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

using InputAction = Mirel::ScriptRuntime::Delegate<void()>;
using MaterialAction = Mirel::ScriptRuntime::Delegate<void(int32_t)>;
using BuildInputHandler = Mirel::ScriptRuntime::Delegate<void()>;
using BuildInputEvent = Mirel::ScriptRuntime::Event<void()>;
using BuildNoticeHandler = Mirel::ScriptRuntime::Delegate<void(int32_t)>;
using BuildNoticeEvent = Mirel::ScriptRuntime::Event<void(int32_t)>;

class BuildingInput : public Tarnwell::InjectableBehaviour, public IMaterialSelection
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BuildingInput, Tarnwell::InjectableBehaviour, "Game", "BuildingInput")
    MIREL_IMPLEMENTS(IMaterialSelection)
    BuildingInput();

    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kDragging = 1;
    // Pick radii in world units, for a touch and for the mouse.
    static constexpr float kJointPickRadiusTouch = 1.0f;
    static constexpr float kJointPickRadiusMouse = 0.5f;
    static constexpr float kLinkPickRadiusTouch = 0.75f;
    static constexpr float kLinkPickRadiusMouse = 0.375f;
    static constexpr float kEditPickRadiusTouch = 0.75f;
    static constexpr float kEditPickRadiusMouse = 0.375f;
    // Pointer rays reach the plane within this distance.
    static constexpr float kPlaneRayLength = 2000.0f;
    // A joint this close to a point catches it.
    static constexpr float kReach = 0.5f;
    // Added to a clamped drag's reach, so that a grid point at the very length still counts.
    static constexpr float kReachSlack = 0.005f;
    // Two drag points this close (squared) are the same point.
    static constexpr float kSamePointSqr = 1e-10f;
    // A joint's pick distance gives it this much of screen, in centimetres, plus kJointPickMargin.
    static constexpr float kJointPickScreenCm = 0.4f;
    static constexpr float kJointPickMargin = 0.2f;
    // Along a link the finger is on, a joint reaches at most this share of the link's length.
    static constexpr float kJointReachOfLink = 1.0f / 3.0f;
    // The screen width assumed when the screen reports no dpi.
    static constexpr float kFallbackScreenCm = 20.0f;
    // The zoom value up to which pick radii stay unscaled is ten times the scaling's unit.
    static constexpr float kPickZoomUnit = 10.0f;

    // What a release tells the player beside its sound (BuildNotice): its link was built short of
    // the pointer, which lay past the material's reach; or it was refused for the budget.
    static constexpr int32_t kNoticeCutToReach = 1;
    static constexpr int32_t kNoticeOverBudget = 2;
    // The end marker of a preview cut short at the reach takes the refusal colour of a preview
    // that may not be built.
    static inline const MirelEngine::Color kCutEndColour{0.8f, 0.0f, 0.0f, 1.0f};

    static constexpr const char* kBuildSound = "BuildLink";
    static constexpr const char* kErrorSound = "BuildError";
    static constexpr const char* kDeleteSound = "DeletePart";
    static constexpr const char* kUndoCommand = "Undo";
    static constexpr const char* kMissingJoint = "A bridge link is missing a joint; it cannot be picked.";
    static constexpr const char* kMissingObject = "Required object not found: ";

    // --- Fields, in this order ---
    MIREL_FIELD(Ref<InputAction>, touchBegan);
    MIREL_FIELD(Ref<MaterialAction>, materialChanged);
    MIREL_FIELD(bool, pointerOnPlane) = false;
    MIREL_FIELD(MirelEngine::Vector2, pointerPoint);
    MIREL_FIELD(MirelEngine::Vector2, snappedPointer);
    MIREL_FIELD(MirelEngine::Vector2, touchStart);
    MIREL_FIELD(MirelEngine::Vector2, dragStart);
    MIREL_FIELD(MirelEngine::Vector2, dragEnd);
    MIREL_FIELD(Ref<Tarnwell::GridPlane>, buildPlane);
    MIREL_FIELD(Ref<BuildingController>, controller);
    MIREL_FIELD(Ref<LevelStateMachine>, levelState);
    MIREL_FIELD(Ref<CameraView>, cameraRig);
    MIREL_FIELD(Ref<ICanAffordMore>, scoreEvaluator);
    MIREL_FIELD(int32_t, mode) = kIdle;
    MIREL_FIELD(bool, inputEnabled) = false;
    MIREL_FIELD(float, planeZ) = 0.0f;
    MIREL_FIELD(PartMaterial, selectedMaterial) = PartMaterial::None;
    MIREL_FIELD(PartMaterial, previousMaterial) = PartMaterial::None;
    MIREL_FIELD(Ref<DeckRules>, deckRules);
    MIREL_FIELD(MirelEngine::Vector2, lastBuiltEnd);
    MIREL_FIELD_F(BuildInputEvent, BuildRefused, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(BuildInputEvent, LinkBuilt, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(bool, warnedMissingJoint) = false;
    // The selection was cleared (not chosen as none): entering building brings previousMaterial back.
    MIREL_FIELD(bool, selectionCleared) = false;
    // The pointer lies past the selected material's reach: the preview ends short of it.
    MIREL_FIELD(bool, dragCut) = false;
    MIREL_FIELD_F(BuildNoticeEvent, BuildNotice, Mirel::ScriptRuntime::kFieldPrivate);
    // The joint marker's materials in the refusal colour, made once and lent to each cut end.
    MIREL_FIELD_F(Ref<MirelEngine::Renderer::MaterialArray>, cutEndMaterials, Mirel::ScriptRuntime::kFieldPrivate);

    void add_BuildNotice(Ref<BuildNoticeHandler> handler) { BuildNotice += handler.Get(); }
    void remove_BuildNotice(Ref<BuildNoticeHandler> handler) { BuildNotice -= handler.Get(); }
    bool IsDragCut() const { return dragCut; }
    MIREL_METHOD(add_BuildNotice)
    MIREL_METHOD(remove_BuildNotice)
    MIREL_METHOD(IsDragCut)

    void add_BuildRefused(Ref<BuildInputHandler> handler) { BuildRefused += handler.Get(); }
    void remove_BuildRefused(Ref<BuildInputHandler> handler) { BuildRefused -= handler.Get(); }
    void add_LinkBuilt(Ref<BuildInputHandler> handler) { LinkBuilt += handler.Get(); }
    void remove_LinkBuilt(Ref<BuildInputHandler> handler) { LinkBuilt -= handler.Get(); }
    MIREL_METHOD(add_BuildRefused)
    MIREL_METHOD(remove_BuildRefused)
    MIREL_METHOD(add_LinkBuilt)
    MIREL_METHOD(remove_LinkBuilt)

    // --- Selection and mode ---
    // Nothing when m is selected already; else the drag ends, m is selected, the change listeners
    // hear of it and materialChanged is called with m.
    void SelectMaterial(PartMaterial m) override;
    // Ends a drag; a selected material is kept in previousMaterial and the selection cleared.
    void ClearSelection();
    // The same, the drag left running.
    void ClearSelectionKeepMode();
    void RestoreSelection() { SelectMaterial(previousMaterial); }
    void CancelDrag();
    PartMaterial GetSelectedMaterial() const { return selectedMaterial; }
    bool HasSelection() const { return selectedMaterial != PartMaterial::None; }
    int32_t GetMode() const { return mode; }
    bool IsBuilding() const { return mode == kDragging; }
    bool IsBuildingLink() const { return IsBuilding() && HasSelection(); }
    void StartBuilding() { SetMode(kDragging); }
    void EnableInput() { inputEnabled = true; }
    void DisableInput() { inputEnabled = false; }
    bool IsInputEnabled() const { return inputEnabled; }
    // Nothing when unchanged. Leaving dragging clears the preview; entering it refreshes every
    // part's material cache (anchors included) and starts the drag at touchStart. The controller's
    // dragActive flag follows the mode.
    void SetMode(int32_t m);
    MIREL_METHOD(SelectMaterial)
    MIREL_METHOD(ClearSelection)
    MIREL_METHOD(ClearSelectionKeepMode)
    MIREL_METHOD(RestoreSelection)
    MIREL_METHOD(CancelDrag)
    MIREL_METHOD(GetSelectedMaterial)
    MIREL_METHOD(HasSelection)
    MIREL_METHOD(GetMode)
    MIREL_METHOD(IsBuilding)
    MIREL_METHOD(IsBuildingLink)
    MIREL_METHOD(StartBuilding)
    MIREL_METHOD(EnableInput)
    MIREL_METHOD(DisableInput)
    MIREL_METHOD(IsInputEnabled)
    MIREL_METHOD(SetMode)

    // --- Touch handling, with screen positions ---
    // Idle with a material selected, the pointer on the plane, and the touch at a joint (a joint
    // within the link pick radius catches it): the drag may start there.
    bool BeginBuildDrag(float x, float y);
    void UpdateBuildDrag(float x, float y);
    // Builds the dragged link when the budget and the placement rules allow it, and raises
    // BuildNotice (kNoticeCutToReach) when the pointer lay past the material's reach, so that the
    // link ends short of it; otherwise plays the error sound, at the link limit raises
    // BuildRefused, and over the budget raises BuildNotice (kNoticeOverBudget). Only while
    // dragging with a material selected; a release off the plane leaves the drag as it is.
    void EndBuildDrag(float x, float y);
    // Deletes the part under a tap, while idle with a material selected; the gesture point is the
    // tap's screen point when asked, so that taps on one spot undo together.
    void RemovePartAt(float x, float y, bool withGesturePoint);
    // The undo command, pressed while the bridge is not simulated, undoes one step.
    void OnCommand(Ref<System::String> command, bool pressed);
    MIREL_METHOD(BeginBuildDrag)
    MIREL_METHOD(UpdateBuildDrag)
    MIREL_METHOD(EndBuildDrag)
    MIREL_METHOD(RemovePartAt)
    MIREL_METHOD(OnCommand)

    // --- Pointer and grid ---
    // With a main camera: whether the pointer ray hits the plane, where, and that point snapped.
    void UpdatePointer(float x, float y);
    // The main camera's ray through the screen point against the plane's collider, up to 2000
    // units: the hit as a grid point, or false and (0, 0).
    bool RaycastBuildPlane(float x, float y, MirelEngine::Vector2& point);
    bool RaycastSnapped(float x, float y, MirelEngine::Vector2& point);
    // 0.5 or 1.0 by the plane's grid mode; InvalidOperationException for another mode.
    float GetGridStep();
    // v / step rounded (halves to even), taken down, taken up, times step.
    float SnapRound(float v);
    float SnapFloor(float v);
    float SnapCeil(float v);
    MirelEngine::Vector2 SnapPoint(float x, float y) { return MirelEngine::Vector2{SnapRound(x), SnapRound(y)}; }
    // Of the corners of the grid cell around target and the nearest joint within reach of it,
    // those no farther from `from` than target (plus 0.005), the one whose direction from `from`
    // is closest to target's; (0, 0) when there is none.
    MirelEngine::Vector2 SnapWithinReach(MirelEngine::Vector2 from, MirelEngine::Vector2 target);
    // The snapped pointer, or a built joint within reach of it that is not the drag's start.
    void UpdateDragEnd();
    void SetDragStart(MirelEngine::Vector2 p);
    void SetDragEnd(MirelEngine::Vector2 p);
    // The preview of the drag: a preview joint at a start without a built joint and the link
    // to the end, clamped to the material's length and marked invalid where it may not be built.
    // A clamped preview is cut (dragCut), its end's marker in kCutEndColour.
    void UpdatePreview();
    MirelEngine::Vector2 ClampDragEnd(float length);
    // The end can hold a joint and the link may be placed.
    bool IsDragValid();
    bool IsPointerNearJoint();
    MIREL_METHOD(UpdatePointer)
    MIREL_METHOD(RaycastBuildPlane)
    MIREL_METHOD(RaycastSnapped)
    MIREL_METHOD(GetGridStep)
    MIREL_METHOD(SnapRound)
    MIREL_METHOD(SnapFloor)
    MIREL_METHOD(SnapCeil)
    MIREL_METHOD(SnapPoint)
    MIREL_METHOD(SnapWithinReach)
    MIREL_METHOD(UpdateDragEnd)
    MIREL_METHOD(SetDragStart)
    MIREL_METHOD(SetDragEnd)
    MIREL_METHOD(UpdatePreview)
    MIREL_METHOD(ClampDragEnd)
    MIREL_METHOD(IsDragValid)
    MIREL_METHOD(IsPointerNearJoint)

    // --- Picking ---
    // The mouse radii while InputHelpers reports mouse input, the touch radii otherwise.
    float JointPickRadius();
    float LinkPickRadius();
    float EditPickRadius();
    // r * max(1, zoom / 10), the zoom being the camera's.
    float ScalePickRadius(float r);
    // pickMode 0: links that may be deleted; 1: joints and links that may be deleted; 2: any part;
    // anything else: nothing. Of the parts met by a sphere swept along the main camera's ray, the
    // nearest to the ray's point on the plane; the first on a tie. Only while idle.
    Ref<BridgeElement> PickPart(int32_t pickMode, float x, float y);
    // A joint that is no anchor, or a link that is no preview.
    static bool IsDeletable(Ref<BridgeElement> part);
    // The grid length that cm centimetres of screen cover at the camera's focus point.
    float ScreenCentimetresToGrid(float cm);
    // The distance from p to the joint less its reach (kJointPickScreenCm of screen plus
    // kJointPickMargin), the reach cut to kJointReachOfLink of the length of the joint's link that
    // p lies nearest, when p lies within the link pick radius of it.
    float JointPickDistance(Ref<BridgeJoint> joint, MirelEngine::Vector2 p);
    // The distance from p to the link's segment; the largest float for a link missing a joint,
    // which is warned about once.
    float LinkPickDistance(Ref<BridgeLink> link, MirelEngine::Vector2 p);
    static bool IsWithinReach(MirelEngine::Vector2 a, MirelEngine::Vector2 b);
    bool IsWithinLinkPickRadius(MirelEngine::Vector2 a, MirelEngine::Vector2 b);
    bool IsWithinEditPickRadius(MirelEngine::Vector2 a, MirelEngine::Vector2 b);
    bool IsWithinRadius(MirelEngine::Vector2 a, MirelEngine::Vector2 b, float r);
    // The scene object of that name; when there is none an error names it.
    static Ref<MirelEngine::GameObject> FindRequiredObject(Ref<System::String> name);
    MIREL_METHOD(JointPickRadius)
    MIREL_METHOD(LinkPickRadius)
    MIREL_METHOD(EditPickRadius)
    MIREL_METHOD(ScalePickRadius)
    MIREL_METHOD(PickPart)
    MIREL_METHOD(IsDeletable)
    MIREL_METHOD(ScreenCentimetresToGrid)
    MIREL_METHOD(JointPickDistance)
    MIREL_METHOD(LinkPickDistance)
    MIREL_METHOD(IsWithinReach)
    MIREL_METHOD(IsWithinLinkPickRadius)
    MIREL_METHOD(IsWithinEditPickRadius)
    MIREL_METHOD(IsWithinRadius)
    MIREL_METHOD(FindRequiredObject)

    // --- Level transitions ---
    // Entering building enables input (B1) and restores the selection (B3); leaving it disables
    // input (B4) and ends the drag (B2).
    void OnEnterBuilding() { EnableInput(); }
    void OnLeaveBuilding() { CancelDrag(); }
    // Restores only a cleared selection: the level's start may have chosen another material than
    // the one kept in previousMaterial, and that choice stands.
    void OnEnteredBuilding()
    {
        if (selectionCleared)
            RestoreSelection();
    }
    void OnLeavingBuilding() { DisableInput(); }
    MIREL_METHOD(OnEnterBuilding)
    MIREL_METHOD(OnLeaveBuilding)
    MIREL_METHOD(OnEnteredBuilding)
    MIREL_METHOD(OnLeavingBuilding)

    // Two steps: the plane, the controller, the level state, the camera rig and the run
    // evaluation; then the set-up and the four transition listener groups.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void SetUpAfterInjection();
    MIREL_METHOD(SetUpAfterInjection)
    void OnDisableEx() override;
    MIREL_METHOD(OnDisableEx)

private:
    // The main camera's ray through the screen point; false without a main camera.
    static bool ScreenRay(float x, float y, MirelEngine::Ray& ray);
    // The main camera's viewport distance per world unit along x at the world point; 0 without a
    // main camera.
    static float ViewportScaleAt(MirelEngine::Vector3 point);
    // The run evaluation's link limit test; false when it has none.
    bool IsLinkLimitReached();
    void RegisterTransitionListeners(bool add);
    static void PlaySound(const char* id);
    // Gives the marker of the preview joint at the cut end the refusal colour.
    void MarkCutEnd();
};

} // namespace Game
