/*
 * Copies each vertex's x and y into uv1, working on a local vertex that must be stored back.
 */
#include "ScriptAPI/UI/Effects/PositionAsUV1.h"

namespace MirelEngine::UI
{

void PositionAsUV1::ModifyMesh(Ref<VertexHelper> vh)
{
    UIVertex vert{};
    for (int32_t i = 0; i < vh->get_currentVertCount(); ++i)
    {
        vh->PopulateUIVertex(vert, i);
        vert.uv1 = Vector2{vert.position.x, vert.position.y};
        vh->SetUIVertex(vert, i);
    }
}

} // namespace MirelEngine::UI
