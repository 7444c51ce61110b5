#include "Tests/ScriptAPI/UI/UIGraphicTestScripts.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "Tests/ScriptAPI/UI/UITestScripts.h"

namespace ui_graphic_test
{
namespace SR = Mirel::ScriptRuntime;

void QuadGraphic::OnPopulateMesh(Ref<MirelEngine::UI::VertexHelper> vh)
{
    MaskAwareGraphic::OnPopulateMesh(vh);
    if (raiseWhileBuilding)
        SR::Raise<System::InvalidOperationException>("the mesh cannot be built");
}

void CountingMeshModifier::ModifyMesh(Ref<MirelEngine::Mesh> /*mesh*/)
{
    ui_test::Calls().push_back("modify:mesh");
}

void CountingMeshModifier::ModifyMesh(Ref<MirelEngine::UI::VertexHelper> verts)
{
    ui_test::Calls().push_back("modify:" + std::to_string(verts->get_currentVertCount()));
}

bool FixedRaycastFilter::IsRaycastLocationValid(MirelEngine::Vector2, Ref<MirelEngine::Camera>)
{
    ui_test::Calls().push_back((label.IsNull() ? std::string("filter") : label->ToUTF8()) + ":asked");
    return accept;
}

void RegisterUIGraphicTestScripts(SR::AssemblyImage* image)
{
    SR::RegisterClass<QuadGraphic>(image);
    SR::RegisterClass<CountingMeshModifier>(image);
    SR::RegisterClass<FixedRaycastFilter>(image);
}

} // namespace ui_graphic_test
