#pragma once

#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Graphics/Sprite.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/UI/Controls/Selectable.h"
#include "ScriptAPI/UI/Text.h"

// MirelEngine.UI.DefaultControlFactory: builds ready-made control hierarchies (panel, button,
// text, image, raw image, slider, scrollbar, toggle, input field, dropdown, scroll view) out of
// new game objects with rect transforms, with their controls wired and given the library's
// defaults. Each creator returns the unparented root; the caller places it. The sprites come from
// the caller; a missing one gives an image without a sprite. Every child takes the layer of the
// object it is attached to. Main thread only.
namespace MirelEngine::UI
{

class DefaultControlFactory final : public System::Object
{
    MIREL_CLASS(DefaultControlFactory, System::Object, "MirelEngine.UI", "DefaultControlFactory")

public:
    // The sprites the created controls show.
    struct Resources
    {
        MIREL_VALUE_TYPE(Resources, "MirelEngine.UI", "DefaultControlFactory/Resources")
        MIREL_FIELD(Ref<Sprite>, standard);
        MIREL_FIELD(Ref<Sprite>, background);
        MIREL_FIELD(Ref<Sprite>, inputBackground);
        MIREL_FIELD(Ref<Sprite>, knob);
        MIREL_FIELD(Ref<Sprite>, checkmark);
        MIREL_FIELD(Ref<Sprite>, dropdownArrow);
        MIREL_FIELD(Ref<Sprite>, viewportMask);
    };

    static constexpr Vector2 kThickElementSize{160.0f, 30.0f};
    static constexpr Vector2 kThinElementSize{160.0f, 20.0f};
    static constexpr Vector2 kImageElementSize{100.0f, 100.0f};
    static constexpr Vector2 kScrollViewSize{200.0f, 200.0f};
    static constexpr Color kDefaultSelectableColor{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr Color kPanelColor{1.0f, 1.0f, 1.0f, 0.392f};
    static constexpr Color kTextColor{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};
    static constexpr Color kItemBackgroundColor{245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1.0f};
    // Greys for the transition states; the created controls keep the selectable's own colours.
    static constexpr float kTransitionGreys[3] = {0.882f, 0.698f, 0.521f};

    // The object names of the roles; one name serves several roles where they are alike.
    static constexpr const char* kPanelName = "Panel";
    static constexpr const char* kButtonName = "Button";
    static constexpr const char* kTextName = "Text";
    static constexpr const char* kImageName = "Image";
    static constexpr const char* kRawImageName = "Raw Image";
    static constexpr const char* kSliderName = "Slider";
    static constexpr const char* kBackdropName = "Backdrop";
    static constexpr const char* kFillZoneName = "Fill Zone";
    static constexpr const char* kFillName = "Fill";
    static constexpr const char* kHandleZoneName = "Handle Zone";
    static constexpr const char* kHandleName = "Handle";
    static constexpr const char* kScrollbarName = "Scrollbar";
    static constexpr const char* kSlideZoneName = "Slide Zone";
    static constexpr const char* kToggleName = "Toggle";
    static constexpr const char* kTickName = "Tick";
    static constexpr const char* kLabelName = "Label";
    static constexpr const char* kInputFieldName = "Input Field";
    static constexpr const char* kHintName = "Hint";
    static constexpr const char* kDropdownName = "Dropdown";
    static constexpr const char* kArrowName = "Arrow";
    static constexpr const char* kTemplateName = "Template";
    static constexpr const char* kViewportName = "Viewport";
    static constexpr const char* kContentName = "Content";
    static constexpr const char* kItemName = "Item";
    static constexpr const char* kItemBackdropName = "Item Backdrop";
    static constexpr const char* kItemTickName = "Item Tick";
    static constexpr const char* kItemLabelName = "Item Label";
    static constexpr const char* kScrollViewName = "Scroll View";
    static constexpr const char* kHorizontalBarName = "Horizontal Bar";
    static constexpr const char* kVerticalBarName = "Vertical Bar";
    static constexpr const char* kSampleText = "Some text";
    static constexpr const char* kHintText = "Type here...";
    static constexpr const char* kOptionTexts[3] = {"First", "Second", "Third"};

    // --- Building blocks ---
    static Ref<GameObject> NewElementRoot(Ref<System::String> name, Vector2 size);
    static Ref<GameObject> NewChildElement(Ref<System::String> name, Ref<GameObject> parent);
    // Nothing for a missing parent; otherwise parented without keeping the world placement, the
    // child's whole tree taking the parent's layer.
    static void AttachToParent(Ref<GameObject> child, Ref<GameObject> parent);
    static void ApplyLayerToTree(Ref<GameObject> gameObject, int32_t layer);
    static void ApplyDefaultTextStyle(Ref<Text> text);
    // The created controls keep the selectable's default state colours.
    static void ApplyDefaultTransitionColors(Ref<Selectable> selectable);
    MIREL_METHOD(NewElementRoot)
    MIREL_METHOD(NewChildElement)
    MIREL_METHOD(AttachToParent)
    MIREL_METHOD(ApplyLayerToTree)
    MIREL_METHOD(ApplyDefaultTextStyle)
    MIREL_METHOD(ApplyDefaultTransitionColors)

    // --- Creators ---
    static Ref<GameObject> CreatePanel(Resources resources);
    static Ref<GameObject> CreateButton(Resources resources);
    static Ref<GameObject> CreateText();
    static Ref<GameObject> CreateImage();
    static Ref<GameObject> CreateRawImage();
    static Ref<GameObject> CreateSlider(Resources resources);
    static Ref<GameObject> CreateScrollbar(Resources resources);
    static Ref<GameObject> CreateToggle(Resources resources);
    static Ref<GameObject> CreateInputField(Resources resources);
    static Ref<GameObject> CreateDropdown(Resources resources);
    static Ref<GameObject> CreateScrollView(Resources resources);
    MIREL_METHOD(CreatePanel)
    MIREL_METHOD(CreateButton)
    MIREL_METHOD(CreateText)
    MIREL_METHOD(CreateImage)
    MIREL_METHOD(CreateRawImage)
    MIREL_METHOD(CreateSlider)
    MIREL_METHOD(CreateScrollbar)
    MIREL_METHOD(CreateToggle)
    MIREL_METHOD(CreateInputField)
    MIREL_METHOD(CreateDropdown)
    MIREL_METHOD(CreateScrollView)
};

} // namespace MirelEngine::UI
