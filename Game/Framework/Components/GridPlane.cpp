/*
 * Stores the grid mode, shows it through the renderer's material and turns it into a snapping
 * step.
 */
#include "Game/Framework/Components/GridPlane.h"

#include "Platform/ScriptRuntime/ManagedException.h"

namespace Tarnwell
{

void GridPlane::SetGridMode(int32_t mode)
{
    gridMode = mode;
    // Looked up when none is assigned or the assigned one was destroyed; without one, the mode
    // still changes but nothing shows it.
    if (!MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(planeRenderer.Get())))
        planeRenderer = GetComponent<MirelEngine::Renderer>();
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(planeRenderer.Get())))
        planeRenderer->set_material(mode == 1 ? fullStepMaterial : halfStepMaterial);
}

float GridPlane::GetGridStep() const
{
    if (gridMode == 0)
        return 0.5f;
    if (gridMode == 1)
        return 1.0f;
    Mirel::ScriptRuntime::Raise<System::InvalidOperationException>("%s", kUnknownMode);
}

} // namespace Tarnwell
