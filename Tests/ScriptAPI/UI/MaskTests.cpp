#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptAPI/UI/Masks/Mask.h"
#include "ScriptAPI/UI/Masks/MaskAwareGraphic.h"
#include "ScriptAPI/UI/Masks/RectMask2D.h"
#include "ScriptAPI/UI/Masks/StencilMaterial.h"
#include "Tests/ScriptAPI/UI/UIGraphicFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui_graphic_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::UI::Mask;
using ME::UI::MaskAwareGraphic;
using ME::UI::StencilMaterial;

// The stencil state of a material: reference, operation, comparison, read and write masks and
// colour mask.
struct Stencil
{
    float id, op, comp, read, write, colorMask;
    bool operator==(const Stencil&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Stencil& s)
{
    return out << "{" << s.id << ", " << s.op << ", " << s.comp << ", " << s.read << ", " << s.write << ", "
               << s.colorMask << "}";
}

class MaskTest : public UIGraphicTest
{
protected:
    void SetUp() override
    {
        UIGraphicTest::SetUp();
        m_Base = MakeStencilMaterial();
        m_Canvas = MakeCanvas();
    }
    // A graphic with the stencil-capable base material under parent, carrying a mask when asked.
    Ref<MaskAwareGraphic> Make(const char* name, const Ref<ME::Component>& parent, bool withMask, float size = 100)
    {
        Ref<MaskAwareGraphic> graphic = MakeGraphic<MaskAwareGraphic>(name, parent, size, size);
        graphic->set_material(m_Base);
        if (withMask)
            AddScript<Mask>(graphic->get_gameObject());
        return graphic;
    }
    static Stencil StateOf(const Ref<ME::Material>& m)
    {
        return Stencil{Value(m, "_Stencil"),         Value(m, "_StencilOp"),        Value(m, "_StencilComp"),
                       Value(m, "_StencilReadMask"), Value(m, "_StencilWriteMask"), Value(m, "_ColorMask")};
    }
    static ::UI::CanvasRenderer& Native(const Ref<ME::UI::Graphic>& graphic)
    {
        return *ScriptingObjectToNativeOrNull<::UI::CanvasRenderer>(graphic->get_canvasRenderer().GetObject());
    }
    // The material the renderer draws with.
    static int32_t Drawn(const Ref<ME::UI::Graphic>& graphic) { return Native(graphic).GetMaterialID(0); }

    Ref<ME::Material> m_Base;
    Ref<ME::Canvas> m_Canvas;
};

// Replace 2, zero 1, keep 0; equal 3, always 8.
TEST_F(MaskTest, NestedMasksWriteTheirOwnBitAndContentTestsAllOfThem)
{
    Ref<MaskAwareGraphic> outer = Make("Outer", m_Canvas, true, 200);
    Ref<MaskAwareGraphic> inner = Make("Inner", outer, true, 150);
    Ref<MaskAwareGraphic> content = Make("Content", inner, false);
    Pass();
    Ref<Mask> outerMask = outer->GetComponent<Mask>();
    Ref<Mask> innerMask = inner->GetComponent<Mask>();
    EXPECT_EQ(StateOf(outerMask->m_MaskMaterial), (Stencil{1, 2, 8, 255, 255, 15}));
    EXPECT_EQ(StateOf(outerMask->m_UnmaskMaterial), (Stencil{1, 1, 8, 255, 255, 0}));
    EXPECT_EQ(StateOf(innerMask->m_MaskMaterial), (Stencil{3, 2, 3, 1, 3, 15}));
    EXPECT_EQ(StateOf(innerMask->m_UnmaskMaterial), (Stencil{1, 2, 3, 1, 3, 0}));
    EXPECT_EQ(StateOf(content->m_MaskMaterial), (Stencil{3, 0, 3, 3, 0, 15}));

    EXPECT_EQ(Drawn(outer), outerMask->m_MaskMaterial->EngineObjectGetInstanceID());
    EXPECT_EQ(Drawn(inner), innerMask->m_MaskMaterial->EngineObjectGetInstanceID())
        << "a graphic with a mask draws with the mask's material, not a masked copy of its own";
    EXPECT_EQ(Drawn(content), content->m_MaskMaterial->EngineObjectGetInstanceID());
    EXPECT_TRUE(Native(outer).GetHasPopInstruction());
    EXPECT_EQ(Native(inner).GetPopMaterialCount(), 1);
    EXPECT_EQ(m_Log.Text(), "");

    // A second graphic beside the content shares its copy.
    Ref<MaskAwareGraphic> sibling = Make("Sibling", inner, false);
    Pass();
    EXPECT_EQ(sibling->m_MaskMaterial.GetObject(), content->m_MaskMaterial.GetObject());

    // Disabling the inner mask gives its materials back and the content tests the outer bit only.
    innerMask->set_enabled(false);
    Pass();
    EXPECT_TRUE(innerMask->m_MaskMaterial.IsNull());
    EXPECT_EQ(StateOf(content->m_MaskMaterial), (Stencil{1, 0, 3, 1, 0, 15}));
    EXPECT_FALSE(Native(inner).GetHasPopInstruction());
}

TEST_F(MaskTest, AHiddenMaskGraphicStillWritesTheStencilButNoColour)
{
    Ref<MaskAwareGraphic> outer = Make("Outer", m_Canvas, true);
    Ref<Mask> mask = outer->GetComponent<Mask>();
    mask->set_showMaskGraphic(false);
    EXPECT_TRUE(outer->m_MaterialDirty) << "the setter marks the mask's graphic";
    Pass();
    EXPECT_EQ(StateOf(mask->m_MaskMaterial), (Stencil{1, 2, 8, 255, 255, 0}));
}

// A graphic that takes no part in masking, and one whose nearest sorting canvas lies between it
// and the mask, draw with the base material.
TEST_F(MaskTest, UnmaskableGraphicsAndOwnSortingCanvasesStopTheDepth)
{
    Ref<MaskAwareGraphic> outer = Make("Outer", m_Canvas, true);
    Ref<MaskAwareGraphic> unmaskable = Make("Unmaskable", outer, false);
    unmaskable->set_maskable(false);

    Ref<ME::RectTransform> nested = MakeRect("Nested", outer->get_transform());
    auto nestedCanvas = SR::RefCast<ME::Canvas>(nested->get_gameObject()->AddComponent(SR::TypeOf<ME::Canvas>()));
    nestedCanvas->set_overrideSorting(true);
    Ref<MaskAwareGraphic> sorted = Make("Sorted", nested, false);
    Pass();
    EXPECT_EQ(unmaskable->m_StencilDepth, 0);
    EXPECT_EQ(Drawn(unmaskable), m_Base->EngineObjectGetInstanceID());
    EXPECT_EQ(sorted->m_StencilDepth, 0);
    EXPECT_EQ(Drawn(sorted), m_Base->EngineObjectGetInstanceID());

    // Without its own sorting the canvas no longer stops the count.
    nestedCanvas->set_overrideSorting(false);
    sorted->RefreshMasking();
    Pass();
    EXPECT_EQ(sorted->m_StencilDepth, 1);
}

// Both kinds of mask refuse hits on their children outside their rectangle while enabled.
TEST_F(MaskTest, EnabledMasksRefuseHitsOutsideTheirRectangle)
{
    Ref<MaskAwareGraphic> stencil = Make("Stencil", m_Canvas, true);
    Ref<ME::RectTransform> rect = MakeRect("Rect", m_Canvas->get_transform());
    rect->set_sizeDelta(ME::Vector2{100, 100});
    Ref<ME::UI::RectMask2D> rectMask = AddScript<ME::UI::RectMask2D>(rect->get_gameObject());
    struct Case
    {
        ME::Vector2 point;
        bool enabled;
        bool expected;
    };
    const Case cases[] = {
        {{10, -20}, true, true},
        {{80, 0}, true, false},
        {{80, 0}, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.point.x * 10 + c.enabled);
        Ref<Mask> mask = stencil->GetComponent<Mask>();
        mask->set_enabled(c.enabled);
        rectMask->set_enabled(c.enabled);
        EXPECT_EQ(mask->IsRaycastLocationValid(c.point, nullptr), c.expected);
        EXPECT_EQ(rectMask->IsRaycastLocationValid(c.point, nullptr), c.expected);
    }
}

// Eight masks use every stencil bit; a ninth is refused with its error and draws with its base
// material, and no copy ever asks for a value past the buffer's eight bits.
TEST_F(MaskTest, MoreThanSevenEnclosingMasksAreRefusedAndNoStencilValuePasses255)
{
    Ref<ME::Component> parent = m_Canvas;
    Mirel::ScriptRuntime::TracedVector<Ref<MaskAwareGraphic>> masks;
    for (int32_t i = 0; i < 9; ++i)
    {
        masks.push_back(Make(("Mask" + std::to_string(i)).c_str(), parent, true));
        parent = masks.back();
    }
    Ref<MaskAwareGraphic> content = Make("Content", parent, false);
    Pass();
    EXPECT_EQ(LogCount("more than seven other masks"), 1);
    Ref<Mask> eighth = masks[7]->GetComponent<Mask>();
    EXPECT_EQ(StateOf(eighth->m_MaskMaterial), (Stencil{255, 2, 3, 127, 255, 15}));
    EXPECT_EQ(Drawn(masks[8]), m_Base->EngineObjectGetInstanceID());
    EXPECT_EQ(content->m_StencilDepth, 9);
    EXPECT_EQ(Drawn(content), m_Base->EngineObjectGetInstanceID());
    for (int32_t i = 0; i < StencilMaterial::m_List->Count(); ++i)
    {
        Ref<ME::UI::MatEntry> entry = (*StencilMaterial::m_List)[i];
        EXPECT_LE(entry->stencilId, 255);
        EXPECT_LE(entry->readMask, 255);
        EXPECT_LE(entry->writeMask, 255);
    }
    // Content under exactly eight masks tests all eight bits.
    Ref<MaskAwareGraphic> deepest = Make("Deepest", masks[7], false);
    Pass();
    EXPECT_EQ(StateOf(deepest->m_MaskMaterial), (Stencil{255, 0, 3, 255, 0, 15}));
}

} // namespace
} // namespace ui_graphic_test
