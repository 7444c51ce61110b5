/*
 * Builds an icon's name from the marker's kind and draws that icon at the object's position
 * whenever the editor draws gizmos.
 */
#include "Game/Bridge/EditorIconMarker.h"

#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Gizmos.h"

#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

Ref<System::String> EditorIconMarker::IconName(EditorIconKind kind)
{
    std::string name = kIconPrefix;
    const SR::EnumValueName<EditorIconKind>* found = nullptr;
    for (const SR::EnumValueName<EditorIconKind>& named : MirelEnumValues(static_cast<EditorIconKind*>(nullptr)))
        if (named.value == kind)
        {
            found = &named;
            break;
        }
    // Goal gives MirelEditorIcon_Goal; a stored value of 7, which has no name, gives
    // MirelEditorIcon_7.
    name += found != nullptr ? std::string(found->name) : std::to_string(static_cast<int32_t>(kind));
    return Ref<System::String>(System::String::New(name.c_str()));
}

void EditorIconMarker::OnDrawGizmos()
{
    MirelEngine::Gizmos::DrawIcon(get_transform()->get_position(), IconName(kind), true);
}

} // namespace Game
