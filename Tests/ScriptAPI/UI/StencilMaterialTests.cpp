/*
 * Checks the shared cache that turns a base material and a stencil request into a material copy.
 * Add either returns the base itself or a copy recorded in the static m_List with a use count, and
 * Remove gives one use back. The tests follow a copy from its first request through sharing to its
 * release or to ClearAll, reading the list directly beside the material properties. Entry counts
 * are absolute, so each test needs the list to be empty when it starts.
 */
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
using ME::Rendering::ColorWriteMask;
using ME::Rendering::CompareFunction;
using ME::Rendering::StencilOp;
using ME::UI::StencilMaterial;

class StencilMaterialTest : public UIGraphicTest
{
protected:
    Ref<ME::Material> MakeMaterial(bool withWriteMask = true) { return MakeStencilMaterial(withWriteMask); }
    // The list can be null, which counts as no entries.
    static int32_t Entries() { return StencilMaterial::m_List.IsNull() ? 0 : StencilMaterial::m_List->Count(); }
};

TEST_F(StencilMaterialTest, AnUnmaskedRequestIsTheBaseAndEveryOtherGetsACopyWithItsState)
{
    Ref<ME::Material> base = MakeMaterial();
    // Id 0, Keep, Always and all colour channels together ask for nothing beyond the base's own
    // drawing, so no copy is made.
    EXPECT_EQ(StencilMaterial::Add(base, 0, StencilOp::Keep, CompareFunction::Always, ColorWriteMask::All).GetObject(),
              base.GetObject());
    EXPECT_EQ(Entries(), 0);
    EXPECT_TRUE(StencilMaterial::Add(base, 5).IsNull()) << "the old two-argument form answers none";

    struct Case
    {
        int32_t id;
        StencilOp op;
        ColorWriteMask colorMask;
        int32_t readMask;
        int32_t writeMask;
        bool alphaClip;
    };
    // Alpha clipping is expected just where the operation is not Keep and the write mask is not 0:
    // rows three and four differ only in the write mask, 255 against 0, and so in the flag. Row
    // one has id 0 but still needs a copy, because it compares with Equal and writes no colour.
    const Case cases[] = {
        {0, StencilOp::Keep, ColorWriteMask(0), 255, 255, false},
        {3, StencilOp::Keep, ColorWriteMask::All, 3, 0, false},
        {1, StencilOp::Replace, ColorWriteMask::All, 255, 255, true},
        {1, StencilOp::Replace, ColorWriteMask::All, 255, 0, false},
        {1, StencilOp::Zero, ColorWriteMask(0), 7, 255, true},
    };
    for (const Case& c : cases)
    {
        // Packs id, operation and write mask into one number, so rows that share an id can be told
        // apart in a failure.
        SCOPED_TRACE(c.id * 1000 + int32_t(c.op) * 100 + c.writeMask);
        Ref<ME::Material> copy =
            StencilMaterial::Add(base, c.id, c.op, CompareFunction::Equal, c.colorMask, c.readMask, c.writeMask);
        ASSERT_FALSE(copy.IsNull());
        EXPECT_NE(copy.GetObject(), base.GetObject());
        EXPECT_EQ(Value(copy, "_Stencil"), float(c.id));
        EXPECT_EQ(Value(copy, "_StencilOp"), float(int32_t(c.op)));
        // Every row asks for Equal, which reaches the material as 3.
        EXPECT_EQ(Value(copy, "_StencilComp"), 3.0f);
        EXPECT_EQ(Value(copy, "_StencilReadMask"), float(c.readMask));
        EXPECT_EQ(Value(copy, "_StencilWriteMask"), float(c.writeMask));
        EXPECT_EQ(Value(copy, "_ColorMask"), float(int32_t(c.colorMask)));
        EXPECT_EQ(copy->get_hideFlags(), ME::HideFlags::HideAndDontSave);
        // Relies on Add appending: the entry just made is the last one.
        Ref<ME::UI::MatEntry> entry = (*StencilMaterial::m_List)[Entries() - 1];
        EXPECT_EQ(entry->useAlphaClip, c.alphaClip);
        EXPECT_EQ(entry->count, 1);
    }
    EXPECT_EQ(Entries(), 5) << "requests that differ only in a mask are copies of their own";
    EXPECT_EQ(Value(base, "_Stencil"), 0.0f) << "the base keeps its own state";
}

TEST_F(StencilMaterialTest, IdenticalRequestsShareOneCountedCopyUntilTheLastRemove)
{
    Ref<ME::Material> base = MakeMaterial();
    Ref<ME::Material> first =
        StencilMaterial::Add(base, 1, StencilOp::Replace, CompareFunction::Always, ColorWriteMask::All);
    Ref<ME::Material> second =
        StencilMaterial::Add(base, 1, StencilOp::Replace, CompareFunction::Always, ColorWriteMask::All);
    EXPECT_EQ(first.GetObject(), second.GetObject());
    ASSERT_EQ(Entries(), 1);
    EXPECT_EQ((*StencilMaterial::m_List)[0]->count, 2);

    // Both handles are the same material, so this only lowers the count from 2 to 1; the entry and
    // the copy must survive for the other user.
    StencilMaterial::Remove(first);
    EXPECT_EQ(Entries(), 1);
    EXPECT_TRUE(first != nullptr);
    StencilMaterial::Remove(second);
    EXPECT_EQ(Entries(), 0);
    // One Remove too many, and a base that was never a copy, change nothing.
    StencilMaterial::Remove(second);
    StencilMaterial::Remove(base);
    StencilMaterial::Remove(nullptr);
    EXPECT_TRUE(base != nullptr);
    EXPECT_EQ(m_Log.Text(), "");
}

TEST_F(StencilMaterialTest, ABaseWithoutAStencilPropertyIsUsedUnmaskedWithOneWarningPerCall)
{
    // This material lacks the write mask property, so the stencil state cannot be applied and Add
    // falls back to the base.
    Ref<ME::Material> base = MakeMaterial(false);
    for (int32_t call = 1; call <= 2; ++call)
    {
        EXPECT_EQ(
            StencilMaterial::Add(base, 1, StencilOp::Replace, CompareFunction::Always, ColorWriteMask::All).GetObject(),
            base.GetObject());
        // The log accumulates, so a total equal to the call number proves that the second call
        // warns again.
        EXPECT_EQ(LogCount("_StencilWriteMask"), call);
    }
    EXPECT_EQ(Entries(), 0);
    EXPECT_TRUE(
        StencilMaterial::Add(nullptr, 1, StencilOp::Replace, CompareFunction::Always, ColorWriteMask::All).IsNull());
}

TEST_F(StencilMaterialTest, ClearAllDestroysHeldCopiesAndALaterRemoveDoesNothing)
{
    Ref<ME::Material> base = MakeMaterial();
    Ref<ME::Material> held =
        StencilMaterial::Add(base, 1, StencilOp::Replace, CompareFunction::Always, ColorWriteMask::All);
    Ref<ME::Material> other =
        StencilMaterial::Add(base, 2, StencilOp::Replace, CompareFunction::Always, ColorWriteMask::All);
    StencilMaterial::ClearAll();
    // The list empties at once, while the materials themselves last until the frame below has run.
    EXPECT_EQ(Entries(), 0);
    Frame(0.02); // the deferred destruction
    // Neither handle was reassigned, so comparing equal to null shows that the material behind it
    // was destroyed, although a user still held it.
    EXPECT_TRUE(held == nullptr);
    EXPECT_TRUE(other == nullptr);
    StencilMaterial::Remove(held);
    EXPECT_EQ(Entries(), 0);
    // A fresh request after the clear makes a fresh copy.
    Ref<ME::Material> again =
        StencilMaterial::Add(base, 1, StencilOp::Replace, CompareFunction::Always, ColorWriteMask::All);
    EXPECT_TRUE(again != nullptr);
    // The request repeats the one behind the destroyed copy, so a stale entry would have handed
    // that copy back.
    EXPECT_EQ(Entries(), 1);
}

} // namespace
} // namespace ui_graphic_test
