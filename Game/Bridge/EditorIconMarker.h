#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"

#include <cstdint>

// Marks an object of a building scene with an icon in the scene editor; the player draws no
// editor gizmos, so at run time it does nothing. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// What a marked object is, as its icon shows it.
enum class EditorIconKind : int32_t
{
    Anchor = 0,
    VehicleStart = 1,
    Goal = 2,
    Hint = 3,
};
MIREL_ENUM(EditorIconKind, "Game", "EditorIconKind")
MIREL_ENUM_VALUES(EditorIconKind, {"Anchor", EditorIconKind::Anchor}, {"VehicleStart", EditorIconKind::VehicleStart},
                  {"Goal", EditorIconKind::Goal}, {"Hint", EditorIconKind::Hint})

class EditorIconMarker : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(EditorIconMarker, MirelEngine::MonoBehaviour, "Game", "EditorIconMarker")

    // The icons are named this prefix followed by the kind's name.
    static constexpr const char* kIconPrefix = "MirelEditorIcon_";

    MIREL_FIELD(EditorIconKind, kind) = EditorIconKind::Anchor;

    // The prefix and the kind's name; a value without a name gives its number, as the
    // enumeration's text form does.
    static Ref<System::String> IconName(EditorIconKind kind);
    void OnDrawGizmos();
    MIREL_METHOD(OnDrawGizmos)
};

} // namespace Game
