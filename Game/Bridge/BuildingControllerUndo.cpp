/*
 * Removes parts of the bridge and keeps the history that brings them back. A link goes through
 * RemoveLink, which records the opposite action before the link despawns; DeletePart gathers the
 * removals of one part into one undo group, and DeletePartByGesture can join that group to the
 * step before. ClearBridge and ClearPreview delete without recording. RemoveLink and DeletePart do
 * not raise BridgeChanged themselves; DeletePartByGesture, RemoveAllLinks and Undo raise it once
 * at their end.
 */
#include "Game/Bridge/BuildingController.h"

#include "ScriptAPI/Core/Debug.h"

#include <cstdio>

// Removing links and joints, clearing the preview and the bridge, and the undo history's steps.
namespace Game
{
namespace ME = MirelEngine;

namespace
{
constexpr const char* kNotAPart = "DeletePart: the part is neither a link nor a joint.";
constexpr const char* kJointLeftBehind = "ClearBridge: a joint is left after its links were removed.";
// Squared screen distance under which two taps are at one point.
constexpr float kSameGesturePoint = 1e-10f;

Ref<System::Object> Text(const char* text)
{
    return Ref<System::Object>(System::String::New(text));
}

LinkRole RoleOf(bool deck)
{
    return deck ? LinkRole::Deck : LinkRole::Support;
}
} // namespace

void BuildingController::RemoveLink(Ref<BridgeLink> link, bool recordUndo)
{
    if (!IsAlive(link.Get()) || link->controller.IsNull())
        return;
    // Recorded before the despawn, while both ends can still be asked for their cells: the record
    // keeps grid points, not the link.
    if (recordUndo)
        RecordLinkRemoval(link->material, link->isDeck, link->GetEnd(0)->GetGridCell(), link->GetEnd(1)->GetGridCell());
    link->Despawn();
}

// With recordUndo false the part goes silently: no history, no PartDeleted, and joinPrevious has
// no effect.
void BuildingController::DeletePart(Ref<BridgeElement> part, bool recordUndo, bool joinPrevious)
{
    if (auto* link = dynamic_cast<BridgeLink*>(part.Get()); link != nullptr)
    {
        if (!recordUndo)
        {
            RemoveLink(Ref<BridgeLink>(link), false);
            return;
        }
        BeginUndoGroup(joinPrevious);
        RemoveLink(Ref<BridgeLink>(link), true);
        PartDeleted.Raise();
        EndUndoGroup();
        return;
    }
    if (auto* joint = dynamic_cast<BridgeJoint*>(part.Get()); joint != nullptr)
    {
        // A copy: every removal changes the joint's own connections, and the joint itself goes
        // with the last of them.
        Ref<BridgeJoint::LinkList> attached = joint->GetLinks();
        // A joint without links adds nothing to the history, which records links; PartDeleted is
        // still raised when recordUndo is set.
        if (attached->Count() == 0)
        {
            joint->Despawn();
            if (recordUndo)
                PartDeleted.Raise();
            return;
        }
        if (recordUndo)
            BeginUndoGroup(joinPrevious);
        for (int32_t i = 0; i < attached->Count(); ++i)
            RemoveLink((*attached)[i], recordUndo);
        if (recordUndo)
        {
            EndUndoGroup();
            PartDeleted.Raise();
        }
        return;
    }
    // A null part ends here too, as both casts give null for it.
    ME::Debug::DebugLogErrorWithContext(Text(kNotAPart), Ref<ME::Object>(this));
}

void BuildingController::DeletePartByGesture(Ref<BridgeElement> part, GesturePoint gesturePoint)
{
    const GesturePoint last = undoHistory->LastGesturePoint();
    // The limit is on the squared distance, so the points must lie within 0.00001 of each other. A
    // tap without a point, or a history without one, starts a step of its own.
    const bool joinPrevious = gesturePoint.has_value() && last.has_value() &&
                              (*gesturePoint - *last).Vector2SqrMagnitude() < kSameGesturePoint;
    // Entries from this index on are the ones the deletion adds: a joint with three links adds
    // three, a joint with none adds none.
    const int32_t before = undoHistory->get_Count();
    DeletePart(part, true, joinPrevious);
    // The removals recorded no screen point of their own: they take the tap's, so that the next
    // tap at the same spot finds it as the newest gesture point and joins this step.
    if (gesturePoint.has_value())
        for (int32_t i = before; i < undoHistory->get_Count(); ++i)
        {
            Ref<BuildUndoAction> action = (*undoHistory->entries)[i]->action;
            action->gesturePoint = *gesturePoint;
            action->hasGesturePoint = true;
        }
    BridgeChanged.Raise();
}

bool BuildingController::RemoveLinkBetween(bool recordUndo, ME::Vector2 a, ME::Vector2 b)
{
    if (Ref<BridgeLink> link = FindLinkBetween(a, b); !link.IsNull())
    {
        RemoveLink(link, recordUndo);
        return true;
    }
    // A float printed with %g takes at most 12 characters, as in -1.17549e-38, so the whole
    // message fits the buffer.
    char message[160];
    std::snprintf(message, sizeof message, "RemoveLinkBetween: no link between (%g, %g) and (%g, %g).", a.x, a.y, b.x,
                  b.y);
    ME::Debug::DebugLogWarningWithContext(Text(message), Ref<ME::Object>(this));
    return false;
}

void BuildingController::RemoveAllLinks()
{
    // One group around all removals lets a single undo step bring every link back.
    BeginUndoGroup(false);
    Ref<LinkList> built = GetLinks(false);
    for (int32_t i = 0; i < built->Count(); ++i)
        RemoveLink((*built)[i], true);
    EndUndoGroup();
    BridgeChanged.Raise();
}

void BuildingController::ClearBridge()
{
    // The history goes first and the deletions below record nothing, so no undo step refers to the
    // cleared bridge.
    ClearUndo();
    Ref<LinkList> built = GetLinks(false);
    for (int32_t i = 0; i < built->Count(); ++i)
        DeletePart(Ref<BridgeElement>((*built)[i].Get()), false, false);
    Ref<JointList> left = GetJoints(false);
    // Joints go with their last link, and fixed joints stay. An unfixed joint still active here is
    // reported, not removed.
    for (int32_t i = 0; i < left->Count(); ++i)
        if (Ref<BridgeJoint> joint = (*left)[i]; !joint->isFixed && joint->get_gameObject()->get_activeInHierarchy())
            ME::Debug::DebugLogErrorWithContext(Text(kJointLeftBehind), Ref<ME::Object>(joint.Get()));
}

void BuildingController::ClearPreview()
{
    Ref<LinkList> shownLinks = GetLinks(true);
    for (int32_t i = 0; i < shownLinks->Count(); ++i)
        DeletePart(Ref<BridgeElement>((*shownLinks)[i].Get()), false, false);
    // Asked for after the links are gone, so joints that went with them are not listed. What
    // remains are joints standing alone, such as a drag's start joint whose link was not made.
    Ref<JointList> shownJoints = GetJoints(true);
    for (int32_t i = 0; i < shownJoints->Count(); ++i)
        DeletePart(Ref<BridgeElement>((*shownJoints)[i].Get()), false, false);
}

bool BuildingController::Undo()
{
    const bool undone = undoHistory->Undo();
    // Raised whatever the history answered, so listeners also refresh when nothing was undone.
    BridgeChanged.Raise();
    return undone;
}

void BuildingController::RecordLinkCreation(bool deck, GesturePoint gesturePoint, ME::Vector2 a, ME::Vector2 b)
{
    // The opposite of a creation is a removal, found again by its two end points; the material is
    // not needed for that and stays None.
    undoHistory->Add(BuildUndoAction::Make(BuildUndoAction::kRemoveLink, Ref<BuildingController>(this), a, b,
                                           PartMaterial::None, RoleOf(deck), gesturePoint));
}

void BuildingController::RecordLinkRemoval(PartMaterial material, bool deck, ME::Vector2 a, ME::Vector2 b)
{
    // Stores what it takes to build the link again: both ends, material and role. The gesture
    // point is left empty here and filled in by DeletePartByGesture.
    undoHistory->Add(BuildUndoAction::Make(BuildUndoAction::kCreateLink, Ref<BuildingController>(this), a, b, material,
                                           RoleOf(deck), std::nullopt));
}

} // namespace Game
