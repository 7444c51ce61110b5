/*
 * Each switcher writes its state straight to the engine objects when called. The material switcher
 * also stores its state, and its routine first yields an empty set, then enables the renderer and
 * collider and caches the collider, so get_Collider depends on that step having run.
 */
#include "Game/Framework/Components/Switchers/TwoStateSwitchers.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Vector3.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
constexpr const char* kNotAState = "A material state switcher has only the states 0 and 1.";

Ref<System::Collections::IEnumerator> MaterialStateSwitcherRoutine(Ref<MaterialStateSwitcher> switcher)
{
    co_yield InjectableBehaviour::AsRoutineStep(InjectableBehaviour::Empty());
    switcher->SetUpRendererAndCollider();
}
} // namespace

void ObjectPairSwitcher::SetOn(bool on)
{
    if (offObject)
        offObject->SetActive(!on);
    if (onObject)
        onObject->SetActive(on);
}

Ref<DependencySet> MaterialStateSwitcher::DeclareDependencies()
{
    return Ref<DependencySet>(
        SR::MakeEnumerable<&MaterialStateSwitcherRoutine>(Ref<MaterialStateSwitcher>(this)).GetObject());
}

void MaterialStateSwitcher::SetUpRendererAndCollider()
{
    GetComponent<MirelEngine::Renderer>()->set_enabled(true);
    GetComponent<MirelEngine::Collider>()->set_enabled(true);
    collider = GetComponent<MirelEngine::Collider>();
}

void MaterialStateSwitcher::SetState(int32_t value)
{
    // Checked before anything is touched, so a rejected value leaves both the material and the
    // stored state as they were.
    if (value != 0 && value != 1)
        SR::Raise<System::InvalidOperationException>("%s", kNotAState);
    Ref<MirelEngine::Renderer> renderer = GetComponent<MirelEngine::Renderer>();
    renderer->set_material(value == 1 ? materialOn : materialOff);
    state = value;
}

float MaterialStateSwitcher::get_StateFactor()
{
    // The state is a plain field that can hold a value which never went through SetState, so it is
    // checked again here; otherwise a 2 would pass for state 1 and return 1.0.
    if (state != 0 && state != 1)
        SR::Raise<System::InvalidOperationException>("%s", kNotAState);
    return state == 0 ? 0.5f : 1.0f;
}

void RendererMarker::SetVisible(bool visible)
{
    GetComponent<MirelEngine::Renderer>()->set_enabled(visible);
}

void RendererMarker::MoveToScreenPoint(Ref<MirelEngine::Camera> camera, MirelEngine::Vector2 screenPoint)
{
    // The z of 0 is the depth handed to the camera, so the object's previous depth is not kept.
    get_transform()->set_position(camera->ScreenToWorldPoint(MirelEngine::Vector3{screenPoint.x, screenPoint.y, 0.0f}));
}

} // namespace Tarnwell
