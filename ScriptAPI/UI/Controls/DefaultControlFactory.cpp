/*
 * Builds ready-made UI controls as trees of game objects: a creator makes a root, adds the
 * children it needs, gives them graphics and behaviours, wires the references between them and
 * sets the rectangles. The root comes back without a parent, for the caller to attach. The
 * creators share small helpers for rects, images and texts, and the dropdown and scroll view reuse
 * whole scrollbars from CreateScrollbar. Objects need their rect transform before the helpers run,
 * and a part must be added before another can refer to it.
 */
#include "ScriptAPI/UI/Controls/DefaultControlFactory.h"

#include "ScriptAPI/Canvas/CanvasRenderer.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "ScriptAPI/UI/Controls/Dropdown.h"
#include "ScriptAPI/UI/Controls/InputField.h"
#include "ScriptAPI/UI/Controls/ScrollRect.h"
#include "ScriptAPI/UI/Controls/Scrollbar.h"
#include "ScriptAPI/UI/Controls/Slider.h"
#include "ScriptAPI/UI/Controls/Toggle.h"
#include "ScriptAPI/UI/Image.h"
#include "ScriptAPI/UI/Masks/Mask.h"
#include "ScriptAPI/UI/RawImage.h"

namespace MirelEngine::UI
{
namespace
{
using Mirel::ScriptRuntime::New;
using Mirel::ScriptRuntime::RefCast;

Ref<System::String> Name(const char* name)
{
    return System::String::New(name);
}

// Relies on the object having a rect transform, which NewElementRoot and NewChildElement add at
// creation.
Ref<RectTransform> RectOf(const Ref<GameObject>& gameObject)
{
    return gameObject->GetComponent<RectTransform>();
}

// Moves the anchors only. With them on the parent's corners, sizeDelta is the difference from the
// parent's size: 0 fills it, and -20 in x makes the rect 20 narrower.
void Stretch(const Ref<RectTransform>& rect)
{
    rect->set_anchorMin(Vector2{0.0f, 0.0f});
    rect->set_anchorMax(Vector2{1.0f, 1.0f});
}

void Anchor(const Ref<RectTransform>& rect, Vector2 min, Vector2 max)
{
    rect->set_anchorMin(min);
    rect->set_anchorMax(max);
}

// A graphic draws through the canvas renderer on its object, which comes first.
template <class T>
Ref<T> AddGraphic(const Ref<GameObject>& gameObject)
{
    if (!gameObject->GetComponent<CanvasRenderer>())
        gameObject->AddComponent<CanvasRenderer>();
    return gameObject->AddComponent<T>();
}

// With sliced false the image keeps the type it was created with; only the slider's knob asks for
// that.
Ref<Image> AddImage(const Ref<GameObject>& gameObject, const Ref<Sprite>& sprite, bool sliced, Color color)
{
    Ref<Image> image = AddGraphic<Image>(gameObject);
    image->set_sprite(sprite);
    if (sliced)
        image->set_type(ImageType::Sliced);
    image->set_color(color);
    return image;
}

// The default style sets the colour last, so a caller that wants another colour must set it
// afterwards.
Ref<Text> AddText(const Ref<GameObject>& gameObject, const Ref<System::String>& text)
{
    Ref<Text> label = AddGraphic<Text>(gameObject);
    label->set_text(text);
    DefaultControlFactory::ApplyDefaultTextStyle(label);
    return label;
}

// A scrollbar along one edge of its parent, as thick as it was made.
void PlaceBarOnEdge(const Ref<GameObject>& bar, bool vertical)
{
    Ref<RectTransform> rect = RectOf(bar);
    // Read before sizeDelta is overwritten, since one component is kept as the thickness: a
    // vertical bar of 20 by 160 ends as 20 by 0, which is 20 wide and as high as its parent.
    const Vector2 size = rect->get_sizeDelta();
    if (vertical)
    {
        Anchor(rect, Vector2{1.0f, 0.0f}, Vector2{1.0f, 1.0f});
        // The pivot lies on the same edge as the anchors, so the bar's thickness extends inwards
        // from it.
        rect->set_pivot(Vector2{1.0f, 1.0f});
        rect->set_sizeDelta(Vector2{size.x, 0.0f});
    }
    else
    {
        Anchor(rect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 0.0f});
        rect->set_pivot(Vector2{0.0f, 0.0f});
        rect->set_sizeDelta(Vector2{0.0f, size.y});
    }
}
} // namespace

// --- Building blocks ---

Ref<GameObject> DefaultControlFactory::NewElementRoot(Ref<System::String> name, Vector2 size)
{
    Ref<GameObject> root = New<GameObject>(name);
    root->AddComponent<RectTransform>()->set_sizeDelta(size);
    return root;
}

Ref<GameObject> DefaultControlFactory::NewChildElement(Ref<System::String> name, Ref<GameObject> parent)
{
    Ref<GameObject> child = New<GameObject>(name);
    child->AddComponent<RectTransform>();
    // Attached here, so the child takes the parent's layer as it is at this moment; a layer given
    // to the parent alone later is not passed on.
    AttachToParent(child, parent);
    return child;
}

void DefaultControlFactory::AttachToParent(Ref<GameObject> child, Ref<GameObject> parent)
{
    // Without a parent the child stays a root and keeps its own layer.
    if (!parent)
        return;
    child->get_transform()->SetParent(parent->get_transform(), false);
    // The layer goes to the whole tree, because the child may already have children, as a finished
    // scrollbar does.
    ApplyLayerToTree(child, parent->get_layer());
}

void DefaultControlFactory::ApplyLayerToTree(Ref<GameObject> gameObject, int32_t layer)
{
    gameObject->set_layer(layer);
    Ref<Transform> transform = gameObject->get_transform();
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        ApplyLayerToTree(transform->GetChild(i)->get_gameObject(), layer);
}

void DefaultControlFactory::ApplyDefaultTextStyle(Ref<Text> text)
{
    text->set_color(kTextColor);
}

void DefaultControlFactory::ApplyDefaultTransitionColors(Ref<Selectable> selectable)
{
    // Read only: the created controls keep the selectable's default state colours.
    (void)selectable->get_colors();
}

// --- Creators ---

Ref<GameObject> DefaultControlFactory::CreatePanel(Resources resources)
{
    Ref<GameObject> panel = NewElementRoot(Name(kPanelName), kThickElementSize);
    Ref<RectTransform> rect = RectOf(panel);
    Stretch(rect);
    rect->set_anchoredPosition(Vector2{0.0f, 0.0f});
    // Overrides the size given to the root: with stretched anchors and no difference, the panel
    // fills whatever it is attached to.
    rect->set_sizeDelta(Vector2{0.0f, 0.0f});
    AddImage(panel, resources.background, true, kPanelColor);
    return panel;
}

Ref<GameObject> DefaultControlFactory::CreateButton(Resources resources)
{
    Ref<GameObject> root = NewElementRoot(Name(kButtonName), kThickElementSize);
    Ref<GameObject> textObject = NewChildElement(Name(kTextName), root);

    Ref<Image> image = AddImage(root, resources.standard, true, kDefaultSelectableColor);
    Ref<Button> button = root->AddComponent<Button>();
    ApplyDefaultTransitionColors(Ref<Selectable>(button));
    (void)image;

    // The caption is the object's own name, so both come from kButtonName.
    Ref<Text> text = AddText(textObject, root->get_name());
    text->set_alignment(TextAnchor::MiddleCenter);
    Ref<RectTransform> textRect = RectOf(textObject);
    Stretch(textRect);
    textRect->set_sizeDelta(Vector2{0.0f, 0.0f});
    return root;
}

Ref<GameObject> DefaultControlFactory::CreateText()
{
    Ref<GameObject> root = NewElementRoot(Name(kTextName), kThickElementSize);
    AddText(root, Name(kSampleText));
    return root;
}

Ref<GameObject> DefaultControlFactory::CreateImage()
{
    Ref<GameObject> root = NewElementRoot(Name(kImageName), kImageElementSize);
    // The bare component, with no sprite and its default colour, for the caller to fill.
    AddGraphic<Image>(root);
    return root;
}

Ref<GameObject> DefaultControlFactory::CreateRawImage()
{
    Ref<GameObject> root = NewElementRoot(Name(kRawImageName), kImageElementSize);
    AddGraphic<RawImage>(root);
    return root;
}

Ref<GameObject> DefaultControlFactory::CreateSlider(Resources resources)
{
    Ref<GameObject> root = NewElementRoot(Name(kSliderName), kThinElementSize);
    Ref<GameObject> track = NewChildElement(Name(kBackdropName), root);
    Ref<GameObject> fillZone = NewChildElement(Name(kFillZoneName), root);
    Ref<GameObject> fill = NewChildElement(Name(kFillName), fillZone);
    Ref<GameObject> handleZone = NewChildElement(Name(kHandleZoneName), root);
    Ref<GameObject> handle = NewChildElement(Name(kHandleName), handleZone);

    AddImage(track, resources.background, true, kDefaultSelectableColor);
    Ref<RectTransform> trackRect = RectOf(track);
    // The strip takes the middle half of the height: on a slider 20 high it runs from 5 to 15.
    Anchor(trackRect, Vector2{0.0f, 0.25f}, Vector2{1.0f, 0.75f});
    trackRect->set_sizeDelta(Vector2{0.0f, 0.0f});

    Ref<RectTransform> fillZoneRect = RectOf(fillZone);
    Anchor(fillZoneRect, Vector2{0.0f, 0.25f}, Vector2{1.0f, 0.75f});
    // With a centred pivot, a rect 20 narrower and moved 5 left starts 5 from the left edge and
    // ends 15 from the right. The fill below is 10 wider than its anchor span, 5 on each side, so
    // at full span it runs from the left edge to 10 short of the right, which is the middle of the
    // handle at its far end.
    fillZoneRect->set_anchoredPosition(Vector2{-5.0f, 0.0f});
    fillZoneRect->set_sizeDelta(Vector2{-20.0f, 0.0f});

    AddImage(fill, resources.standard, true, kDefaultSelectableColor);
    RectOf(fill)->set_sizeDelta(Vector2{10.0f, 0.0f});

    Ref<RectTransform> handleZoneRect = RectOf(handleZone);
    // The zone gives up 10 at each end, half of the 20-wide handle, so a handle centred on either
    // end of the zone stops flush with the slider's edge.
    handleZoneRect->set_sizeDelta(Vector2{-20.0f, 0.0f});
    Anchor(handleZoneRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});

    Ref<Image> handleImage = AddImage(handle, resources.knob, false, kDefaultSelectableColor);
    RectOf(handle)->set_sizeDelta(Vector2{20.0f, 0.0f});

    Ref<Slider> slider = root->AddComponent<Slider>();
    slider->set_fillRect(RectOf(fill));
    slider->set_handleRect(RectOf(handle));
    // The handle, not the root, is the graphic that shows the state changes, because the root has
    // none of its own.
    slider->set_targetGraphic(Ref<Graphic>(handleImage));
    slider->set_direction(SlideDirection::LeftToRight);
    ApplyDefaultTransitionColors(Ref<Selectable>(slider));
    return root;
}

Ref<GameObject> DefaultControlFactory::CreateScrollbar(Resources resources)
{
    Ref<GameObject> root = NewElementRoot(Name(kScrollbarName), kThinElementSize);
    Ref<GameObject> slideZone = NewChildElement(Name(kSlideZoneName), root);
    Ref<GameObject> handle = NewChildElement(Name(kHandleName), slideZone);

    AddImage(root, resources.background, true, kDefaultSelectableColor);
    Ref<Image> handleImage = AddImage(handle, resources.standard, true, kDefaultSelectableColor);
    RectOf(handle)->set_sizeDelta(Vector2{20.0f, 20.0f});

    Ref<RectTransform> slideRect = RectOf(slideZone);
    // The zone's -20 and the handle's +20 cancel. In a bar 160 by 20 the zone is 140 by 0; a
    // handle spanning a quarter of its length is 35 + 20 = 55 wide and, with vertical anchors
    // covering the zone, 20 high.
    slideRect->set_sizeDelta(Vector2{-20.0f, -20.0f});
    Stretch(slideRect);

    Ref<Scrollbar> scrollbar = root->AddComponent<Scrollbar>();
    scrollbar->set_handleRect(RectOf(handle));
    scrollbar->set_targetGraphic(Ref<Graphic>(handleImage));
    ApplyDefaultTransitionColors(Ref<Selectable>(scrollbar));
    return root;
}

Ref<GameObject> DefaultControlFactory::CreateToggle(Resources resources)
{
    Ref<GameObject> root = NewElementRoot(Name(kToggleName), kThinElementSize);
    Ref<GameObject> box = NewChildElement(Name(kBackdropName), root);
    Ref<GameObject> tick = NewChildElement(Name(kTickName), box);
    Ref<GameObject> label = NewChildElement(Name(kLabelName), root);

    Ref<Toggle> toggle = root->AddComponent<Toggle>();
    toggle->set_isOn(true);

    Ref<Image> boxImage = AddImage(box, resources.standard, true, kDefaultSelectableColor);
    Ref<RectTransform> boxRect = RectOf(box);
    Anchor(boxRect, Vector2{0.0f, 1.0f}, Vector2{0.0f, 1.0f});
    // The anchors are a single point, the top-left corner, so the position is measured from there:
    // a 20 by 20 box with a centred pivot lies flush in that corner.
    boxRect->set_anchoredPosition(Vector2{10.0f, -10.0f});
    boxRect->set_sizeDelta(Vector2{20.0f, 20.0f});

    Ref<Image> tickImage = AddGraphic<Image>(tick);
    tickImage->set_sprite(resources.checkmark);
    Ref<RectTransform> tickRect = RectOf(tick);
    Anchor(tickRect, Vector2{0.5f, 0.5f}, Vector2{0.5f, 0.5f});
    tickRect->set_anchoredPosition(Vector2{0.0f, 0.0f});
    tickRect->set_sizeDelta(Vector2{20.0f, 20.0f});

    AddText(label, root->get_name());
    Ref<RectTransform> labelRect = RectOf(label);
    Stretch(labelRect);
    // Starts at 23, which leaves a gap of 3 after the 20-wide box.
    labelRect->set_minCornerOffset(Vector2{23.0f, 1.0f});
    labelRect->set_maxCornerOffset(Vector2{-5.0f, -2.0f});

    // Two graphics with different jobs: the tick stands for the value, the box for the
    // selectable's state.
    toggle->checkGraphic = Ref<Graphic>(tickImage);
    toggle->set_targetGraphic(Ref<Graphic>(boxImage));
    ApplyDefaultTransitionColors(Ref<Selectable>(toggle));
    return root;
}

Ref<GameObject> DefaultControlFactory::CreateInputField(Resources resources)
{
    Ref<GameObject> root = NewElementRoot(Name(kInputFieldName), kThickElementSize);
    Ref<GameObject> hint = NewChildElement(Name(kHintName), root);
    Ref<GameObject> textObject = NewChildElement(Name(kTextName), root);

    AddImage(root, resources.inputBackground, true, kDefaultSelectableColor);
    Ref<InputField> field = root->AddComponent<InputField>();
    ApplyDefaultTransitionColors(Ref<Selectable>(field));

    Ref<Text> text = AddText(textObject, Name(""));
    // Tags typed into the field are shown as plain characters.
    text->set_supportRichText(false);

    Ref<Text> hintText = AddGraphic<Text>(hint);
    hintText->set_text(Name(kHintText));
    hintText->set_fontStyle(FontStyle::Italic);
    // The hint skips AddText and so has no default style; it borrows the text's colour, which
    // AddText has already set, and halves the alpha, 1 becoming 0.5.
    Color hintColor = text->get_color();
    hintColor.a *= 0.5f;
    hintText->set_color(hintColor);

    for (const Ref<GameObject>& child : {textObject, hint})
    {
        Ref<RectTransform> rect = RectOf(child);
        Stretch(rect);
        rect->set_sizeDelta(Vector2{0.0f, 0.0f});
        // Both children get the same inset so that hint and typed text line up; a field 160 by 30
        // leaves them 140 by 17.
        rect->set_minCornerOffset(Vector2{10.0f, 6.0f});
        rect->set_maxCornerOffset(Vector2{-10.0f, -7.0f});
    }

    field->set_textComponent(text);
    field->set_placeholder(Ref<Graphic>(hintText));
    return root;
}

Ref<GameObject> DefaultControlFactory::CreateDropdown(Resources resources)
{
    Ref<GameObject> root = NewElementRoot(Name(kDropdownName), kThickElementSize);
    Ref<GameObject> label = NewChildElement(Name(kLabelName), root);
    Ref<GameObject> arrow = NewChildElement(Name(kArrowName), root);
    // The list is a chain of template, viewport, content and one item row, and the row holds its
    // backdrop, tick and label. The caption label and arrow sit beside the template under the
    // root.
    Ref<GameObject> templateObject = NewChildElement(Name(kTemplateName), root);
    Ref<GameObject> viewport = NewChildElement(Name(kViewportName), templateObject);
    Ref<GameObject> content = NewChildElement(Name(kContentName), viewport);
    Ref<GameObject> item = NewChildElement(Name(kItemName), content);
    Ref<GameObject> itemBackdrop = NewChildElement(Name(kItemBackdropName), item);
    Ref<GameObject> itemTick = NewChildElement(Name(kItemTickName), item);
    Ref<GameObject> itemLabel = NewChildElement(Name(kItemLabelName), item);

    Ref<GameObject> scrollbarObject = CreateScrollbar(resources);
    scrollbarObject->set_name(Name(kScrollbarName));
    AttachToParent(scrollbarObject, templateObject);
    Ref<Scrollbar> scrollbar = scrollbarObject->GetComponent<Scrollbar>();
    // Must precede PlaceBarOnEdge, which takes the bar's width at that moment as its thickness.
    scrollbar->SetDirectionAndFlip(SlideDirection::BottomToTop, true);
    PlaceBarOnEdge(scrollbarObject, true);

    // The row.
    Ref<Text> itemText = AddText(itemLabel, Name(""));
    itemText->set_alignment(TextAnchor::MiddleLeft);
    Ref<Image> itemBackdropImage = AddGraphic<Image>(itemBackdrop);
    itemBackdropImage->set_color(kItemBackgroundColor);
    Ref<Image> itemTickImage = AddGraphic<Image>(itemTick);
    itemTickImage->set_sprite(resources.checkmark);
    Ref<Toggle> itemToggle = item->AddComponent<Toggle>();
    itemToggle->set_targetGraphic(Ref<Graphic>(itemBackdropImage));
    itemToggle->checkGraphic = Ref<Graphic>(itemTickImage);
    itemToggle->set_isOn(true);

    // The list panel with its scrolling view.
    AddImage(templateObject, resources.standard, true, kDefaultSelectableColor);
    Ref<ScrollRect> scroll = templateObject->AddComponent<ScrollRect>();
    scroll->set_content(RectOf(content));
    scroll->set_viewport(RectOf(viewport));
    // The list scrolls vertically only, so a single bar is enough.
    scroll->set_horizontal(false);
    scroll->set_movementType(ScrollMovement::Clamped);
    scroll->set_verticalScrollbar(scrollbar);
    scroll->set_verticalScrollbarVisibility(ScrollbarVisibility::HideAndResizeViewport);
    scroll->set_verticalScrollbarSpacing(-3.0f);

    // The viewport's image gives the mask its shape without being drawn itself.
    viewport->AddComponent<Mask>()->set_showMaskGraphic(false);
    AddImage(viewport, resources.viewportMask, true, kDefaultSelectableColor);

    // The closed control.
    Ref<Text> labelText = AddText(label, Name(""));
    labelText->set_alignment(TextAnchor::MiddleLeft);
    AddGraphic<Image>(arrow)->set_sprite(resources.dropdownArrow);
    Ref<Image> rootImage = AddImage(root, resources.standard, true, kDefaultSelectableColor);
    Ref<Dropdown> dropdown = root->AddComponent<Dropdown>();
    dropdown->set_targetGraphic(Ref<Graphic>(rootImage));
    ApplyDefaultTransitionColors(Ref<Selectable>(dropdown));
    dropdown->set_template(RectOf(templateObject));
    dropdown->set_captionText(labelText);
    dropdown->set_itemText(itemText);

    itemText->set_text(Name(kOptionTexts[0]));
    for (const char* option : kOptionTexts)
        dropdown->get_options()->Add(New<DropdownOption>(Name(option)));
    // The caption label was made empty, so this waits until the label is assigned and the options
    // are filled in.
    dropdown->RefreshCaption();

    Ref<RectTransform> labelRect = RectOf(label);
    Stretch(labelRect);
    labelRect->set_minCornerOffset(Vector2{10.0f, 6.0f});
    // The 25 kept free on the right belongs to the arrow: centred 15 from the edge and 20 wide, it
    // covers 5 to 25.
    labelRect->set_maxCornerOffset(Vector2{-25.0f, -7.0f});

    Ref<RectTransform> arrowRect = RectOf(arrow);
    Anchor(arrowRect, Vector2{1.0f, 0.5f}, Vector2{1.0f, 0.5f});
    arrowRect->set_sizeDelta(Vector2{20.0f, 20.0f});
    arrowRect->set_anchoredPosition(Vector2{-15.0f, 0.0f});

    Ref<RectTransform> templateRect = RectOf(templateObject);
    Anchor(templateRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 0.0f});
    // Anchored to the control's bottom edge and hanging from its own top: with y at 2 and a height
    // of 150, the list runs from 2 above that edge to 148 below it.
    templateRect->set_pivot(Vector2{0.5f, 1.0f});
    templateRect->set_anchoredPosition(Vector2{0.0f, 2.0f});
    templateRect->set_sizeDelta(Vector2{0.0f, 150.0f});

    Ref<RectTransform> viewportRect = RectOf(viewport);
    Stretch(viewportRect);
    viewportRect->set_sizeDelta(Vector2{-18.0f, 0.0f});
    // With the pivot on the left, the missing 18 all comes off the right side, where the scrollbar
    // stands.
    viewportRect->set_pivot(Vector2{0.0f, 1.0f});

    Ref<RectTransform> contentRect = RectOf(content);
    Anchor(contentRect, Vector2{0.0f, 1.0f}, Vector2{1.0f, 1.0f});
    // The pivot on the top edge makes extra height extend downwards. The 28 leaves the 20-high
    // row, centred by its anchors, a margin of 4 above and below.
    contentRect->set_pivot(Vector2{0.5f, 1.0f});
    contentRect->set_anchoredPosition(Vector2{0.0f, 0.0f});
    contentRect->set_sizeDelta(Vector2{0.0f, 28.0f});

    Ref<RectTransform> itemRect = RectOf(item);
    Anchor(itemRect, Vector2{0.0f, 0.5f}, Vector2{1.0f, 0.5f});
    itemRect->set_sizeDelta(Vector2{0.0f, 20.0f});

    Ref<RectTransform> itemBackdropRect = RectOf(itemBackdrop);
    Stretch(itemBackdropRect);
    itemBackdropRect->set_sizeDelta(Vector2{0.0f, 0.0f});

    Ref<RectTransform> itemTickRect = RectOf(itemTick);
    Anchor(itemTickRect, Vector2{0.0f, 0.5f}, Vector2{0.0f, 0.5f});
    itemTickRect->set_sizeDelta(Vector2{20.0f, 20.0f});
    itemTickRect->set_anchoredPosition(Vector2{10.0f, 0.0f});

    Ref<RectTransform> itemLabelRect = RectOf(itemLabel);
    Stretch(itemLabelRect);
    // Begins where the tick ends: 20 wide and centred 10 from the left, the tick covers 0 to 20.
    itemLabelRect->set_minCornerOffset(Vector2{20.0f, 1.0f});
    itemLabelRect->set_maxCornerOffset(Vector2{-10.0f, -2.0f});

    // Switched off once everything below it is built and wired; the new dropdown therefore starts
    // closed.
    templateObject->SetActive(false);
    return root;
}

Ref<GameObject> DefaultControlFactory::CreateScrollView(Resources resources)
{
    Ref<GameObject> root = NewElementRoot(Name(kScrollViewName), kScrollViewSize);
    Ref<GameObject> viewport = NewChildElement(Name(kViewportName), root);
    Ref<GameObject> content = NewChildElement(Name(kContentName), viewport);

    Ref<GameObject> horizontalBar = CreateScrollbar(resources);
    horizontalBar->set_name(Name(kHorizontalBarName));
    AttachToParent(horizontalBar, root);
    // CreateScrollbar sets no direction, so this bar goes straight to its edge as horizontal; the
    // vertical one below is turned first.
    PlaceBarOnEdge(horizontalBar, false);

    Ref<GameObject> verticalBar = CreateScrollbar(resources);
    verticalBar->set_name(Name(kVerticalBarName));
    AttachToParent(verticalBar, root);
    verticalBar->GetComponent<Scrollbar>()->SetDirectionAndFlip(SlideDirection::BottomToTop, true);
    PlaceBarOnEdge(verticalBar, true);

    Ref<RectTransform> viewportRect = RectOf(viewport);
    Stretch(viewportRect);
    viewportRect->set_sizeDelta(Vector2{0.0f, 0.0f});
    viewportRect->set_pivot(Vector2{0.0f, 1.0f});

    Ref<RectTransform> contentRect = RectOf(content);
    Anchor(contentRect, Vector2{0.0f, 1.0f}, Vector2{1.0f, 1.0f});
    // Full width but a fixed height: in a viewport 200 high, 300 leaves 100 to scroll.
    contentRect->set_sizeDelta(Vector2{0.0f, 300.0f});
    contentRect->set_pivot(Vector2{0.0f, 1.0f});

    Ref<ScrollRect> scroll = root->AddComponent<ScrollRect>();
    scroll->set_content(contentRect);
    scroll->set_viewport(viewportRect);
    scroll->set_horizontalScrollbar(horizontalBar->GetComponent<Scrollbar>());
    scroll->set_verticalScrollbar(verticalBar->GetComponent<Scrollbar>());
    scroll->set_horizontalScrollbarVisibility(ScrollbarVisibility::HideAndResizeViewport);
    scroll->set_verticalScrollbarVisibility(ScrollbarVisibility::HideAndResizeViewport);
    scroll->set_horizontalScrollbarSpacing(-3.0f);
    scroll->set_verticalScrollbarSpacing(-3.0f);

    AddImage(root, resources.background, true, kPanelColor);
    viewport->AddComponent<Mask>()->set_showMaskGraphic(false);
    AddImage(viewport, resources.viewportMask, true, kDefaultSelectableColor);
    return root;
}

} // namespace MirelEngine::UI
