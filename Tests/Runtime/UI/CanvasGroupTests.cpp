#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
class CanvasGroupTest : public CanvasTest
{
protected:
    // A canvas, a group object under it and an element under the group, synced once so that the
    // element's flags are clear.
    void SetUp() override
    {
        m_Canvas = &MakeCanvas("Canvas", UI::Canvas::kScreenSpaceOverlay);
        m_GroupObject = &MakeNode("Group", GameObjectOf(*m_Canvas));
        m_Group = static_cast<UI::CanvasGroup*>(AddComponent(*m_GroupObject, UI::CanvasGroup::kClassID));
        m_Element = &MakeElement("Element", *m_GroupObject);
        Update();
    }
    bool ElementToldOfGroupChange() const
    {
        return (m_Element->GetDirtyFlags() & UI::CanvasRenderer::kDirtyInheritedAlpha) != 0;
    }

    UI::Canvas* m_Canvas = nullptr;
    GameObject* m_GroupObject = nullptr;
    UI::CanvasGroup* m_Group = nullptr;
    UI::CanvasRenderer* m_Element = nullptr;
};
} // namespace

// The alpha is kept in 0..1; a value equal to the stored one tells nobody, any other value does,
// even when clamping stores the same value again.
TEST_F(CanvasGroupTest, AlphaIsClampedAndChangesAreTold)
{
    struct Case
    {
        float stored;
        float set;
        float expected;
        bool told;
    };
    const Case cases[] = {
        {1.0f, 1.5f, 1.0f, true},  {0.5f, -0.2f, 0.0f, true}, {0.5f, 0.5f, 0.5f, false},
        {0.25f, 0.75f, 0.75f, true}, {1.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set);
        m_Group->SetAlpha(c.stored);
        Update();
        ASSERT_FALSE(ElementToldOfGroupChange());
        m_Group->SetAlpha(c.set);
        EXPECT_EQ(m_Group->GetAlpha(), c.expected);
        EXPECT_EQ(ElementToldOfGroupChange(), c.told);
    }
}

TEST_F(CanvasGroupTest, InteractableTellsOnlyOnChangeAndInactiveGroupsTellNobody)
{
    m_Group->SetInteractable(true);
    EXPECT_FALSE(ElementToldOfGroupChange());
    m_Group->SetInteractable(false);
    EXPECT_TRUE(ElementToldOfGroupChange());
    EXPECT_FALSE(m_Group->GetInteractable());

    Update();
    m_GroupObject->SetActive(false);
    m_Group->SetAlpha(0.3f);
    EXPECT_EQ(m_Group->GetAlpha(), 0.3f);
    EXPECT_FALSE(ElementToldOfGroupChange());
}

// The inherited alpha: enabled groups multiply, a disabled one does not dim, and a group that
// ignores its parents ends the walk after itself.
TEST_F(CanvasGroupTest, InheritedAlphaMultipliesEnabledGroupsUpToTheCanvas)
{
    GameObject& inner = MakeNode("Inner", *m_GroupObject);
    auto* innerGroup = static_cast<UI::CanvasGroup*>(AddComponent(inner, UI::CanvasGroup::kClassID));
    UI::CanvasRenderer& leaf = MakeElement("Leaf", inner);
    // A group on the canvas's own object lies outside the walk of its elements.
    auto* canvasGroup = static_cast<UI::CanvasGroup*>(AddComponent(GameObjectOf(*m_Canvas), UI::CanvasGroup::kClassID));
    canvasGroup->SetAlpha(0.1f);
    struct Case
    {
        float outer;
        bool outerEnabled;
        float inner;
        bool ignoreParents;
        float expected;
    };
    const Case cases[] = {
        {0.5f, true, 0.5f, false, 0.25f},
        {0.5f, false, 0.5f, false, 0.5f},
        {0.5f, true, 0.8f, true, 0.8f},
        {0.0f, true, 1.0f, false, 0.0f},
    };
    const Transform& stop = GameObjectOf(*m_Canvas).GetTransform();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        m_Group->SetAlpha(c.outer);
        m_Group->SetEnabled(c.outerEnabled);
        innerGroup->SetAlpha(c.inner);
        innerGroup->SetIgnoreParentGroups(c.ignoreParents);
        EXPECT_FLOAT_EQ(UI::ComputeInheritedGroupAlpha(GameObjectOf(leaf).GetTransform(), &stop), c.expected);
        Update();
        const UI::CanvasRendererBinding& binding = leaf.GetMainBinding();
        ASSERT_TRUE(binding.IsBound());
        EXPECT_FLOAT_EQ(binding.canvasData->entries[size_t(binding.entryIndex)].inheritedAlpha, c.expected);
    }
}

// The stored form: the four settings after the behaviour's fields, with their meta flags, and the
// values written and read back; a stored alpha out of range is repaired by the consistency check.
TEST_F(CanvasGroupTest, StoredForm)
{
    TypeTree tree;
    tree.Reset();
    TypeTreeBuildTransfer build(tree, kNoTransferOptions, m_Group, sizeof(UI::CanvasGroup));
    m_Group->TransferGenerateTypeTree(build);
    EXPECT_EQ(Dump(tree, "meta"), "CanvasGroup Base 0x8000\n"
                                  "  PPtr<GameObject> m_GameObject 0x10041\n"
                                  "    int m_FileID 0x10041\n"
                                  "    SInt64 m_PathID 0x10041\n"
                                  "  UInt8 m_Enabled 0x4101\n"
                                  "  float m_Alpha 0x800\n"
                                  "  bool m_Interactable 0x800\n"
                                  "  bool m_BlocksRaycasts 0x800\n"
                                  "  bool m_IgnoreParentGroups 0x4800\n");

    m_Group->SetAlpha(0.25f);
    m_Group->SetInteractable(false);
    m_Group->SetBlocksRaycasts(false);
    m_Group->SetIgnoreParentGroups(true);
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer write;
        write.Begin(sink);
        m_Group->TransferWrite(write);
        EXPECT_TRUE(write.Finish());
    }
    EXPECT_EQ(bytes.size(), 12u + 4u + 4u + 4u);
    auto& copy =
        *static_cast<UI::CanvasGroup*>(ProduceObject(UI::CanvasGroup::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    MemoryCacheReader reader(bytes);
    BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
    read.Init(reader, 0, bytes.size());
    copy.TransferRead(read);
    EXPECT_FALSE(read.IsCorrupted());
    EXPECT_EQ(copy.GetAlpha(), 0.25f);
    EXPECT_FALSE(copy.GetInteractable());
    EXPECT_FALSE(copy.GetBlocksRaycasts());
    EXPECT_TRUE(copy.GetIgnoreParentGroups());

    DestroySingleObject(&copy);

    // Alpha 7 in the stored bytes (after the game object reference and the enabled byte).
    const float seven = 7.0f;
    std::memcpy(bytes.data() + 16, &seven, sizeof(seven));
    MemoryCacheReader again(bytes);
    BinaryReadTransfer reread(kNoTransferOptions, kMemDefault);
    reread.Init(again, 0, bytes.size());
    m_Group->TransferRead(reread);
    EXPECT_EQ(m_Group->GetAlpha(), 7.0f);
    m_Group->CheckConsistency();
    EXPECT_EQ(m_Group->GetAlpha(), 1.0f);
}
