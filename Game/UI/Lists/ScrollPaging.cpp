/*
 * Moves scroll views by page, by eased snap and by a search for one entry, and halts their glide
 * after a show. Two page scales exist side by side: clamping and jumping step through the
 * overscroll range, while snapping spreads the pages evenly from 0 to 1. A snap is a routine that
 * keeps its speed in a field between frames, so only one may run at a time. Dependencies must be
 * declared first, because that is where the scroll views are found.
 */
#include "Game/UI/Lists/ScrollPaging.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Math/Mathf.h"

#include <cmath>
#include <limits>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Tarnwell::InjectableBehaviour;

// --- ScrollPaging ---

float ScrollPaging::PageWidth()
{
    // Without pages there is nothing to divide: every page number then lands on the first bound.
    const int32_t pages = PageCount();
    // With the default range, 7 pages are 1.75 / 7 = 0.25 wide.
    return pages > 0 ? overscrollRange / float(pages) : 0.0f;
}

float ScrollPaging::LastPagePosition()
{
    const int32_t pages = PageCount();
    // The last page begins one width before the end of the range: 7 default pages give -0.25 + 6 *
    // 0.25 = 1.25.
    return pages > 0 ? overscrollStart + float(pages - 1) * PageWidth() : overscrollStart;
}

void ScrollPaging::ClampPosition()
{
    const float position = scrollView->get_horizontalNormalizedPosition();
    if (position < overscrollStart)
        scrollView->set_horizontalNormalizedPosition(overscrollStart);
    else
    {
        const float last = LastPagePosition();
        if (position > last)
            scrollView->set_horizontalNormalizedPosition(last);
    }
}

float ScrollPaging::PagePosition(int32_t index)
{
    // One page has no spacing to divide by; its only position is the start.
    const int32_t pages = PageCount();
    return pages < 2 ? 0.0f : float(index) / float(pages - 1);
}

int32_t ScrollPaging::NearestPage(float x)
{
    const int32_t pages = PageCount();
    int32_t nearest = 0;
    float best = 1.0f;
    for (int32_t i = 0; i < pages; ++i)
    {
        const float distance = std::fabs(PagePosition(i) - x);
        // Strictly nearer, so a tie keeps the lower index: with five pages at 0, 0.25, 0.5, 0.75
        // and 1, x = 0.125 gives 0 and x = 0.6 gives 2.
        if (distance < best)
        {
            best = distance;
            nearest = i;
        }
    }
    return nearest;
}

float ScrollPaging::SetPage(int32_t page)
{
    // Page 1 is the start itself; page 3 of 7 by default is -0.25 + 2 * 0.25 = 0.25. The number is
    // not clamped, and the view stays put until JumpToTarget.
    jumpTarget = overscrollStart + float(page - 1) * PageWidth();
    return jumpTarget;
}

void ScrollPaging::JumpToTarget()
{
    scrollView->set_horizontalNormalizedPosition(jumpTarget);
}

float ScrollPaging::ReadPosition()
{
    return axis == 1 ? scrollView->get_verticalNormalizedPosition() : scrollView->get_horizontalNormalizedPosition();
}

void ScrollPaging::WritePosition(float value)
{
    if (axis == 1)
        scrollView->set_verticalNormalizedPosition(value);
    else
        scrollView->set_horizontalNormalizedPosition(value);
}

bool ScrollPaging::SnapStep(float& current, float target, float deltaTime)
{
    if (current == target)
        return true;
    // The negated test also catches a delta that is not a number.
    if (!(deltaTime > 0.0f))
        return false;
    const float next = ME::MathfDampedFollow(current, target, snapVelocity, smoothTime,
                                             std::numeric_limits<float>::infinity(), deltaTime);
    // The damping only comes ever closer: in floats it stops a few units short of the target for
    // good, or creeps through the smallest numbers towards 0 for seconds. A step that ends nearer
    // than a ten-thousandth of the range (under a pixel of any list) or gets no closer ends the
    // snap on the target.
    const float left = std::fabs(target - next);
    // For a target of 0.25, a step from 0.5 to 0.4 leaves 0.15 and goes on; one to 0.25005 leaves
    // 0.00005 and ends. The negated comparison also ends a snap whose start is not a number.
    if (!std::isfinite(next) || left < kSnapTolerance || !(left < std::fabs(target - current)))
    {
        current = target;
        snapVelocity = 0.0f;
        return true;
    }
    current = next;
    return current == target;
}

Ref<System::Collections::IEnumerator> ScrollPaging::SnapRoutine(Ref<ScrollPaging> self)
{
    float current = self->ReadPosition();
    self->snapVelocity = 0.0f;
    // Chosen once, so pages added or removed during the glide do not shift its end.
    const float target = self->PagePosition(self->NearestPage(current));
    while (true)
    {
        const bool done = self->SnapStep(current, target, ME::Time::get_deltaTime());
        // Written before the test for the end, so the exact target reaches the view on the last
        // step.
        self->WritePosition(current);
        if (done)
            co_return;
        co_yield nullptr;
    }
}

void ScrollPaging::Snap()
{
    // One snap at a time: a new one takes over from where the view is.
    StopAllCoroutines();
    StartOwnedRoutine(SnapRoutine(Ref<ScrollPaging>(this)));
}

Ref<Tarnwell::DependencySet> ScrollPaging::DeclareDependencies()
{
    scrollView = GetComponent<ME::UI::ScrollRect>();
    return Empty();
}

void ScrollPaging::OnDisableEx()
{
    InjectableBehaviour::OnDisableEx();
    // The view stays where an unfinished snap left it.
    StopAllCoroutines();
}

// --- ScrollToEntry ---

void ScrollToEntry::SelectEntry(int32_t entry)
{
    int32_t remaining = entry;
    const int32_t count = container->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<ME::Transform> child = container->GetChild(i);
        Ref<System::String> name = child->get_name();
        // A child without a name counts as an entry.
        if (!name.IsNull() && name->Contains(System::String::New(kSpacerMarker)))
            continue;
        // Among the children A, Spacer, B, entry 2 counts down to 1 at A, skips the spacer and
        // reaches 0 at B. An entry of 0 goes straight to -1 and matches nothing.
        if (--remaining == 0)
        {
            target = child->get_gameObject();
            return;
        }
    }
}

void ScrollToEntry::Suspend()
{
    StopAllCoroutines();
    // Lasts until Resume, which a completed show also calls, or until the component is disabled.
    paused = true;
}

void ScrollToEntry::Update()
{
    if (paused || !ME::EngineObjectIsAlive(Ref<ME::Object>(target.Get())) ||
        !ME::EngineObjectIsAlive(Ref<ME::Object>(viewCamera.Get())))
        return;
    CentreOn(viewCamera, target, kWantedViewportX);
}

void ScrollToEntry::CentreOn(Ref<ME::Camera> camera, Ref<ME::GameObject> entry, float x)
{
    Ref<ME::Transform> placed = entry->get_transform();
    // Measuring moves the view: the entry's viewport place is known only once the list stands at
    // that position, so the last position measured is where the view stays.
    auto distanceAt = [&](float position) {
        scrollView->set_horizontalNormalizedPosition(position);
        return std::fabs(x - camera->WorldToViewportPoint(placed->get_position()).x);
    };
    if (std::fabs(x - camera->WorldToViewportPoint(placed->get_position()).x) < kTolerance)
        return;
    // The window reaches past 0 to 1 so that entries near either end of the list can still be
    // brought to x. Halving relies on the distance growing steadily to both sides of the best
    // position.
    float lo = -1.0f;
    float hi = 2.0f;
    for (int32_t i = 0; i < kMaxIterations; ++i)
    {
        const float distanceLo = distanceAt(lo);
        const float distanceHi = distanceAt(hi);
        float error;
        if (distanceLo < distanceHi)
        {
            // If the best position is 0.2, the ends -1 and 2 lie 1.2 and 1.8 away, so hi drops to
            // 0.5; next lo is the farther end and rises to -0.25.
            hi -= std::fabs(hi - lo) / 2.0f;
            // The end at hi was measured last, so the view must go back to lo to match the error
            // kept.
            scrollView->set_horizontalNormalizedPosition(lo);
            error = distanceLo;
        }
        else
        {
            // The view stays at hi.
            lo += std::fabs(hi - lo) / 2.0f;
            error = distanceHi;
        }
        if (error < kTolerance)
            break;
    }
    // Clamping comes after the search and may take the entry off x again at the ends of the list.
    if (clampToRange)
        scrollView->set_horizontalNormalizedPosition(ME::MathfClamp01(scrollView->get_horizontalNormalizedPosition()));
}

namespace
{
Ref<System::Collections::IEnumerator> DeclareScrollToEntry(Ref<ScrollToEntry> self)
{
    self->scrollView = self->GetComponent<ME::UI::ScrollRect>();
    // The injected animation can be used only after this wait.
    co_yield InjectableBehaviour::Combine2(
        InjectableBehaviour::Empty(),
        InjectableBehaviour::Inject<Tarnwell::UIViewAnimation>(Ref<InjectableBehaviour>(self.Get()), self->viewAnimation));
    // The stored handler marks the subscription as made, so declaring the dependencies again does
    // not add the handlers twice.
    if (self->onStarted.IsNull() && !self->viewAnimation.IsNull())
    {
        // A show or hide moves the list: centring waits until the show has completed.
        self->onStarted = Tarnwell::ViewEventHandler::Bind<&ScrollToEntry::Pause>(self);
        self->onShowCompleted = Tarnwell::ViewEventHandler::Bind<&ScrollToEntry::Resume>(self);
        self->viewAnimation->add_Started(self->onStarted);
        self->viewAnimation->add_ShowCompleted(self->onShowCompleted);
    }
    Ref<ME::GameObject> cameraObject = ME::GameObject::Find(System::String::New(ScrollToEntry::kCameraObjectName));
    // When no live object is found, viewCamera keeps its earlier value.
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(cameraObject.Get())))
        self->viewCamera = cameraObject->GetComponent<ME::Camera>();
}

Ref<System::Collections::IEnumerator> DeclareScrollStopOnShow(Ref<ScrollStopOnShow> self)
{
    self->scrollView = self->GetComponent<ME::UI::ScrollRect>();
    co_yield InjectableBehaviour::Combine2(
        InjectableBehaviour::Empty(),
        InjectableBehaviour::Inject<Tarnwell::UIViewAnimation>(Ref<InjectableBehaviour>(self.Get()), self->viewAnimation));
    if (self->onShowCompleted.IsNull() && !self->viewAnimation.IsNull())
    {
        self->onShowCompleted = Tarnwell::ViewEventHandler::Bind<&ScrollStopOnShow::OnShowCompleted>(self);
        self->viewAnimation->add_ShowCompleted(self->onShowCompleted);
    }
}
} // namespace

Ref<Tarnwell::DependencySet> ScrollToEntry::DeclareDependencies()
{
    Ref<System::Collections::IEnumerator> steps = DeclareScrollToEntry(Ref<ScrollToEntry>(this));
    return Combine1(Set::FromObject(steps.GetObject()));
}

void ScrollToEntry::OnDisableEx()
{
    InjectableBehaviour::OnDisableEx();
    StopAllCoroutines();
    // A hide pauses the centring and may end in a disable; without this reset the pause would
    // carry over to the next enable.
    paused = false;
}

// --- ScrollStopOnShow ---

void ScrollStopOnShow::OnShowCompleted()
{
    // The show event can arrive after the scroll view has been destroyed.
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(scrollView.Get())))
        return;
    scrollView->set_velocity(ME::Vector2{0.0f, 0.0f});
    scrollView->StopInertia();
}

Ref<Tarnwell::DependencySet> ScrollStopOnShow::DeclareDependencies()
{
    Ref<System::Collections::IEnumerator> steps = DeclareScrollStopOnShow(Ref<ScrollStopOnShow>(this));
    return Combine1(Set::FromObject(steps.GetObject()));
}

} // namespace Game
