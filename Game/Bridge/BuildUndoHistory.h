#pragma once

#include "Game/Persistence/BridgeTypes.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Math/Vector2.h"

#include <optional>

// The building controller's undo history: every building step is kept as the action that takes it
// back (a created link is removed again, a removed one created again), tagged with the number of
// the group it was recorded in. One undo takes back the newest group whole, newest action first,
// so that a gesture that touched many links goes back in one step. Owned by the controller, which
// keeps a clone of it while the bridge is simulated. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class BuildingController;

// A screen position of the gesture that caused a step, when the step came from a tap.
using GesturePoint = std::optional<MirelEngine::Vector2>;

// One inverse building step, carried out on its controller.
class BuildUndoAction final : public System::Object
{
    MIREL_CLASS(BuildUndoAction, System::Object, "Game", "BuildUndoAction")

    // Undoes a removal: the link is created again.
    static constexpr int32_t kCreateLink = 1;
    // Undoes a creation: the link is removed again.
    static constexpr int32_t kRemoveLink = 2;

    MIREL_FIELD(int32_t, kind) = 0;
    MIREL_FIELD(MirelEngine::Vector2, pointA);
    MIREL_FIELD(MirelEngine::Vector2, pointB);
    // Of a removed link; None for a creation.
    MIREL_FIELD(PartMaterial, material) = PartMaterial::None;
    // Deck when the link was a deck, else Support.
    MIREL_FIELD(LinkRole, role) = LinkRole::Unset;
    // The gesture's screen point is gesturePoint while hasGesturePoint is set.
    MIREL_FIELD(MirelEngine::Vector2, gesturePoint);
    MIREL_FIELD(bool, hasGesturePoint) = false;
    MIREL_FIELD(Ref<BuildingController>, controller);

    static Ref<BuildUndoAction> Make(int32_t kind, Ref<BuildingController> owner, MirelEngine::Vector2 a,
                                     MirelEngine::Vector2 b, PartMaterial material, LinkRole role,
                                     GesturePoint gesture);

    GesturePoint GetGesturePoint() const;
    // Kind 2 removes the link between the points without recording; kind 1 creates it again
    // without recording, keeping its stored role; other kinds do nothing.
    void Undo();
    MIREL_METHOD(Undo)
};

// An action and the group it was recorded in.
class UndoEntry final : public System::Object
{
    MIREL_CLASS(UndoEntry, System::Object, "Game", "UndoEntry")

    MIREL_FIELD(Ref<BuildUndoAction>, action);
    MIREL_FIELD(int32_t, group) = 0;
};

class BuildUndoHistory final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BuildUndoHistory, System::Object, "Game", "BuildUndoHistory")
    BuildUndoHistory();

    using EntryList = System::Collections::Generic::List<Ref<UndoEntry>>;

    // Oldest first.
    MIREL_FIELD(Ref<EntryList>, entries);
    // The current group's number; 0 after Clear.
    MIREL_FIELD(int32_t, groupNumber) = 0;
    // How deeply groups are open.
    MIREL_FIELD(int32_t, openGroups) = 0;

    int32_t get_Count() const { return entries->Count(); }
    MIREL_METHOD(get_Count)

    // Outside any group the action starts a group of its own.
    void Add(Ref<BuildUndoAction> action);
    // Opens a group; joinPrevious keeps the current number, so the group goes back together with
    // the steps recorded before it (a fresh history's first group is number 1 either way).
    void BeginGroup(bool joinPrevious);
    // Closes the innermost group; without an open group only warns.
    void EndGroup();
    // Takes back the newest group, newest action first; false when there is nothing to undo.
    bool Undo();
    // No entries and group number 0; open groups stay open.
    void Clear();
    // The same numbers and the same entry objects in the same order, in a list of its own.
    Ref<BuildUndoHistory> Clone();
    // The gesture point of the newest entry's action; none without entries.
    GesturePoint LastGesturePoint();
    MIREL_METHOD(Add)
    MIREL_METHOD(BeginGroup)
    MIREL_METHOD(EndGroup)
    MIREL_METHOD(Undo)
    MIREL_METHOD(Clear)
    MIREL_METHOD(Clone)
};

} // namespace Game
