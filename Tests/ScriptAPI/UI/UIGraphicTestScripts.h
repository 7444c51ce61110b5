#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Canvas/ICanvasRaycastFilter.h"
#include "ScriptAPI/UI/GraphicModifiers.h"
#include "ScriptAPI/UI/Masks/MaskAwareGraphic.h"
#include "ScriptAPI/UI/Text.h"
#include "ScriptAPI/UI/UIBehaviour.h"
#include "ScriptAPI/UI/VertexHelper.h"
#include "Tests/ScriptAPI/UI/UITestScripts.h"

#include <cstdio>
#include <string>
#include <vector>

// The graphics suites' own script classes, registered in "UIGraphicTests.dll". Each records what it
// is asked to do in ui_test::Calls().
namespace ui_graphic_test
{
using Mirel::ScriptRuntime::Ref;

void RegisterUIGraphicTestScripts(Mirel::ScriptRuntime::AssemblyImage* image);

// A graphic on the mesh-builder path that fills its rect (the base quad) and can be told to raise
// while it builds.
class QuadGraphic final : public MirelEngine::UI::MaskAwareGraphic
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(QuadGraphic, MirelEngine::UI::MaskAwareGraphic, "UIGraphicTests", "QuadGraphic")
    QuadGraphic() { set_useLegacyMeshGeneration(false); }
    MIREL_FIELD(bool, raiseWhileBuilding) = false;
    void OnPopulateMesh(Ref<MirelEngine::UI::VertexHelper> vh) override;
};

// A text whose text raises when asked for while raiseOnRead is set: its mesh generation then fails
// half-way.
class RaisingText final : public MirelEngine::UI::Text
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RaisingText, MirelEngine::UI::Text, "UIGraphicTests", "RaisingText")
    RaisingText() {}
    MIREL_FIELD(bool, raiseOnRead) = false;
    Ref<System::String> get_text() override;
};

// A quad whose build tells the font tracker that its font's texture was rebuilt, as a text's
// generation growing a dynamic font's texture does in the middle of the render stage.
class FontRebuildingGraphic final : public MirelEngine::UI::MaskAwareGraphic
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FontRebuildingGraphic, MirelEngine::UI::MaskAwareGraphic, "UIGraphicTests",
                                    "FontRebuildingGraphic")
    FontRebuildingGraphic() { set_useLegacyMeshGeneration(false); }
    MIREL_FIELD(Ref<MirelEngine::Font>, rebuiltFont);
    void OnPopulateMesh(Ref<MirelEngine::UI::VertexHelper> vh) override;
};

// Records "modify:<vertices>" for every mesh it is handed.
class CountingMeshModifier final : public MirelEngine::UI::UIBehaviour, public MirelEngine::UI::IMeshModifier
{
    MIREL_CLASS(CountingMeshModifier, MirelEngine::UI::UIBehaviour, "UIGraphicTests", "CountingMeshModifier")
    MIREL_IMPLEMENTS(MirelEngine::UI::IMeshModifier)
    void ModifyMesh(Ref<MirelEngine::Mesh> mesh) override;
    void ModifyMesh(Ref<MirelEngine::UI::VertexHelper> verts) override;
};

// A raycast filter with a fixed answer; records "<name>:asked".
class FixedRaycastFilter final : public MirelEngine::MonoBehaviour, public MirelEngine::ICanvasRaycastFilter
{
    MIREL_CLASS(FixedRaycastFilter, MirelEngine::MonoBehaviour, "UIGraphicTests", "FixedRaycastFilter")
    MIREL_IMPLEMENTS(MirelEngine::ICanvasRaycastFilter)
    MIREL_FIELD(bool, accept) = true;
    MIREL_FIELD(Ref<System::String>, label);
    bool IsRaycastLocationValid(MirelEngine::Vector2 sp, Ref<MirelEngine::Camera> eventCamera) override;
};

// A clippable that is no graphic: records "<name>:clip <x> <y> <w> <h> <valid>" and
// "<name>:cull <valid>".
class RecordingClippable final : public System::Object, public MirelEngine::UI::IRectClippable
{
    MIREL_CLASS(RecordingClippable, System::Object, "UIGraphicTests", "RecordingClippable")
    MIREL_IMPLEMENTS(MirelEngine::UI::IRectClippable)
    MIREL_FIELD(Ref<MirelEngine::RectTransform>, target);
    void RefreshClipping() override {}
    Ref<MirelEngine::RectTransform> get_rectTransform() override { return target; }
    void UpdateCulling(MirelEngine::Rect clipRect, bool validRect) override;
    void ApplyClipRect(MirelEngine::Rect clipRect, bool validRect) override;
};

} // namespace ui_graphic_test
