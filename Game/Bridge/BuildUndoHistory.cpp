/*
 * Holds each building step's inverse as plain values (two points, material, role) instead of a
 * reference to the link, so a step can still be undone after the link or its joints were destroyed
 * and made again. Add stamps each entry with the current group number, and Undo pops entries from
 * the list's end for as long as they carry the newest one's number. BeginGroup and EndGroup must
 * be paired, because a count left open makes later single steps share one number and go back
 * together.
 */
#include "Game/Bridge/BuildUndoHistory.h"

#include "Game/Bridge/BuildingController.h"
#include "ScriptAPI/Core/Debug.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
constexpr const char* kNoOpenGroup = "BuildUndoHistory.EndGroup: no undo group is open.";
} // namespace

// --- BuildUndoAction ---

Ref<BuildUndoAction> BuildUndoAction::Make(int32_t kind, Ref<BuildingController> owner, ME::Vector2 a, ME::Vector2 b,
                                           PartMaterial material, LinkRole role, GesturePoint gesture)
{
    Ref<BuildUndoAction> action = SR::New<BuildUndoAction>();
    action->kind = kind;
    action->controller = owner;
    action->pointA = a;
    action->pointB = b;
    action->material = material;
    action->role = role;
    action->hasGesturePoint = gesture.has_value();
    // The zero point is only a filler; hasGesturePoint tells a tap at (0, 0) from no tap.
    action->gesturePoint = gesture.value_or(ME::Vector2{0.0f, 0.0f});
    return action;
}

GesturePoint BuildUndoAction::GetGesturePoint() const
{
    return hasGesturePoint ? GesturePoint(gesturePoint) : std::nullopt;
}

void BuildUndoAction::Undo()
{
    switch (kind)
    {
    case kRemoveLink:
        // Recording is off because a recorded inverse would land on the very list that Undo is
        // emptying.
        controller->RemoveLinkBetween(false, pointA, pointB);
        break;
    case kCreateLink:
        // Not a given role: the record's own role is kept, since a record that has one keeps it.
        controller->CreateLinkBetween(material, role, false, false, false, false, pointA, pointB, std::nullopt);
        break;
    default:
        break;
    }
}

// --- BuildUndoHistory ---

BuildUndoHistory::BuildUndoHistory() : entries(EntryList::New())
{
}

void BuildUndoHistory::Add(Ref<BuildUndoAction> action)
{
    // Two single adds on a fresh history get numbers 1 and 2; BeginGroup(false) followed by two
    // adds gives both 3, and one Undo then takes back those two.
    if (openGroups == 0)
        ++groupNumber;
    Ref<UndoEntry> entry = SR::New<UndoEntry>();
    entry->action = action;
    entry->group = groupNumber;
    entries->Add(entry);
}

void BuildUndoHistory::BeginGroup(bool joinPrevious)
{
    ++openGroups;
    if (!joinPrevious)
        ++groupNumber;
    else if (groupNumber == 0)
        groupNumber = 1;
}

void BuildUndoHistory::EndGroup()
{
    if (openGroups > 0)
    {
        // The number stays as it is: the next Add outside a group moves it on by itself.
        --openGroups;
        return;
    }
    ME::Debug::DebugLogWarningMessage(Ref<System::Object>(System::String::New(kNoOpenGroup)));
}

bool BuildUndoHistory::Undo()
{
    if (entries->Count() == 0)
        return false;
    // Read before the loop, since the entry that holds it is the first to leave the list.
    const int32_t group = (*entries)[entries->Count() - 1]->group;
    do
    {
        // Taken off before it runs: an action that records or undoes again sees the rest only.
        Ref<UndoEntry> newest = (*entries)[entries->Count() - 1];
        entries->RemoveAt(entries->Count() - 1);
        newest->action->Undo();
    } while (entries->Count() > 0 && (*entries)[entries->Count() - 1]->group == group);
    return true;
}

void BuildUndoHistory::Clear()
{
    groupNumber = 0;
    entries->Clear();
}

Ref<BuildUndoHistory> BuildUndoHistory::Clone()
{
    Ref<BuildUndoHistory> copy = SR::New<BuildUndoHistory>();
    copy->groupNumber = groupNumber;
    copy->openGroups = openGroups;
    // Entries can be shared because nothing here writes to one once it is listed; popping from one
    // history leaves the other's list whole.
    for (int32_t i = 0; i < entries->Count(); ++i)
        copy->entries->Add((*entries)[i]);
    return copy;
}

GesturePoint BuildUndoHistory::LastGesturePoint()
{
    if (entries->Count() == 0)
        return std::nullopt;
    return (*entries)[entries->Count() - 1]->action->GetGesturePoint();
}

} // namespace Game
