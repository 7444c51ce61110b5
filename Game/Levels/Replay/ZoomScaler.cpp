/*
 * Captures the object's own scale, then on a dependency change maps the camera's zoom to a
 * fraction of its zoom range and writes a scale derived from that captured base.
 */
#include "Game/Levels/Replay/ZoomScaler.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Mathf.h"

namespace Game
{
namespace ME = MirelEngine;

Ref<Tarnwell::DependencySet> ZoomScaler::DeclareDependencies()
{
    ownTransform = get_transform();
    baseScale = ownTransform->get_localScale();
    Ref<InjectableBehaviour> self(this);
    return Combine2(Inject<CameraView>(self, cameraView, nullptr, false, false),
                    Inject<ICameraZoomRange>(self, cameraController, nullptr, false, false));
}

void ZoomScaler::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    if (cameraView.IsNull() || cameraController.IsNull())
        return;
    const ME::Vector2 range = cameraController->get_ZoomRange();
    // An empty range reads as the near end.
    const float t = ME::MathfClamp01(ME::MathfInverseLerp(range.x, range.y, cameraView->Zoom()));
    // The growth is added, not multiplied by the base: with factors 1 and 2.5 at half zoom it is
    // 0.75, so a base axis of 2 becomes 2.75.
    const float grown = t * (zoomedOutScale - zoomedInScale);
    ownTransform->set_localScale(ME::Vector3{baseScale.x * zoomedInScale + grown, baseScale.y * zoomedInScale + grown,
                                             baseScale.z * zoomedInScale + grown});
}

} // namespace Game
