/*
 * Builds a dropdown with real components on a test canvas, drives it through its public calls and
 * frame steps, and checks its value, its list copy, its rows and its blocker. The shared fixture
 * starts a script manager and the canvas, and MakeDropdown adds the control and leaves the
 * template parts, the caption and the heard indices in fixture fields for the test bodies to read
 * or damage. Showing makes a list and a blocker, hiding drops the blocker first and the list after
 * a fade, so tests step frames before they show again. Failure cases count log messages and check
 * that nothing stays open.
 */
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Canvas/CanvasGroup.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "ScriptAPI/UI/Controls/Dropdown.h"
#include "ScriptAPI/UI/Controls/Toggle.h"
#include "ScriptAPI/UI/EventSystem/GraphicRaycaster.h"
#include "ScriptAPI/UI/Image.h"
#include "ScriptAPI/UI/Text.h"
#include "Tests/ScriptAPI/UI/Controls/ControlTestFixture.h"
#include "Tests/ScriptAPI/UI/Controls/ScriptCopySupport.h"

#include <string>
#include <vector>

namespace ui_control_test::dropdown_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using ME::UI::Dropdown;
using ME::UI::DropdownItem;
using ME::UI::Toggle;

// A null string turns into a visible marker, so a failed comparison prints it where a dereference
// would stop the run.
std::string Str(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string("<null>") : text->ToUTF8();
}

// A canvas of 800 x 600 centred on the origin; a 160 x 30 dropdown on it whose template hangs
// 150 units below it, with a content of one 20-unit row (a toggle and its label) at the top.
class DropdownTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // The manager is kept because TearDown has to hand the same one back to StopScriptManager,
        // after the base fixture has been torn down.
        m_ScriptManager =
            StartScriptManagerFor({DropdownItem::StaticClass(), Toggle::StaticClass(), ME::UI::Text::StaticClass(),
                                   ME::UI::Image::StaticClass(), ME::UI::GraphicRaycaster::StaticClass()});
        m_CanvasRect = MakeRect("Canvas");
        m_CanvasRect->set_sizeDelta(ME::Vector2{800, 600});
        AddScript<ME::Canvas>(m_CanvasRect->get_gameObject());
        ME::Time::set_timeScale(1.0f);
    }
    void TearDown() override
    {
        // One test sets the time scale to 0. Restoring it here also covers a body left early by a
        // failed ASSERT, so later tests do not start paused.
        ME::Time::set_timeScale(1.0f);
        ControlTest::TearDown();
        StopScriptManager(m_ScriptManager);
    }

    // Each call overwrites the part fields, so they describe the latest dropdown only. Without a
    // template, m_Template, m_Content, m_Row and m_RowLabel keep what they held before.
    Ref<Dropdown> MakeDropdown(float x, float y, const std::vector<const char*>& options, bool withTemplate = true)
    {
        Ref<ME::RectTransform> root = MakeRect("Dropdown", m_CanvasRect);
        root->set_sizeDelta(ME::Vector2{160, 30});
        root->set_localPosition(ME::Vector3{x, y, 0});
        m_Caption = AddScript<ME::UI::Text>(MakeRect("Label", root)->get_gameObject());
        if (withTemplate)
        {
            m_Template = MakeRect("Template", root);
            // Both vertical anchors lie on the control's bottom edge and the pivot is the
            // template's top, so it hangs downwards. The offset of 2 puts its top 2 units above
            // that edge; a width delta of 0 gives it the control's 160 units.
            m_Template->set_anchorMin(ME::Vector2{0, 0});
            m_Template->set_anchorMax(ME::Vector2{1, 0});
            m_Template->set_pivot(ME::Vector2{0.5f, 1});
            m_Template->set_anchoredPosition(ME::Vector2{0, 2});
            m_Template->set_sizeDelta(ME::Vector2{0, 150});
            m_Content = MakeRect("Content", m_Template);
            m_Content->set_anchorMin(ME::Vector2{0, 1});
            m_Content->set_anchorMax(ME::Vector2{1, 1});
            m_Content->set_pivot(ME::Vector2{0.5f, 1});
            // A height of 28 around a centred row of 20 leaves margins of 4 above and below, which
            // the row positions and list heights in the tests rely on.
            m_Content->set_sizeDelta(ME::Vector2{0, 28});
            m_Row = MakeRect("Item", m_Content);
            m_Row->set_anchorMin(ME::Vector2{0, 0.5f});
            m_Row->set_anchorMax(ME::Vector2{1, 0.5f});
            m_Row->set_sizeDelta(ME::Vector2{0, 20});
            AddScript<Toggle>(m_Row->get_gameObject());
            m_RowLabel = AddScript<ME::UI::Text>(MakeRect("Item Label", m_Row)->get_gameObject());
        }
        Ref<Dropdown> dropdown = AddScript<Dropdown>(root->get_gameObject());
        if (withTemplate)
        {
            dropdown->set_template(m_Template);
            dropdown->set_itemText(m_RowLabel);
        }
        dropdown->set_captionText(m_Caption);
        Ref<Dropdown::StringList> texts = Dropdown::StringList::New();
        for (const char* text : options)
            texts->Add(System::String::New(text));
        dropdown->AddOptions(texts);
        // Listening starts after the options are added, so m_Heard holds only what later calls
        // raise. The lambda writes into the fixture through this, so the dropdown must not raise
        // events once the fixture is gone.
        dropdown->get_onValueChanged()->AddRuntimeListener(
            ME::EventActionT<int32_t>::FromLambda([this](int32_t index) { m_Heard.push_back(index); }));
        return dropdown;
    }
    // Real time passes in frames of the length; the clocks' first frames are short.
    void Frames(int count, double seconds)
    {
        for (int i = 0; i < count; ++i)
            Step(seconds);
    }
    // Asks the reference's bool conversion. Where a test means that the field itself holds no
    // pointer, it compares Get() with nullptr.
    static bool Alive(const Ref<ME::GameObject>& object) { return bool(object); }

    ::Object* m_ScriptManager = nullptr;
    Ref<ME::RectTransform> m_CanvasRect;
    // Null until a template is built; the failing-template test resets it after each case and
    // skips the template check while it is null.
    Ref<ME::RectTransform> m_Template;
    Ref<ME::RectTransform> m_Content;
    Ref<ME::RectTransform> m_Row;
    Ref<ME::UI::Text> m_RowLabel;
    Ref<ME::UI::Text> m_Caption;
    std::vector<int32_t> m_Heard;
};

TEST_F(DropdownTest, ValueIsClampedToTheOptionsAndRaisesOnlyWhenItChanges)
{
    struct Case
    {
        int32_t set;
        int32_t expected;
        std::vector<int32_t> heard;
        const char* caption;
    };
    // The order matters, as each case starts from the value the one before left: 0 set to 7 clamps
    // to 2 and raises 2, setting 2 again is silent, and -4 clamps to 0 and raises 0.
    const Case cases[] = {
        {7, 2, {2}, "C"},
        {2, 2, {}, "C"},
        {-4, 0, {0}, "A"},
        {1, 1, {1}, "B"},
    };
    Ref<Dropdown> dropdown = MakeDropdown(0, 0, {"A", "B", "C"});
    EXPECT_EQ(Str(m_Caption->get_text()), "A");
    for (const Case& c : cases)
    {
        m_Heard.clear();
        dropdown->set_value(c.set);
        EXPECT_EQ(dropdown->get_value(), c.expected) << c.set;
        EXPECT_EQ(m_Heard, c.heard) << c.set;
        EXPECT_EQ(Str(m_Caption->get_text()), c.caption) << c.set;
    }

    // Without options nothing changes while playing; the caption shows the empty option.
    m_Heard.clear();
    // The last case left the value at 1. Clearing the options does not reset it, and set_value(0)
    // is then ignored, hence the 1 expected below.
    dropdown->ClearOptions();
    EXPECT_EQ(Str(m_Caption->get_text()), "");
    dropdown->set_value(0);
    EXPECT_EQ(dropdown->get_value(), 1);
    EXPECT_TRUE(m_Heard.empty());
}

TEST_F(DropdownTest, ShownListHasOneRowPerOptionWithTheChosenOneOnAndSelected)
{
    Ref<Dropdown> dropdown = MakeDropdown(0, 100, {"A", "B", "C"});
    dropdown->set_value(1);
    // Drops the event raised by set_value(1), so the later checks count only what the rows raise.
    m_Heard.clear();
    dropdown->Show();
    ASSERT_TRUE(Alive(dropdown->m_ListObject));
    EXPECT_FALSE(m_Template->get_gameObject()->get_activeSelf()) << "the template sleeps again";
    EXPECT_EQ(Str(dropdown->m_ListObject->get_name()), Dropdown::kListName);

    Ref<Dropdown::ItemList> rows = dropdown->m_Items;
    ASSERT_EQ(rows->get_Count(), 3);
    const char* names[] = {"Row 0 - A", "Row 1 - B", "Row 2 - C"};
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<DropdownItem> row = (*rows)[i];
        EXPECT_EQ(Str(row->get_gameObject()->get_name()), names[i]);
        EXPECT_EQ(Str(row->get_text()->get_text()), std::string(1, char('A' + i)));
        EXPECT_EQ(row->get_toggle()->get_isOn(), i == 1) << i;
        // Stacked from the top of the content, 20 units apart.
        EXPECT_NEAR(row->get_rectTransform()->get_anchoredPosition().y, 20.0f * float(2 - i) + 10.0f + 4.0f, 1e-4f)
            << i;
    }
    EXPECT_EQ(m_System->get_currentSelectedGameObject().Get(), (*rows)[1]->get_gameObject().Get());
    Ref<Toggle> first = (*rows)[0]->get_toggle();
    Ref<Toggle> second = (*rows)[1]->get_toggle();
    EXPECT_EQ(first->FindSelectableDown().Get(), static_cast<ME::UI::Selectable*>(second.Get()));
    EXPECT_EQ(second->FindSelectableUp().Get(), static_cast<ME::UI::Selectable*>(first.Get()));
    // Reached through a row's parent because m_Content belongs to the template, not to the copy.
    // Its height is 3 x 20 + (28 - 20) = 68.
    Ref<ME::RectTransform> listContent = SR::RefCast<ME::RectTransform>(first->get_transform()->get_parent());
    EXPECT_NEAR(listContent->get_sizeDelta().y, 68.0f, 1e-4f) << "three rows and the template's margins";

    // The list sorts at 30000 over everything; the blocker just below it covers the canvas.
    Ref<ME::Canvas> listCanvas = dropdown->m_ListObject->GetComponent<ME::Canvas>();
    ASSERT_TRUE(bool(dropdown->m_Blocker));
    Ref<ME::Canvas> blockerCanvas = dropdown->m_Blocker->GetComponent<ME::Canvas>();
    EXPECT_EQ(listCanvas->get_sortingOrder(), 30000);
    EXPECT_EQ(blockerCanvas->get_sortingOrder(), 29999);
    EXPECT_EQ(dropdown->m_Blocker->get_transform()->get_parent().Get(), m_CanvasRect.Get());

    // Choosing the row already chosen closes without an event; another row raises once.
    second->set_isOn(false);
    // Switching the chosen row off is undone, so the list cannot be left with no row on; the click
    // counts as choosing it again.
    EXPECT_TRUE(second->get_isOn());
    EXPECT_TRUE(m_Heard.empty());
    EXPECT_FALSE(bool(dropdown->m_Blocker));
    // 20 x 0.02 = 0.4 s outlasts the fade. Show does nothing while a list is still closing, so the
    // second Show needs this wait.
    Frames(20, 0.02);
    EXPECT_FALSE(Alive(dropdown->m_ListObject));
    dropdown->Show();
    (*dropdown->m_Items)[2]->get_toggle()->set_isOn(true);
    EXPECT_EQ(m_Heard, std::vector<int32_t>{2});
    EXPECT_EQ(Str(m_Caption->get_text()), "C");
}

TEST_F(DropdownTest, AListTooLowOpensUpwardsAndGoesAfterItsFadeOfRealTimeWhilePaused)
{
    // Its bottom edge is 15 units above the canvas's; the list would hang 68 units below it.
    Ref<Dropdown> dropdown = MakeDropdown(0, -270, {"A", "B", "C"});
    dropdown->Show();
    ASSERT_TRUE(Alive(dropdown->m_ListObject));
    Ref<ME::RectTransform> list = SR::RefCast<ME::RectTransform>(dropdown->m_ListObject->get_transform());
    // The flip mirrors pivot, anchors and offset together: pivot 1 becomes 0, anchor 0 becomes 1
    // and offset 2 becomes -2.
    EXPECT_FLOAT_EQ(list->get_pivot().y, 0.0f) << "mirrored on y";
    EXPECT_FLOAT_EQ(list->get_anchorMin().y, 1.0f);
    EXPECT_FLOAT_EQ(list->get_anchoredPosition().y, -2.0f);
    EXPECT_FLOAT_EQ(list->get_pivot().x, 0.5f) << "x fits";
    Ref<ME::RectTransform::Vector3Array> corners = ME::RectTransform::Vector3Array::New(4);
    list->FillWorldCorners(corners);
    // The control's top edge is at -270 + 15 = -255. The offset of -2 puts the list's bottom at
    // -257, and its height of 68 puts its top at -189.
    EXPECT_NEAR((*corners)[0].y, -257.0f, 1e-3f) << "2 units above the control's top";
    EXPECT_NEAR((*corners)[1].y, -189.0f, 1e-3f);

    // Closed by the blocker while the game is paused: the blocker at once, the list after 0.15 s.
    ME::Time::set_timeScale(0.0f);
    dropdown->m_Blocker->GetComponent<ME::UI::Button>()->get_onClick()->Invoke();
    // A frame of zero length uses up none of the fade, so the six frames below add up to exactly
    // 0.12 s and three more to 0.18 s.
    Step(0.0);
    EXPECT_FALSE(Alive(dropdown->m_Blocker));
    Frames(6, 0.02);
    ASSERT_TRUE(Alive(dropdown->m_ListObject)) << "0.12 s: still fading";
    dropdown->Show();
    // A Show that went through would have made a new blocker, so the empty field proves that the
    // call was refused.
    EXPECT_EQ(dropdown->m_Blocker.Get(), nullptr) << "showing again while closing does nothing";
    Frames(3, 0.02);
    EXPECT_FALSE(Alive(dropdown->m_ListObject)) << "0.18 s: gone";
    EXPECT_TRUE(dropdown->m_Items->get_Count() == 0);
}

TEST_F(DropdownTest, ATemplateThatCannotServeLogsOneErrorPerShowAndShowsNothing)
{
    struct Case
    {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"no template", Dropdown::kNoTemplate},
        {"no toggle", Dropdown::kNoRow},
        {"the toggle on the template itself", Dropdown::kNoRow},
        {"item text outside the row", Dropdown::kItemTextOutside},
    };
    for (const Case& c : cases)
    {
        // Held as std::string so that the comparisons below look at the characters, not at the
        // pointers.
        const std::string name = c.name;
        Ref<Dropdown> dropdown = MakeDropdown(0, 0, {"A"}, name != "no template");
        if (name == "no toggle")
            ME::Object::DestroyImmediate(m_Row->get_gameObject()->GetComponent<Toggle>(), false);
        if (name == "the toggle on the template itself")
        {
            // This also destroys the label inside the row, yet the expected message is the one
            // about the missing row. DestroyImmediate is used so that the object is gone before
            // Show, with no frame in between.
            ME::Object::DestroyImmediate(m_Row->get_gameObject(), false);
            AddScript<Toggle>(m_Template->get_gameObject());
        }
        // The caption sits under the dropdown's root, beside the template, so it is not a
        // descendant of the row.
        if (name == "item text outside the row")
            dropdown->set_itemText(m_Caption);
        // Counted as a difference because two cases share the message kNoRow, and the earlier one
        // has already logged it.
        const int before = LogCount(c.message);
        dropdown->Show();
        EXPECT_EQ(LogCount(c.message), before + 1) << c.name;
        dropdown->Show();
        EXPECT_EQ(LogCount(c.message), before + 2) << c.name << ": once per attempt";
        EXPECT_FALSE(Alive(dropdown->m_ListObject)) << c.name;
        EXPECT_FALSE(Alive(dropdown->m_Blocker)) << c.name;
        if (!m_Template.IsNull())
        {
            EXPECT_FALSE(m_Template->get_gameObject()->get_activeSelf()) << c.name;
        }
        // The cases share one canvas, so the finished dropdown is switched off before the next is
        // made.
        dropdown->get_gameObject()->SetActive(false);
        m_Template = nullptr;
    }
}

TEST_F(DropdownTest, AListWhoseRowIsGoneIsTakenDownAndNothingStaysActive)
{
    Ref<Dropdown> dropdown = MakeDropdown(0, 100, {"A", "B"});
    // The first Show prepares the template's row by giving it a DropdownItem, which must exist
    // before it can be removed below.
    dropdown->Show();
    dropdown->Hide();
    // 12 x 0.02 = 0.24 s, past the 0.15 s fade, so the next Show is not refused as still closing.
    Frames(12, 0.02);
    ASSERT_FALSE(Alive(dropdown->m_ListObject));

    // The prepared row loses its item: the next copy has nothing to make rows from.
    ME::Object::DestroyImmediate(m_Row->get_gameObject()->GetComponent<DropdownItem>(), false);
    const int before = LogCount(Dropdown::kListWithoutRow);
    dropdown->Show();
    EXPECT_EQ(LogCount(Dropdown::kListWithoutRow), before + 1);
    EXPECT_EQ(dropdown->m_ListObject.Get(), nullptr);
    EXPECT_FALSE(Alive(dropdown->m_Blocker));
    EXPECT_FALSE(m_Template->get_gameObject()->get_activeSelf());
    // Searches by name because the dropdown has already let go of its reference, and an empty
    // m_ListObject alone would not reveal a copy left in the scene.
    EXPECT_EQ(ME::GameObject::Find(System::String::New(Dropdown::kListName)).Get(), nullptr)
        << "no list copy left active";
}

} // namespace
} // namespace ui_control_test::dropdown_tests
