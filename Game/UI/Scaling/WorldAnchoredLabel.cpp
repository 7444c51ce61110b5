/*
 * Projects a stored world point through the camera on each LateUpdate and puts the label at the
 * result.
 */
#include "Game/UI/Scaling/WorldAnchoredLabel.h"

#include "ScriptAPI/Core/Transform.h"

namespace Game
{
namespace ME = MirelEngine;

void WorldAnchoredLabel::Setup(Ref<WorldLabelRoot> root, Ref<ME::Camera> camera)
{
    m_Root = root;
    m_Camera = camera;
}

void WorldAnchoredLabel::SetWorldPosition(ME::Vector3 position)
{
    m_WorldPosition = position;
    // Places the label at once, so it does not wait at its old spot for the next LateUpdate.
    LateUpdate();
}

void WorldAnchoredLabel::LateUpdate()
{
    // Without a live camera the label keeps its last position.
    if (IsAlive(m_Camera.Get()))
        get_transform()->set_position(m_Camera->WorldToScreenPoint(m_WorldPosition));
}

} // namespace Game
