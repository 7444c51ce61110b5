/*
 * Three independent helpers that share no state: one is called with a transform, the other two
 * work from their Update, gizmo and Awake methods. They test the objects they are given or find
 * with EngineObjectIsAlive and pass over dead ones. OrbitFollower's Update leaves its look point
 * in a field, from which the gizmo line is drawn.
 */
#include "Game/UI/SmallSceneComponents.h"

#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Graphics/Gizmos.h"

#include <cmath>
#include <numbers>

namespace Game
{
namespace ME = MirelEngine;

void ChildActivation::SetChildrenActive(Ref<ME::Transform> transform, bool active)
{
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(transform.Get())))
        return;
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
    {
        Ref<ME::Transform> child = transform->GetChild(i);
        if (ME::EngineObjectIsAlive(Ref<ME::Object>(child.Get())))
            child->get_gameObject()->SetActive(active);
    }
}

void OrbitFollower::Update()
{
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(target.Get())))
        return;
    Ref<ME::Transform> followed = target->get_transform();
    lookPoint = followed->get_position() + followed->TransformDirection(ME::Vector3Forward()) * lookDistance;
    // The angle counts whole turns: 0.25 gives pi/2, which with radius 4 is about (0, 4, 0) in the
    // target's space.
    const float turn = 2.0f * std::numbers::pi_v<float> * angle;
    Ref<ME::Transform> own = get_transform();
    own->set_position(followed->TransformPoint(ME::Vector3{radius * std::cos(turn), radius * std::sin(turn), 0.0f}));
    // Turned after the move, since the direction to the look point depends on the new position.
    own->TransformLookAtDefaultUp(lookPoint);
}

void OrbitFollower::OnDrawGizmos()
{
    ME::Gizmos::DrawLine(get_transform()->get_position(), lookPoint);
}

void DuplicateRemover::Awake()
{
    Ref<ME::GameObject> own = get_gameObject();
    Ref<System::String> name = own->get_name();
    Ref<System::TypeArrayOf<DuplicateRemover>> removers = ME::Object::FindObjectsOfType<DuplicateRemover>();
    for (int32_t i = 0; !removers.IsNull() && i < removers->GetLength(); ++i)
    {
        Ref<DuplicateRemover> other = (*removers)[i];
        // The search can return this component too, which must not count as its own duplicate.
        if (!ME::EngineObjectIsAlive(Ref<ME::Object>(other.Get())) || other.Get() == this)
            continue;
        // Ordinal, so names that differ only in case are different names.
        if (System::String::Equals(other->get_gameObject()->get_name(), name, System::StringComparison::Ordinal))
        {
            ME::Object::DestroyImmediate(Ref<ME::Object>(own.Get()), false);
            return;
        }
    }
}

} // namespace Game
