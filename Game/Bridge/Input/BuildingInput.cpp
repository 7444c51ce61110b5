/*
 * Turns touches into building: a drag shows a preview link and, on release, builds it, and a tap
 * removes a part. UpdatePointer casts the screen point onto the build plane and stores the grid
 * point, its snapped form and whether the plane was hit; the drag methods work from these. SetMode
 * guards the change between kIdle and kDragging and cleans up the preview, while SetDragStart and
 * SetDragEnd move the ends and have UpdatePreview rebuild it. The injected controller, plane,
 * level state, camera and evaluator must be in place before any of this runs.
 */
#include "Game/Bridge/Input/BuildingInput.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "Game/Framework/Audio/AudioController.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Presentation/Camera/CameraView.h"
#include "Game/UI/Input/InputHelpers.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Physics/Physics.h"
#include "ScriptAPI/Physics/RaycastHit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace Game
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using ME::Vector2;
using ME::Vector3;

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// The routine takes the input by value, so it keeps its own reference while it is suspended.
Ref<System::Collections::IEnumerator> BuildingInputStart(Ref<BuildingInput> input)
{
    using Behaviour = Tarnwell::InjectableBehaviour;
    Ref<Behaviour> self(input.Get());
    co_yield Behaviour::AsRoutineStep(Behaviour::Combine5(
        Behaviour::Inject<Tarnwell::GridPlane>(self, input->buildPlane),
        Behaviour::Inject<BuildingController>(self, input->controller),
        Behaviour::Inject<LevelStateMachine>(self, input->levelState),
        Behaviour::Inject<CameraView>(self, input->cameraRig),
        Behaviour::Inject<ICanAffordMore>(self, input->scoreEvaluator)));
    // Uses the controller, the plane and the level state, so it has to come after the combined
    // step that injects them.
    input->SetUpAfterInjection();
}

// The distance from p to the segment from a to b.
float SegmentDistance(Vector2 p, Vector2 a, Vector2 b)
{
    const Vector2 ab = b - a;
    const float lengthSqr = ab.Vector2SqrMagnitude();
    // The place along ab nearest to p, held between the ends: for a (0, 0), b (4, 0) and p (6, 3)
    // it is 24 / 16 = 1.5, clamped to 1, and the distance is measured to b, about 3.6. A segment
    // without length keeps 0 and measures to a, which avoids dividing by zero.
    float t = 0.0f;
    if (lengthSqr > 0.0f)
        t = std::clamp(ME::Vector2Dot(p - a, ab) / lengthSqr, 0.0f, 1.0f);
    return ME::Vector2Distance(p, a + ab * t);
}

// The angle between two directions in radians; neither is zero.
float AngleBetween(Vector2 a, Vector2 b)
{
    const float cosine = ME::Vector2Dot(a, b) / (a.Vector2Magnitude() * b.Vector2Magnitude());
    // Rounding can carry the cosine of two parallel directions just past 1, where acos gives NaN.
    // A NaN would lose every comparison in SnapWithinReach and drop the best candidate.
    return std::acos(std::clamp(cosine, -1.0f, 1.0f));
}
} // namespace

BuildingInput::BuildingInput() : InjectableBehaviour()
{
    deckRules = SR::New<DeckRules>();
}

// --- Selection and mode ---

void BuildingInput::SelectMaterial(PartMaterial m)
{
    // Reset even when the material is the same, since choosing it again also ends the cleared
    // state.
    selectionCleared = false;
    if (m == selectedMaterial)
        return;
    // Ends a running drag while the old material is still selected, so no preview of it outlives
    // the change.
    SetMode(kIdle);
    selectedMaterial = m;
    NotifyChanged();
    if (materialChanged)
        materialChanged->Invoke(static_cast<int32_t>(m));
}

void BuildingInput::ClearSelection()
{
    CancelDrag();
    if (HasSelection())
    {
        previousMaterial = selectedMaterial;
        SelectMaterial(PartMaterial::None);
        // Set after SelectMaterial, which resets the flag at its start.
        selectionCleared = true;
    }
}

void BuildingInput::ClearSelectionKeepMode()
{
    if (!HasSelection())
        return;
    // Repeats the steps of SelectMaterial without calling it, because its SetMode(kIdle) would end
    // a drag.
    previousMaterial = selectedMaterial;
    selectedMaterial = PartMaterial::None;
    selectionCleared = true;
    NotifyChanged();
    if (materialChanged)
        materialChanged->Invoke(static_cast<int32_t>(PartMaterial::None));
}

void BuildingInput::CancelDrag()
{
    if (mode == kDragging)
        SetMode(kIdle);
}

void BuildingInput::SetMode(int32_t m)
{
    if (m == mode)
        return;
    if (mode == kDragging)
    {
        // Every way out of a drag passes here, so built, refused and cancelled drags all lose
        // their preview.
        controller->ClearPreview();
        dragCut = false;
    }
    mode = m;
    if (mode == kDragging)
    {
        Ref<BuildingController::PartList> parts = controller->GetAllParts(true);
        for (int32_t i = 0; i < parts->Count(); ++i)
            (*parts)[i]->RefreshMaterialCache();
        SetDragStart(touchStart);
    }
    // The controller's FixedStep hands this flag to the frame rate governor.
    controller->dragActive = mode == kDragging;
}

// --- Touch handling ---

bool BuildingInput::BeginBuildDrag(float x, float y)
{
    // Answers whether a drag may start here but leaves the mode as it is; SetMode(kDragging)
    // begins the drag from the touchStart set below.
    if (mode != kIdle || !HasSelection())
        return false;
    // Called before the plane is tested, so a touch that misses the plane is announced as well.
    if (touchBegan)
        touchBegan->Invoke();
    UpdatePointer(x, y);
    touchStart = snappedPointer;
    if (!pointerOnPlane)
        return false;
    Vector2 joint;
    // Measured from the raw pointer point, not the snapped one: a joint under the finger wins over
    // the nearest grid point, also when the joint lies off the grid.
    if (controller->FindNearestJoint(pointerPoint.x, pointerPoint.y, joint) && IsWithinLinkPickRadius(joint, pointerPoint))
    {
        touchStart = joint;
        snappedPointer = joint;
    }
    return controller->CanHoldJoint(true, nullptr, touchStart.x, touchStart.y);
}

void BuildingInput::UpdateBuildDrag(float x, float y)
{
    UpdatePointer(x, y);
    UpdateDragEnd();
}

void BuildingInput::EndBuildDrag(float x, float y)
{
    if (mode != kDragging || !HasSelection())
        return;
    UpdatePointer(x, y);
    UpdateDragEnd();
    if (pointerOnPlane)
    {
        touchStart = snappedPointer;
        // The preview's refresh below forgets whether the pointer lay past the reach.
        const bool cut = dragCut;
        // Asked before the link is placed, so the answer does not yet count the new link.
        const bool affordable = scoreEvaluator->CanAffordMore();
        if (affordable && IsDragValid())
        {
            controller->PlaceLink(selectedMaterial, LinkRole::Unset, false, true, false, false, dragStart, dragEnd);
            lastBuiltEnd = dragEnd;
            // Both ends go to the release point, which leaves the drag without length; the
            // ClearPreview below then removes whatever these two calls drew on the way.
            SetDragEnd(touchStart);
            SetDragStart(touchStart);
            controller->ClearPreview();
            PlaySound(kBuildSound);
            SetMode(kIdle);
            LinkBuilt.Raise();
            if (cut)
                BuildNotice.Raise(kNoticeCutToReach);
        }
        else
        {
            SetMode(kIdle);
            PlaySound(kErrorSound);
            // Three refusals are told apart: the link limit raises BuildRefused, a spent budget
            // raises a notice, and an affordable link in an invalid place gives just the error
            // sound.
            if (!affordable && IsLinkLimitReached())
                BuildRefused.Raise();
            else if (!affordable)
                BuildNotice.Raise(kNoticeOverBudget);
        }
    }
    controller->RaiseBridgeChanged();
    controller->lastEndPoint = Vector2{kInfinity, kInfinity};
}

void BuildingInput::RemovePartAt(float x, float y, bool withGesturePoint)
{
    if (mode != kIdle || !HasSelection())
        return;
    // Pick mode 1 lets joints and links compete and leaves out parts that may not be deleted, such
    // as fixed joints.
    Ref<BridgeElement> part = PickPart(1, x, y);
    if (!part)
        return;
    // The point passed on is the screen point, which DeletePartByGesture compares with the last
    // tap's; without it the removal is an undo step of its own.
    controller->DeletePartByGesture(part, withGesturePoint ? GesturePoint(Vector2{x, y}) : GesturePoint());
    PlaySound(kDeleteSound);
}

void BuildingInput::OnCommand(Ref<System::String> command, bool pressed)
{
    // Acts on the press, not the release, and not during a simulation, when undoing would change
    // the bridge under the running step.
    if (!pressed || controller->isSimulating || command.IsNull())
        return;
    if (command->ToUTF8() == kUndoCommand)
        controller->Undo();
}

// --- Pointer and grid ---

void BuildingInput::UpdatePointer(float x, float y)
{
    if (!ME::Camera::get_main())
        return;
    Vector2 point;
    pointerOnPlane = RaycastBuildPlane(x, y, point);
    // On a miss this becomes (0, 0), while snappedPointer keeps its last hit; pointerOnPlane tells
    // whether either is current.
    pointerPoint = point;
    if (pointerOnPlane)
        snappedPointer = SnapPoint(point.x, point.y);
}

bool BuildingInput::RaycastBuildPlane(float x, float y, Vector2& point)
{
    point = Vector2{0.0f, 0.0f};
    ME::Ray ray;
    Ref<ME::Collider> plane = buildPlane->GetCollider();
    if (!ScreenRay(x, y, ray) || !plane)
        return false;
    ME::RaycastHit hit{};
    if (!plane->Raycast(ray, hit, kPlaneRayLength))
        return false;
    point = GridMath::WorldToGrid(hit.get_point());
    return true;
}

bool BuildingInput::RaycastSnapped(float x, float y, Vector2& point)
{
    const bool hit = RaycastBuildPlane(x, y, point);
    if (hit)
        point = SnapPoint(point.x, point.y);
    return hit;
}

float BuildingInput::GetGridStep()
{
    return buildPlane->GetGridStep();
}

float BuildingInput::SnapRound(float v)
{
    const float step = GetGridStep();
    return ME::MathfRound(v / step) * step;
}

float BuildingInput::SnapFloor(float v)
{
    const float step = GetGridStep();
    return std::floor(v / step) * step;
}

float BuildingInput::SnapCeil(float v)
{
    const float step = GetGridStep();
    return std::ceil(v / step) * step;
}

// Picks the grid point or joint near the target that lies best in the drag's direction without
// being farther from the start than the target. With step 1, start (0, 0), target (2.5, 0.4) and a
// slack below 0.4, the corners (3, 0) and (3, 1) are too far; (2, 0) is about 9 degrees off and
// (2, 1) about 17, so (2, 0) wins.
Vector2 BuildingInput::SnapWithinReach(Vector2 from, Vector2 target)
{
    const float floorX = SnapFloor(target.x);
    const float ceilX = SnapCeil(target.x);
    const float floorY = SnapFloor(target.y);
    const float ceilY = SnapCeil(target.y);
    Vector2 candidates[5] = {{floorX, floorY}, {floorX, ceilY}, {ceilX, floorY}, {ceilX, ceilY}, {}};
    int32_t count = 4;
    Vector2 joint;
    // A joint may lie off the grid, so it joins the four corners as a fifth candidate.
    if (controller->FindNearestJoint(target.x, target.y, joint) && IsWithinReach(joint, target))
        candidates[count++] = joint;

    const Vector2 towards = target - from;
    const float reach = towards.Vector2Magnitude() + kReachSlack;
    Vector2 best{0.0f, 0.0f};
    float bestAngle = kInfinity;
    for (int32_t i = 0; i < count; ++i)
    {
        const Vector2 offset = candidates[i] - from;
        // `from` itself has no direction.
        if (offset.Vector2Magnitude() > reach || GridMath::PointsCoincide(candidates[i], from))
            continue;
        const float angle = AngleBetween(offset, towards);
        // Equal angles keep the earlier candidate, so the joint, listed last, wins only with a
        // better direction. Corners that coincide because the target lies on a grid line do no
        // harm.
        if (angle < bestAngle)
        {
            bestAngle = angle;
            best = candidates[i];
        }
    }
    return best;
}

void BuildingInput::UpdateDragEnd()
{
    if (!pointerOnPlane)
        return;
    Vector2 p = snappedPointer;
    Vector2 joint;
    // A joint near the snapped point takes the end, except the one at the drag's start: snapping
    // to that would leave the drag without length.
    if (controller->FindNearestJoint(p.x, p.y, joint) && IsWithinReach(joint, p) &&
        ME::Vector2Distance(joint, dragStart) >= GridMath::kCoincidenceDistance)
        p = joint;
    SetDragEnd(p);
}

void BuildingInput::SetDragStart(Vector2 p)
{
    if ((p - dragStart).Vector2SqrMagnitude() < kSamePointSqr)
        return;
    dragStart = p;
    // Both ends move together, so UpdatePreview clears the old preview and shows no link until the
    // end moves away.
    dragEnd = p;
    UpdatePreview();
}

void BuildingInput::SetDragEnd(Vector2 p)
{
    // The pointer's point is the end itself: within the reach.
    if ((p - dragEnd).Vector2SqrMagnitude() < kSamePointSqr)
    {
        dragCut = false;
        return;
    }
    // UpdatePreview may shorten this end. Later calls compare the pointer with the shortened end,
    // so a pointer held past the reach rebuilds the preview on every move.
    dragEnd = p;
    UpdatePreview();
}

void BuildingInput::UpdatePreview()
{
    controller->ClearPreview();
    // Raised here as well as at the end, so listeners learn of the cleared preview when the method
    // returns early.
    controller->RaiseBridgeChanged();
    dragCut = false;
    if (mode != kDragging || (dragEnd - dragStart).Vector2SqrMagnitude() < kSamePointSqr)
        return;
    // If no link follows, this joint stands alone until the next ClearPreview, which removes lone
    // joints after the links.
    if (!controller->FindJointAt(dragStart.x, dragStart.y))
        controller->CreateJoint(true, dragStart.x, dragStart.y);
    const float maxLength = controller->GetMaxLength(selectedMaterial);
    // The tolerance keeps a link of exactly the greatest length from being cut because of
    // rounding.
    if (ME::Vector2Distance(dragStart, dragEnd) > maxLength + BuildingController::kMaxLengthTolerance)
    {
        dragEnd = ClampDragEnd(maxLength);
        dragCut = true;
    }
    // A clamp that found no grid point within the length leaves nothing to show.
    if (!GridMath::PointsCoincide(dragStart, dragEnd))
    {
        // An invalid link is still shown, with the last flag telling CreateLinkBetween so;
        // EndBuildDrag asks IsDragValid again before it builds.
        const bool valid = controller->CanPlaceLink(selectedMaterial, nullptr, dragStart, dragEnd) && IsDragValid();
        controller->CreateLinkBetween(selectedMaterial, LinkRole::Unset, true, false, false, !valid, dragStart, dragEnd);
        if (dragCut)
            MarkCutEnd();
    }
    controller->RaiseBridgeChanged();
}

void BuildingInput::MarkCutEnd()
{
    // A built joint at the end keeps its look: only the preview's own end is marked.
    if (controller->FindJointAt(dragEnd.x, dragEnd.y))
        return;
    Ref<BridgeJoint> end = controller->FindOrCreateJoint(false, true, nullptr, dragEnd.x, dragEnd.y);
    if (!IsAlive(end.Get()))
        return;
    Ref<ME::Renderer> marker = end->GetComponentInChildren<ME::Renderer>(true);
    if (!IsAlive(marker.Get()))
        return;
    if (cutEndMaterials.IsNull())
    {
        // One tinted copy of the marker's look serves every cut end; the copies are never edited
        // again, so no marker shares a material that changes under it.
        Ref<ME::Renderer::MaterialArray> shared = marker->get_sharedMaterials();
        if (shared.IsNull())
            return;
        cutEndMaterials = ME::Renderer::MaterialArray::New(shared->GetLength());
        for (int32_t i = 0; i < shared->GetLength(); ++i)
        {
            // A missing material leaves its slot empty, so the copies keep the places of the
            // originals.
            if (!IsAlive((*shared)[i].Get()))
                continue;
            Ref<ME::Material> copy = SR::New<ME::Material>((*shared)[i]);
            copy->SetColor(Ref<System::String>(System::String::New("_Color")), kCutEndColour);
            (*cutEndMaterials)[i] = copy;
        }
    }
    marker->set_sharedMaterials(cutEndMaterials);
}

Vector2 BuildingInput::ClampDragEnd(float length)
{
    // The direction comes from the raw pointer, so the cut link follows the finger and not the
    // snapped end. With step 1, start (0, 0), pointer (6, 0) and length 4, the end becomes (4, 0).
    const Vector2 direction = (pointerPoint - dragStart).Vector2Normalized();
    return SnapWithinReach(dragStart, dragStart + direction * length);
}

bool BuildingInput::IsDragValid()
{
    // Tests dragEnd, which may have been cut to the reach, and not the place of the pointer.
    return controller->CanHoldJoint(false, nullptr, dragEnd.x, dragEnd.y) &&
           controller->CanPlaceLink(selectedMaterial, nullptr, dragStart, dragEnd);
}

bool BuildingInput::IsPointerNearJoint()
{
    Vector2 joint;
    return controller->FindNearestJoint(pointerPoint.x, pointerPoint.y, joint) &&
           IsWithinLinkPickRadius(joint, pointerPoint);
}

// --- Picking ---

float BuildingInput::JointPickRadius()
{
    return InputHelpers::IsMouseInput() ? kJointPickRadiusMouse : kJointPickRadiusTouch;
}

float BuildingInput::LinkPickRadius()
{
    return InputHelpers::IsMouseInput() ? kLinkPickRadiusMouse : kLinkPickRadiusTouch;
}

float BuildingInput::EditPickRadius()
{
    return InputHelpers::IsMouseInput() ? kEditPickRadiusMouse : kEditPickRadiusTouch;
}

float BuildingInput::ScalePickRadius(float r)
{
    // Grows with the zoom but does not shrink below r: at twice kPickZoomUnit the radius doubles,
    // at half of it r stays.
    return r * std::max(1.0f, cameraRig->Zoom() / kPickZoomUnit);
}

// Finds the part nearest to the screen point. Mode 0 picks links alone, mode 1 joints and links,
// both limited to deletable parts; mode 2 picks joints and links and includes fixed joints. Other
// modes, and any call during a drag, give null.
Ref<BridgeElement> BuildingInput::PickPart(int32_t pickMode, float x, float y)
{
    if (mode != kIdle || pickMode < 0 || pickMode > 2)
        return nullptr;
    ME::Ray ray;
    if (!ScreenRay(x, y, ray))
        return nullptr;
    const Vector3 direction = ray.m_Direction;
    // Such a ray runs along the building plane and never crosses it; the division below needs a
    // direction other than 0.
    if (direction.z == 0.0f)
        return nullptr;
    const float radius = ScalePickRadius(pickMode == 1 ? JointPickRadius() : LinkPickRadius());
    auto hits = ME::Physics::SphereCastAll(ray, radius);
    // Where the ray crosses the building plane: from z -10 with a z direction of 0.5 to a plane at
    // 0, that is 20 along the ray. Parts are ranked by grid distance from this point, not by the
    // order of the hits.
    const Vector2 p = GridMath::WorldToGrid(ray.RayGetPoint((planeZ - ray.m_Origin.z) / direction.z));

    Ref<BridgeElement> best;
    float bestDistance = kInfinity;
    for (int32_t i = 0; i < hits->GetLength(); ++i)
    {
        Ref<ME::Collider> collider = (*hits)[i].get_collider();
        if (!collider)
            continue;
        Ref<BridgeElement> part = collider->GetComponent<BridgeElement>();
        if (!part)
        {
            // The collider may sit on a child of the part; the search goes one level up and no
            // further.
            Ref<ME::Transform> parent = collider->get_transform()->get_parent();
            if (parent)
                part = parent->GetComponent<BridgeElement>();
        }
        if (!part || part->isPreview)
            continue;
        if (pickMode != 2 && !IsDeletable(part))
            continue;
        // A part left at infinity cannot win, as the test below is strict; this is how mode 0
        // passes over joints.
        float distance = kInfinity;
        if (Ref<BridgeJoint> joint = SR::RefCast<BridgeJoint>(part))
        {
            if (pickMode != 0)
                distance = JointPickDistance(joint, p);
        }
        else if (Ref<BridgeLink> link = SR::RefCast<BridgeLink>(part))
            distance = LinkPickDistance(link, p);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = part;
        }
    }
    return best;
}

bool BuildingInput::IsDeletable(Ref<BridgeElement> part)
{
    if (Ref<BridgeJoint> joint = SR::RefCast<BridgeJoint>(part))
        return !joint->isFixed;
    if (Ref<BridgeLink> link = SR::RefCast<BridgeLink>(part))
        return !link->isPreview;
    return false;
}

float BuildingInput::ScreenCentimetresToGrid(float cm)
{
    const float viewportPerWorldUnit = ViewportScaleAt(cameraRig->FocusPoint());
    const float dpi = ME::Screen::get_dpi();
    // A dpi of 0 gives no physical width to work with, so a fixed one is used.
    const float screenCm = dpi == 0.0f ? kFallbackScreenCm : InputHelpers::ScreenWidthInCentimetres();
    // If a world unit covers 0.05 of the view and the screen is 10 cm wide, 1 cm is 1 / (0.05 *
    // 10) = 2 world units; the half turns them into 1 grid unit.
    return cm / (viewportPerWorldUnit * screenCm) * 0.5f;
}

float BuildingInput::JointPickDistance(Ref<BridgeJoint> joint, Vector2 p)
{
    // A joint counts nearer than it lies, so that a finger beside it gets it rather than the links
    // that meet there. On a link shorter than twice that reach, though, the reach covers the link's
    // middle, and a tap on the link would take the joint and every link with it. So when the
    // finger is on one of the joint's links (the nearest of them, within the link pick radius),
    // the joint reaches at most a third of that link's length along it: the ends of a link are its
    // joints', its middle third is its own. Off its links, and wherever the full reach is the
    // shorter, the joint keeps its reach.
    float reach = ScreenCentimetresToGrid(kJointPickScreenCm) + kJointPickMargin;
    // Starting from the pick radius means that links farther from the finger cannot shorten the
    // reach.
    float nearest = ScalePickRadius(LinkPickRadius());
    float cut = kInfinity;
    Ref<BridgeJoint::LinkList> links = joint->GetLinks();
    for (int32_t i = 0; i < links->Count(); ++i)
    {
        Ref<BridgeLink> link = (*links)[i];
        // Preview links and links missing an end have no say in the reach.
        if (link->isPreview || !link->ends || !link->GetEnd(0) || !link->GetEnd(1))
            continue;
        const Vector2 a = link->GetEndGridPosition(0);
        const Vector2 b = link->GetEndGridPosition(1);
        const float distance = SegmentDistance(p, a, b);
        const float share = ME::Vector2Distance(a, b) * kJointReachOfLink;
        // Where two links meet under the finger, the shorter decides.
        if (distance < nearest)
        {
            nearest = distance;
            cut = share;
        }
        else if (distance == nearest)
            cut = std::min(cut, share);
    }
    // The result may be negative, which lets a joint beat a link directly under the finger. With a
    // reach of 0.5, a finger 0.2 away gives -0.3 and the joint wins over the link's 0. On a link
    // 0.9 long the reach is cut to 0.3, so a finger at its middle gives 0.15 and the link wins.
    return ME::Vector2Distance(joint->GetGridPosition(), p) - std::min(reach, cut);
}

float BuildingInput::LinkPickDistance(Ref<BridgeLink> link, Vector2 p)
{
    if (!link->ends || !link->GetEnd(0) || !link->GetEnd(1))
    {
        // Picking may meet the same link again and again, so the warning is logged once for this
        // input.
        if (!warnedMissingJoint)
        {
            warnedMissingJoint = true;
            ME::Debug::DebugLogWarningMessage(Ref<System::Object>(Text(kMissingJoint).Get()));
        }
        // Finite, so PickPart still takes such a link when nothing else is hit, while any measured
        // part beats it.
        return std::numeric_limits<float>::max();
    }
    return SegmentDistance(p, link->GetEndGridPosition(0), link->GetEndGridPosition(1));
}

bool BuildingInput::IsWithinReach(Vector2 a, Vector2 b)
{
    return ME::Vector2Distance(a, b) <= kReach;
}

bool BuildingInput::IsWithinLinkPickRadius(Vector2 a, Vector2 b)
{
    return IsWithinRadius(a, b, LinkPickRadius());
}

bool BuildingInput::IsWithinEditPickRadius(Vector2 a, Vector2 b)
{
    return IsWithinRadius(a, b, EditPickRadius());
}

bool BuildingInput::IsWithinRadius(Vector2 a, Vector2 b, float r)
{
    return ScalePickRadius(r) >= ME::Vector2Distance(a, b);
}

// A missing object is logged, yet the null is returned all the same, so the caller still has to
// check.
Ref<ME::GameObject> BuildingInput::FindRequiredObject(Ref<System::String> name)
{
    Ref<ME::GameObject> found = ME::GameObject::Find(name);
    if (!found)
    {
        Ref<System::String> message = System::String::Concat(Text(kMissingObject), name.IsNull() ? Text("(null)") : name);
        ME::Debug::DebugLogErrorMessage(Ref<System::Object>(message.Get()));
    }
    return found;
}

// --- Start-up and level transitions ---

Ref<Tarnwell::DependencySet> BuildingInput::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&BuildingInputStart>(Ref<BuildingInput>(this)).GetObject());
}

void BuildingInput::SetUpAfterInjection()
{
    controller->deckRules = deckRules;
    pointerOnPlane = false;
    previousMaterial = PartMaterial::Basic;
    SelectMaterial(PartMaterial::Basic);
    // Read once: PickPart does not follow a plane that moves later, whereas RaycastBuildPlane asks
    // the collider each time.
    planeZ = buildPlane->get_transform()->get_position().z;
    RegisterTransitionListeners(true);
    CancelDrag();
}

void BuildingInput::OnDisableEx()
{
    // Disabled before the injection finished, the input has no level state and has registered no
    // listeners.
    if (levelState)
        RegisterTransitionListeners(false);
    InjectableBehaviour::OnDisableEx();
}

void BuildingInput::RegisterTransitionListeners(bool add)
{
    using Callback = StateTransitionCallback;
    Ref<BuildingInput> self(this);
    const Ref<Callback> enter(Callback::Bind<&BuildingInput::OnEnterBuilding>(self));
    const Ref<Callback> leave(Callback::Bind<&BuildingInput::OnLeaveBuilding>(self));
    const Ref<Callback> entered(Callback::Bind<&BuildingInput::OnEnteredBuilding>(self));
    const Ref<Callback> leaving(Callback::Bind<&BuildingInput::OnLeavingBuilding>(self));
    if (!add)
    {
        // Removal passes one newly bound callback for each method, not the listeners that were
        // added for the single pairs.
        for (const Ref<Callback>& callback : {enter, leave, entered, leaving})
            levelState->RemoveTransitionListener(callback);
        return;
    }
    struct Group
    {
        Ref<Callback> callback;
        int32_t priority;
        int32_t pairs[5][2];
        int32_t count;
    };
    // The first and third groups hold the same five state pairs in a different order, and the
    // second and fourth the same four, so a change to one belongs in its partner too. Partners
    // differ in priority: 0 against 5, and 0 against -5. The count keeps the unused, zeroed fifth
    // pair of the shorter groups from being registered as a transition.
    const Group groups[] = {
        {enter, 0, {{0, 2}, {3, 2}, {4, 2}, {6, 2}, {5, 2}}, 5},
        {leave, 0, {{2, 4}, {8, 4}, {2, 3}, {2, 5}}, 4},
        {entered, 5, {{0, 2}, {4, 2}, {6, 2}, {3, 2}, {5, 2}}, 5},
        {leaving, -5, {{2, 3}, {2, 4}, {8, 4}, {2, 5}}, 4},
    };
    for (const Group& group : groups)
        for (int32_t i = 0; i < group.count; ++i)
            levelState->AddTransitionListener(SR::New<StateTransitionListener>(
                group.pairs[i][0], group.pairs[i][1], group.callback, group.priority));
}

bool BuildingInput::IsLinkLimitReached()
{
    // The limit is an optional second interface of the evaluator. Without it the answer is false,
    // and EndBuildDrag reports the refusal as over budget.
    Ref<ILinkLimit> limit = SR::RefCast<ILinkLimit>(scoreEvaluator);
    return limit && limit->IsLinkLimitReached();
}

void BuildingInput::PlaySound(const char* id)
{
    AudioController::Play(Text(id));
}

} // namespace Game
