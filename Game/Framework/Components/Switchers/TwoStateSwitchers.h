#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Physics/Collider.h"

#include <cstdint>

// Three small components that switch an object's look between two states: a pair of objects of
// which one is shown, a renderer's material chosen by a state of 0 or 1 (whose collider and size
// factor the building code reads), and a renderer that is shown, hidden or placed at a screen
// point. Main thread only.
namespace Tarnwell
{

// Shows its on object when switched on, its off object otherwise.
class ObjectPairSwitcher final : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ObjectPairSwitcher, InjectableBehaviour, "Tarnwell", "ObjectPairSwitcher")
    ObjectPairSwitcher() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<MirelEngine::GameObject>, onObject);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, offObject);

    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)

    // The off object goes first, so that the two are never shown together; a missing or destroyed
    // object is skipped.
    void SetOn(bool on);
    MIREL_METHOD(SetOn)
};

class MaterialStateSwitcher final : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MaterialStateSwitcher, InjectableBehaviour, "Tarnwell", "MaterialStateSwitcher")
    MaterialStateSwitcher() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<MirelEngine::Material>, materialOn);
    MIREL_FIELD(Ref<MirelEngine::Material>, materialOff);
    MIREL_FIELD(int32_t, state) = 0;
    MIREL_FIELD_F(Ref<MirelEngine::Collider>, collider, Mirel::ScriptRuntime::kFieldPrivate);

    // After the empty set is served the renderer and the collider are enabled and the collider
    // cached; the stored material is left for the owner to apply.
    Ref<DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

    // Only 0 and 1 are states: anything else raises InvalidOperationException and changes nothing.
    void SetState(int32_t value);
    void Apply() { SetState(state); }
    // A method, since the State property is the behaviour's injection state.
    int32_t GetState() { return state; }
    Ref<MirelEngine::Collider> get_Collider() { return collider; }
    // 0.5 for state 0, 1 for state 1.
    float get_StateFactor();
    MIREL_METHOD(SetState)
    MIREL_METHOD(Apply)
    MIREL_METHOD(GetState)
    MIREL_METHOD(get_Collider)
    MIREL_METHOD(get_StateFactor)

    // The set-up that follows the served set.
    void SetUpRendererAndCollider();
    MIREL_METHOD(SetUpRendererAndCollider)
};

// Shows or hides the renderer of its object, and moves the object to a screen point.
class RendererMarker final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RendererMarker, MirelEngine::MonoBehaviour, "Tarnwell", "RendererMarker")
    RendererMarker() {}

    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // The camera's world point of the screen point at depth 0.
    void MoveToScreenPoint(Ref<MirelEngine::Camera> camera, MirelEngine::Vector2 screenPoint);
    MIREL_METHOD(SetVisible)
    MIREL_METHOD(Show)
    MIREL_METHOD(Hide)
    MIREL_METHOD(MoveToScreenPoint)
};

} // namespace Tarnwell
