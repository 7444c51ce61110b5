/*
 * Casts one ray from the object's own position and gives its direct children the world height of
 * the hit.
 */
#include "Game/Vehicles/GroundSnapper.h"

#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/Physics.h"
#include "ScriptAPI/Physics/RaycastHit.h"

namespace Game
{
namespace ME = MirelEngine;
using Mirel::ScriptRuntime::Ref;

void GroundSnapper::Snap()
{
    Ref<ME::Transform> transform = get_transform();
    ME::RaycastHit hit{};
    if (!ME::Physics::Raycast(transform->get_position(), ME::Vector3{0.0f, -1.0f, 0.0f}, hit, kReach))
        return;
    const float groundY = hit.get_point().y;
    // With ground at y 1, a child at (2, 7, 3) goes to (2, 1, 3); the object itself is not moved.
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
    {
        Ref<ME::Transform> child = transform->GetChild(i);
        ME::Vector3 position = child->get_position();
        position.y = groundY;
        child->set_position(position);
    }
}

} // namespace Game
