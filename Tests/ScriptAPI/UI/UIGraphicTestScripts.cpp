/*
 * Script components that let a test disturb a graphic's rebuild or watch what it calls. Some raise
 * an exception or start a font rebuild when a field asks for it; the others append a line to
 * `ui_test::Calls()`, where order and arguments can be checked.
 */
#include "Tests/ScriptAPI/UI/UIGraphicTestScripts.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/UI/FontUpdateTracker.h"
#include "Tests/ScriptAPI/UI/UITestScripts.h"

#include <cstdio>

namespace ui_graphic_test
{
namespace SR = Mirel::ScriptRuntime;

void QuadGraphic::OnPopulateMesh(Ref<MirelEngine::UI::VertexHelper> vh)
{
    // The base fills the helper first, so the exception leaves with vertices already written, as
    // from a build that fails late.
    MaskAwareGraphic::OnPopulateMesh(vh);
    if (raiseWhileBuilding)
        SR::Raise<System::InvalidOperationException>("the mesh cannot be built");
}

Ref<System::String> RaisingText::get_text()
{
    if (raiseOnRead)
        SR::Raise<System::InvalidOperationException>("the text cannot be read");
    return Text::get_text();
}

void FontRebuildingGraphic::OnPopulateMesh(Ref<MirelEngine::UI::VertexHelper> vh)
{
    MaskAwareGraphic::OnPopulateMesh(vh);
    // Asks for a font rebuild from inside a mesh build, which exercises re-entry. With no font set
    // this is a plain graphic.
    if (!rebuiltFont.IsNull())
        MirelEngine::UI::FontUpdateTracker::RebuildForFont(rebuiltFont);
}

void CountingMeshModifier::ModifyMesh(Ref<MirelEngine::Mesh> /*mesh*/)
{
    ui_test::Calls().push_back("modify:mesh");
}

void CountingMeshModifier::ModifyMesh(Ref<MirelEngine::UI::VertexHelper> verts)
{
    // Only the count is noted and the mesh stays as it is; a helper holding 4 vertices gives
    // "modify:4".
    ui_test::Calls().push_back("modify:" + std::to_string(verts->get_currentVertCount()));
}

bool FixedRaycastFilter::IsRaycastLocationValid(MirelEngine::Vector2, Ref<MirelEngine::Camera>)
{
    // Logged before the answer, so refused locations show up too. A label "a" gives "a:asked", a
    // null one "filter:asked".
    ui_test::Calls().push_back((label.IsNull() ? std::string("filter") : label->ToUTF8()) + ":asked");
    return accept;
}

void RecordingClippable::UpdateCulling(MirelEngine::Rect, bool validRect)
{
    ui_test::Calls().push_back(std::string("cull ") + (validRect ? "valid" : "invalid"));
}

void RecordingClippable::ApplyClipRect(MirelEngine::Rect r, bool validRect)
{
    char text[96];
    // %g drops trailing zeros: a valid rect at 0, 0 sized 100 by 50.5 reads "clip 0 0 100 50.5
    // valid".
    std::snprintf(text, sizeof(text), "clip %g %g %g %g %s", r.RectGetX(), r.RectGetY(), r.RectGetWidth(),
                  r.RectGetHeight(), validRect ? "valid" : "invalid");
    ui_test::Calls().push_back(text);
}

void RegisterUIGraphicTestScripts(SR::AssemblyImage* image)
{
    SR::RegisterClass<QuadGraphic>(image);
    SR::RegisterClass<RaisingText>(image);
    SR::RegisterClass<FontRebuildingGraphic>(image);
    SR::RegisterClass<CountingMeshModifier>(image);
    SR::RegisterClass<FixedRaycastFilter>(image);
    SR::RegisterClass<RecordingClippable>(image);
}

} // namespace ui_graphic_test
