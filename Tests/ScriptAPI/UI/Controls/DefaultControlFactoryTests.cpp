/*
 * Builds controls through the default control factory and checks their object trees, rects,
 * default values and the references between their parts. Trees are compared as text: Describe
 * flattens one into a string, while Rect looks up a single part by its path. The factory returns
 * roots without a parent, so the tests pass them through Keep, and TearDown destroys what was
 * kept. The last two tests attach a finished dropdown to a parent, and the final one also opens it
 * on a canvas, which needs a script manager running first.
 */
#include "Platform/ScriptRuntime/TracedVector.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "ScriptAPI/UI/Controls/DefaultControlFactory.h"
#include "ScriptAPI/UI/Controls/Dropdown.h"
#include "ScriptAPI/UI/Controls/InputField.h"
#include "ScriptAPI/UI/Controls/ScrollRect.h"
#include "ScriptAPI/UI/Controls/Scrollbar.h"
#include "ScriptAPI/UI/Controls/Slider.h"
#include "ScriptAPI/UI/Controls/Toggle.h"
#include "ScriptAPI/UI/EventSystem/GraphicRaycaster.h"
#include "ScriptAPI/UI/Image.h"
#include "ScriptAPI/UI/Masks/Mask.h"
#include "ScriptAPI/UI/RawImage.h"
#include "ScriptAPI/UI/Text.h"
#include "Tests/ScriptAPI/UI/Controls/ControlTestFixture.h"
#include "Tests/ScriptAPI/UI/Controls/ScriptCopySupport.h"

#include <functional>
#include <string>
#include <vector>

namespace ui_control_test::default_control_factory_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace UI = ME::UI;
using Factory = UI::DefaultControlFactory;

// A null string becomes visible text, so a failed comparison prints it instead of the test
// dereferencing null.
std::string Str(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string("<null>") : text->ToUTF8();
}

// "Name{Components}[children]", with "!" before the name of an inactive object; only the UI
// library's components are named.
std::string Describe(const Ref<ME::GameObject>& object)
{
    // The mark reflects the object's own flag, not its parents'. In the dropdown's string Template
    // carries "!", while Viewport and the rest below it do not.
    std::string out = (object->get_activeSelf() ? "" : "!") + Str(object->get_name());
    std::vector<std::string> parts;
    // Names are added in the order of the calls below, not the order of the components on the
    // object, so an expected string must follow it: "Image,Dropdown", not "Dropdown,Image".
    auto has = [&](const char* name, bool present) {
        if (present)
            parts.push_back(name);
    };
    has("Image", bool(object->GetComponent<UI::Image>()));
    has("RawImage", bool(object->GetComponent<UI::RawImage>()));
    has("Text", bool(object->GetComponent<UI::Text>()));
    has("Mask", bool(object->GetComponent<UI::Mask>()));
    has("Button", bool(object->GetComponent<UI::Button>()));
    has("Toggle", bool(object->GetComponent<UI::Toggle>()));
    has("Slider", bool(object->GetComponent<UI::Slider>()));
    has("Scrollbar", bool(object->GetComponent<UI::Scrollbar>()));
    has("ScrollRect", bool(object->GetComponent<UI::ScrollRect>()));
    has("InputField", bool(object->GetComponent<UI::InputField>()));
    has("Dropdown", bool(object->GetComponent<UI::Dropdown>()));
    if (!parts.empty())
    {
        out += "{";
        for (size_t i = 0; i < parts.size(); ++i)
            out += (i ? "," : "") + parts[i];
        out += "}";
    }
    Ref<ME::Transform> transform = object->get_transform();
    // Children follow in sibling order, separated by a space, each described by the same function.
    // An object with no listed component and no children is just its name, as with "Content".
    if (transform->get_childCount() > 0)
    {
        out += "[";
        for (int32_t i = 0; i < transform->get_childCount(); ++i)
            out += (i ? " " : "") + Describe(transform->GetChild(i)->get_gameObject());
        out += "]";
    }
    return out;
}

// The path starts below the root and separates levels with slashes, as in "Fill Zone/Fill". A part
// that is not found gives a null reference, so callers that use the result directly depend on the
// path being right.
Ref<ME::RectTransform> Rect(const Ref<ME::GameObject>& root, const char* path)
{
    Ref<ME::Transform> found = root->get_transform()->Find(System::String::New(path));
    return found.IsNull() ? Ref<ME::RectTransform>() : SR::RefCast<ME::RectTransform>(found);
}

void ExpectVector(ME::Vector2 actual, ME::Vector2 expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

class DefaultControlFactoryTest : public ControlTest
{
protected:
    // The kept trees go before the base fixture is torn down, and the script manager is stopped
    // last, after the controls are gone. The pointer is still null in tests that started no
    // manager.
    void TearDown() override
    {
        for (const Ref<ME::GameObject>& root : m_Roots)
            if (root)
                ME::Object::DestroyImmediate(root, false);
        m_Roots.clear();
        ControlTest::TearDown();
        StopScriptManager(m_ScriptManager);
    }
    // Returns the root it records, so it can wrap a create call directly. A root kept this way is
    // destroyed even when an ASSERT leaves the test early.
    Ref<ME::GameObject> Keep(Ref<ME::GameObject> root)
    {
        m_Roots.push_back(root);
        return root;
    }
    Mirel::ScriptRuntime::TracedVector<Ref<ME::GameObject>> m_Roots;
    ::Object* m_ScriptManager = nullptr;
    // Value-initialised and not filled in by any test, so what is checked here has to hold without
    // supplied resources.
    Factory::Resources m_Resources{};
};

TEST_F(DefaultControlFactoryTest, AButtonIsA160By30ImageWithAButtonAndACentredLabelOfItsName)
{
    Ref<ME::GameObject> root = Keep(Factory::CreateButton(m_Resources));
    EXPECT_TRUE(root->get_transform()->get_parent().IsNull()) << "the caller places it";
    ExpectVector(SR::RefCast<ME::RectTransform>(root->get_transform())->get_sizeDelta(), {160, 30}, "root size");
    Ref<UI::Image> image = root->GetComponent<UI::Image>();
    ASSERT_TRUE(bool(image));
    EXPECT_EQ(image->get_type(), UI::ImageType::Sliced);
    ASSERT_TRUE(bool(root->GetComponent<UI::Button>()));
    // This must stop the test on failure, because the next line takes child 0.
    ASSERT_EQ(root->get_transform()->get_childCount(), 1);
    Ref<UI::Text> label = root->get_transform()->GetChild(0)->GetComponent<UI::Text>();
    ASSERT_TRUE(bool(label));
    EXPECT_EQ(Str(label->get_text()), Str(root->get_name()));
    EXPECT_EQ(label->get_alignment(), ME::TextAnchor::MiddleCenter);
    EXPECT_EQ(label->get_color(), Factory::kTextColor);
    // Anchors at opposite corners with a zero size delta give the label its parent's size, here
    // 160 by 30, and keep it so when the button is resized.
    Ref<ME::RectTransform> labelRect = SR::RefCast<ME::RectTransform>(label->get_transform());
    ExpectVector(labelRect->get_anchorMin(), {0, 0}, "label stretched");
    ExpectVector(labelRect->get_anchorMax(), {1, 1}, "label stretched");
    ExpectVector(labelRect->get_sizeDelta(), {0, 0}, "label fills the button");
}

TEST_F(DefaultControlFactoryTest, EachCreatorBuildsItsHierarchy)
{
    struct Case
    {
        const char* creator;
        // A std::function lets creators that take the resources and lambdas around those that take
        // none sit in one table.
        std::function<Ref<ME::GameObject>(Factory::Resources)> create;
        const char* hierarchy;
    };
    // The strings follow the format of Describe, so a renamed part, a changed sibling order or an
    // extra listed component fails the case. A component type that Describe does not look for goes
    // unnoticed.
    const Case cases[] = {
        {"panel", &Factory::CreatePanel, "Panel{Image}"},
        {"text", [](Factory::Resources) { return Factory::CreateText(); }, "Text{Text}"},
        {"image", [](Factory::Resources) { return Factory::CreateImage(); }, "Image{Image}"},
        {"raw image", [](Factory::Resources) { return Factory::CreateRawImage(); }, "Raw Image{RawImage}"},
        {"slider", &Factory::CreateSlider,
         "Slider{Slider}[Backdrop{Image} Fill Zone[Fill{Image}] Handle Zone[Handle{Image}]]"},
        {"scrollbar", &Factory::CreateScrollbar, "Scrollbar{Image,Scrollbar}[Slide Zone[Handle{Image}]]"},
        {"toggle", &Factory::CreateToggle, "Toggle{Toggle}[Backdrop{Image}[Tick{Image}] Label{Text}]"},
        {"input field", &Factory::CreateInputField, "Input Field{Image,InputField}[Hint{Text} Text{Text}]"},
        {"dropdown", &Factory::CreateDropdown,
         "Dropdown{Image,Dropdown}[Label{Text} Arrow{Image} !Template{Image,ScrollRect}[Viewport{Image,Mask}["
         "Content[Item{Toggle}[Item Backdrop{Image} Item Tick{Image} Item Label{Text}]]] "
         "Scrollbar{Image,Scrollbar}[Slide Zone[Handle{Image}]]]]"},
        {"scroll view", &Factory::CreateScrollView,
         "Scroll View{Image,ScrollRect}[Viewport{Image,Mask}[Content] Horizontal Bar{Image,Scrollbar}[Slide "
         "Zone[Handle{Image}]] Vertical Bar{Image,Scrollbar}[Slide Zone[Handle{Image}]]]"},
    };
    for (const Case& c : cases)
    {
        Ref<ME::GameObject> root = Keep(c.create(m_Resources));
        EXPECT_EQ(Describe(root), c.hierarchy) << c.creator;
        EXPECT_TRUE(root->get_transform()->get_parent().IsNull()) << c.creator;
        // Every graphic has the canvas renderer it draws through.
        auto graphics = root->GetComponentsInChildren<UI::Graphic>(true);
        // The search above is asked to include inactive objects, so the graphics under the
        // dropdown's inactive Template are checked as well.
        for (int32_t i = 0; i < graphics->GetLength(); ++i)
            EXPECT_TRUE(bool((*graphics)[i]->get_canvasRenderer()))
                << c.creator << ": " << Str((*graphics)[i]->get_gameObject()->get_name());
    }
}

TEST_F(DefaultControlFactoryTest, ControlsAreWiredWithTheirRectsAndDefaults)
{
    Ref<ME::GameObject> slider = Keep(Factory::CreateSlider(m_Resources));
    // Anchors from 0.25 to 0.75 put the track on the middle half of the slider's height, whatever
    // that height is.
    ExpectVector(Rect(slider, "Backdrop")->get_anchorMin(), {0, 0.25f}, "track");
    ExpectVector(Rect(slider, "Backdrop")->get_anchorMax(), {1, 0.75f}, "track");
    Ref<ME::RectTransform> fillZone = Rect(slider, "Fill Zone");
    // Offsets are measured from the anchors, so a negative one on the maximum corner moves the
    // right edge inwards. With 5 on the left and 15 on the right, the zone is 20 narrower than its
    // anchor span.
    ExpectVector(fillZone->get_minCornerOffset(), {5, 0}, "fill zone inset 5 on the left");
    ExpectVector(fillZone->get_maxCornerOffset(), {-15, 0}, "and 15 on the right");
    Ref<UI::Slider> sliderControl = slider->GetComponent<UI::Slider>();
    // Comparing raw pointers checks that the control refers to this very part of its own tree, not
    // to one that merely looks the same.
    EXPECT_EQ(sliderControl->get_fillRect().Get(), Rect(slider, "Fill Zone/Fill").Get());
    EXPECT_EQ(sliderControl->get_handleRect().Get(), Rect(slider, "Handle Zone/Handle").Get());
    // The cast turns the image pointer into the type the control stores, so both sides compare as
    // the same kind of pointer. The handle is what gets tinted, not the track.
    EXPECT_EQ(sliderControl->get_targetGraphic().Get(),
              static_cast<UI::Graphic*>(Rect(slider, "Handle Zone/Handle")->GetComponent<UI::Image>().Get()));

    Ref<ME::GameObject> toggle = Keep(Factory::CreateToggle(m_Resources));
    Ref<UI::Toggle> toggleControl = toggle->GetComponent<UI::Toggle>();
    EXPECT_TRUE(toggleControl->get_isOn());
    EXPECT_EQ(toggleControl->checkGraphic.Get(),
              static_cast<UI::Graphic*>(Rect(toggle, "Backdrop/Tick")->GetComponent<UI::Image>().Get()));
    EXPECT_EQ(Str(Rect(toggle, "Label")->GetComponent<UI::Text>()->get_text()), "Toggle");

    Ref<ME::GameObject> dropdown = Keep(Factory::CreateDropdown(m_Resources));
    Ref<UI::Dropdown> dropdownControl = dropdown->GetComponent<UI::Dropdown>();
    // The label already shows the first option for value 0, before the list has been opened.
    EXPECT_EQ(dropdownControl->get_options()->get_Count(), 3);
    EXPECT_EQ(dropdownControl->get_value(), 0);
    EXPECT_EQ(Str(Rect(dropdown, "Label")->GetComponent<UI::Text>()->get_text()), Factory::kOptionTexts[0]);
    EXPECT_EQ(dropdownControl->get_template().Get(), Rect(dropdown, "Template").Get());
    EXPECT_FALSE(dropdownControl->get_template()->get_gameObject()->get_activeSelf());

    Ref<ME::GameObject> scrollView = Keep(Factory::CreateScrollView(m_Resources));
    Ref<ME::RectTransform> content = Rect(scrollView, "Viewport/Content");
    // The size delta adds 300 to the height between the anchors. With the pivot on the top edge, a
    // change in height moves the bottom edge and leaves the top where it is.
    ExpectVector(content->get_sizeDelta(), {0, 300}, "content 300 high");
    ExpectVector(content->get_anchorMin(), {0, 1}, "anchored to the top");
    ExpectVector(content->get_pivot(), {0, 1}, "pivot at the top left");
    Ref<UI::ScrollRect> scroll = scrollView->GetComponent<UI::ScrollRect>();
    EXPECT_EQ(scroll->get_horizontalScrollbarVisibility(), UI::ScrollbarVisibility::HideAndResizeViewport);
    EXPECT_EQ(scroll->get_verticalScrollbarVisibility(), UI::ScrollbarVisibility::HideAndResizeViewport);
    EXPECT_EQ(scroll->get_content().Get(), content.Get());
    EXPECT_EQ(scroll->get_verticalScrollbar()->get_direction(), UI::SlideDirection::BottomToTop);
}

TEST_F(DefaultControlFactoryTest, AttachingAFinishedControlMovesItsWholeTreeToTheParentsLayer)
{
    Ref<ME::GameObject> parent = MakeObject("Layer Five");
    // Any layer other than a new object's 0 would do; with 0 the move could not be told from no
    // move at all.
    parent->set_layer(5);
    Ref<ME::GameObject> dropdown = Keep(Factory::CreateDropdown(m_Resources));
    EXPECT_EQ(dropdown->get_layer(), 0) << "a root keeps a new object's layer";
    Factory::AttachToParent(dropdown, parent);
    EXPECT_EQ(dropdown->get_transform()->get_parent().Get(), parent->get_transform().Get());
    // Walks the tree with an explicit stack. The order of visits does not matter, since the same
    // layer is expected everywhere.
    Mirel::ScriptRuntime::TracedVector<Ref<ME::Transform>> pending = {dropdown->get_transform()};
    int visited = 0;
    while (!pending.empty())
    {
        Ref<ME::Transform> at = pending.back();
        pending.pop_back();
        ++visited;
        EXPECT_EQ(at->get_gameObject()->get_layer(), 5) << Str(at->get_name());
        for (int32_t i = 0; i < at->get_childCount(); ++i)
            pending.push_back(at->GetChild(i));
    }
    // The count guards against the loop passing on a tree that lost parts: the root, Label, Arrow,
    // Template, Viewport, Content, Item with its three parts, and Scrollbar with Slide Zone and
    // Handle make 13.
    EXPECT_EQ(visited, 13) << "the dropdown and its twelve descendants";
    // A null parent must not detach the control: it stays under the parent it already has.
    Factory::AttachToParent(dropdown, nullptr);
    EXPECT_EQ(dropdown->get_transform()->get_parent().Get(), parent->get_transform().Get()) << "no parent: nothing";
}

TEST_F(DefaultControlFactoryTest, AMadeDropdownOpensItsThreeOptionsOnACanvas)
{
    // Started before any object is made and kept in the fixture for TearDown to stop. The list
    // holds the UI classes seen in the dropdown's Template, plus DropdownItem and
    // GraphicRaycaster, which Describe does not report.
    m_ScriptManager =
        StartScriptManagerFor({UI::DropdownItem::StaticClass(), UI::Toggle::StaticClass(), UI::Text::StaticClass(),
                               UI::Image::StaticClass(), UI::Mask::StaticClass(), UI::ScrollRect::StaticClass(),
                               UI::Scrollbar::StaticClass(), UI::GraphicRaycaster::StaticClass()});
    Ref<ME::RectTransform> canvas = MakeRect("Canvas");
    canvas->set_sizeDelta(ME::Vector2{800, 600});
    AddScript<ME::Canvas>(canvas->get_gameObject());
    Ref<ME::GameObject> root = Keep(Factory::CreateDropdown(m_Resources));
    Factory::AttachToParent(root, canvas->get_gameObject());
    Ref<UI::Dropdown> dropdown = root->GetComponent<UI::Dropdown>();

    dropdown->Show();
    ASSERT_TRUE(bool(dropdown->m_ListObject));
    // The template holds a single Item, so the three rows come from the three options. The check
    // stops the test on failure because the loop indexes the rows.
    ASSERT_EQ(dropdown->m_Items->get_Count(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<UI::DropdownItem> row = (*dropdown->m_Items)[i];
        EXPECT_EQ(Str(row->get_text()->get_text()), Factory::kOptionTexts[i]);
        // The value is still 0, so row 0 is the one shown as chosen.
        EXPECT_EQ(row->get_toggle()->get_isOn(), i == 0);
    }
    (*dropdown->m_Items)[1]->get_toggle()->set_isOn(true);
    // Switching on the second row's toggle is enough to choose it: the value becomes 1 and the
    // label outside the list changes to the matching text.
    EXPECT_EQ(dropdown->get_value(), 1);
    EXPECT_EQ(Str(Rect(root, "Label")->GetComponent<UI::Text>()->get_text()), Factory::kOptionTexts[1]);
}

} // namespace
} // namespace ui_control_test::default_control_factory_tests
