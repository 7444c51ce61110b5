/*
 * Carries the hint from the model to the screen. Show and Hide write the model's fields and then
 * notify; the view, which injects the model, answers a change by running Refresh. Refresh reads
 * the whole model anew each time and keeps no state of its own, so it must set every arrow, on or
 * off, at each pass. Parts are placed relative to the view's root, which is moved last and takes
 * them along.
 */
#include "Game/Levels/Flow/TutorialHint.h"

#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Screen.h"

namespace Game
{
namespace ME = MirelEngine;

namespace
{
bool Alive(const Ref<ME::Transform>& part)
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(part.Get()));
}

// Sets the local position, so x and y count from the parent's origin; z goes back to 0.
void Place(const Ref<ME::Transform>& part, float x, float y)
{
    if (Alive(part))
        part->set_localPosition(ME::Vector3{x, y, 0.0f});
}

void Switch(const Ref<ME::Transform>& part, bool on)
{
    if (Alive(part))
        part->get_gameObject()->SetActive(on);
}
} // namespace

void TutorialHint::Show(ME::Vector2 atPosition, ME::Vector2 withSize, ME::Vector2 withOuterSize, bool blocker,
                        bool target, int32_t arrow, bool pixels)
{
    // All fields are stored before the notification, so a listener that reads the model then finds
    // one consistent hint.
    position = atPosition;
    size = withSize;
    outerSize = withOuterSize;
    sizedBlocker = blocker;
    hasTarget = target;
    arrowKind = arrow;
    sizeInPixels = pixels;
    visible = true;
    NotifyChanged();
}

void TutorialHint::Hide()
{
    // Only the flag changes; position, sizes and arrow keep their last values.
    visible = false;
    NotifyChanged();
}

Ref<Tarnwell::DependencySet> TutorialHint::DeclareDependencies()
{
    visible = false;
    return Empty();
}

// --- TutorialHintView ---

Ref<Tarnwell::DependencySet> TutorialHintView::DeclareDependencies()
{
    return Combine2(Empty(), Inject<TutorialHint>(Ref<InjectableBehaviour>(this), hint));
}

void TutorialHintView::Refresh()
{
    if (hint.IsNull())
        return;
    Ref<ME::Transform> root = get_transform();
    if (!hint->visible)
    {
        // The children are switched off, not the root, so the view's own object stays active.
        for (int32_t i = 0, count = root->get_childCount(); i < count; ++i)
            root->GetChild(i)->get_gameObject()->SetActive(false);
        return;
    }
    const float scale = hint->sizeInPixels ? 1.0f : uiScale;
    const float w = hint->size.x * scale;
    const float h = hint->size.y * scale;
    float outerW = hint->outerSize.x;
    float outerH = hint->outerSize.y;
    // Compares the squared length: an outer size shorter than 0.00001 counts as none, and the
    // arrows then sit on the inner frame.
    if (outerW * outerW + outerH * outerH < 1e-10f)
    {
        outerW = w;
        outerH = h;
    }
    // The frame is centred on the root: w = 200 and h = 100 put the edges at y = 50 and -50, x =
    // 100 and -100.
    Place(topEdge, 0.0f, h / 2.0f);
    Place(bottomEdge, 0.0f, -h / 2.0f);
    Place(rightEdge, w / 2.0f, 0.0f);
    Place(leftEdge, -w / 2.0f, 0.0f);
    // The frame hid with the hint; it shows again with it, or it would show once at most.
    for (const Ref<ME::Transform>& edge : {topEdge, bottomEdge, rightEdge, leftEdge})
        Switch(edge, true);
    Place(topArrow, 0.0f, outerH / 2.0f);
    Place(bottomArrow, 0.0f, -outerH / 2.0f);
    Place(rightArrow, outerW / 2.0f, 0.0f);
    Place(leftArrow, -outerW / 2.0f, 0.0f);

    if (ME::EngineObjectIsAlive(Ref<ME::Object>(blocker.Get())))
    {
        if (hint->sizedBlocker)
            blocker->set_sizeDelta(ME::Vector2{w, h});
        else
            blocker->get_gameObject()->SetActive(false);
    }

    bool left = false;
    bool right = false;
    bool top = false;
    bool bottom = false;
    if (hint->hasTarget)
    {
        switch (hint->arrowKind)
        {
        case 0:
            // The arrow on the side of the screen's middle that the target is not on.
            left = hint->position.x > static_cast<float>(ME::Screen::get_width() / 2);
            right = !left;
            break;
        case 1: left = true; break;
        case 3: top = true; break;
        case 4: bottom = true; break;
        // Kind 2 and any unlisted value end here.
        default: right = true; break;
        }
    }
    Switch(leftArrow, left);
    Switch(rightArrow, right);
    Switch(topArrow, top);
    Switch(bottomArrow, bottom);

    // Without a camera the view is on an overlay canvas, whose world units are the screen's pixels.
    const ME::Vector3 screen{hint->position.x, hint->position.y, 0.0f};
    root->set_position(ME::EngineObjectIsAlive(Ref<ME::Object>(camera.Get())) ? camera->ScreenToWorldPoint(screen)
                                                                               : screen);
}

} // namespace Game
