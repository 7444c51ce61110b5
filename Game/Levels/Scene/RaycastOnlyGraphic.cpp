/*
 * Clears the vertex builder whenever the mesh is populated, leaving nothing to draw.
 */
#include "Game/Levels/Scene/RaycastOnlyGraphic.h"

#include "ScriptAPI/UI/VertexHelper.h"

namespace Game
{

void RaycastOnlyGraphic::OnPopulateMesh(Ref<MirelEngine::UI::VertexHelper> vh)
{
    vh->Clear();
}

} // namespace Game
