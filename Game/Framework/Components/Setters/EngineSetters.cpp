/*
 * Three of the setters do their work in Start and keep nothing afterwards, so a material, position
 * or child changed later is not followed. The graphic colour setter works in two steps instead:
 * DeclareDependencies hands out a routine, and once that resumes past its empty set, FindParts
 * caches the graphic and the selectable. Both colour methods read those cached references, so they
 * depend on that step having run.
 */
#include "Game/Framework/Components/Setters/EngineSetters.h"

#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Gizmos.h"
#include "ScriptAPI/Graphics/LineRenderer.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Physics/Rigidbody.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::Collections::IEnumerator> SetGraphicColorRoutine(Ref<SetGraphicColor> setter)
{
    // The empty set is yielded first, so the lookup waits until whoever drives the routine has
    // taken that set and resumed it.
    co_yield InjectableBehaviour::AsRoutineStep(InjectableBehaviour::Empty());
    setter->FindParts();
}
} // namespace

void SetChildMaterial::Start()
{
    Ref<ME::Transform> child = get_transform()->Find(System::String::New(kChildName));
    if (!child)
    {
        ME::Debug::DebugLogWarningWithContext(
            Ref<System::Object>(System::String::Concat(System::String::New(kNoChild),
                                                       StringHelpers::Quote(get_gameObject()->get_name()))
                                    .Get()),
            Ref<ME::Object>(this));
        return;
    }
    child->get_gameObject()->GetComponent<ME::Renderer>()->set_material(material);
}

void SetCenterOfMass::Start()
{
    // The local position is already measured from the parent's origin, so it needs no conversion:
    // an object at local (0, -0.5, 0) puts the centre half a unit below that origin on the
    // parent's own y axis.
    get_transform()->get_parent()->get_gameObject()->GetComponent<ME::Rigidbody>()->set_centerOfMass(
        get_transform()->get_localPosition());
}

void SetCenterOfMass::OnDrawGizmos()
{
    // The gizmo colour is shared state, so it is put back after the cube to keep the red out of
    // whatever is drawn next.
    const ME::Color saved = ME::Gizmos::get_color();
    ME::Gizmos::set_color(ME::Color{1.0f, 0.0f, 0.0f, 0.5f});
    ME::Gizmos::DrawWireCube(get_transform()->get_position(), ME::Vector3{0.1f, 0.1f, 0.1f});
    ME::Gizmos::set_color(saved);
}

void SetLinePositions::Start()
{
    Ref<ME::LineRenderer> line = GetComponent<ME::LineRenderer>();
    line->SetPosition(0, get_transform()->get_position());
    line->SetPosition(1, get_transform()->Find(System::String::New(kEndName))->get_position());
}

Ref<DependencySet> SetGraphicColor::DeclareDependencies()
{
    return Ref<DependencySet>(SR::MakeEnumerable<&SetGraphicColorRoutine>(Ref<SetGraphicColor>(this)).GetObject());
}

void SetGraphicColor::FindParts()
{
    graphic = GetComponent<ME::UI::Graphic>();
    selectable = GetComponentInParent<ME::UI::Selectable>();
}

void SetGraphicColor::ApplyHighlightColor()
{
    graphic->set_color(selectable->get_colors().get_highlightedColor());
}

void SetGraphicColor::ApplyColor()
{
    graphic->set_color(color);
}

} // namespace Tarnwell
