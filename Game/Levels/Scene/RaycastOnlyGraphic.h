#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/UI/Graphic.h"

// A canvas graphic that draws nothing but still takes part in UI raycasts, so that an invisible
// screen area can catch touches (and keep them from what lies below). Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class RaycastOnlyGraphic final : public MirelEngine::UI::Graphic
{
    MIREL_CLASS(RaycastOnlyGraphic, MirelEngine::UI::Graphic, "Game", "RaycastOnlyGraphic")

    // No triangles: the builder is left empty.
    void OnPopulateMesh(Ref<MirelEngine::UI::VertexHelper> vh) override;
    using MirelEngine::UI::Graphic::OnPopulateMesh;
    MIREL_METHOD_SIG(OnPopulateMesh, void (RaycastOnlyGraphic::*)(Ref<MirelEngine::UI::VertexHelper>))
};

} // namespace Game
