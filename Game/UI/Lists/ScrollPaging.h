#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/UI/UIView.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/UI/Controls/ScrollRect.h"

// The level screens' scroll views made to page, snap, stop and centre on an entry. Each sits beside
// the scroll view it drives (found on its own object when its dependencies are declared). Main
// thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// Pages laid out evenly over a normalised range of the scroll view; the content's children are the
// pages. A snap glides the view to the nearest page position, once a frame on the engine's frame
// time, and ends on it. Needs two pages for a spacing between page positions: with fewer, every
// page position is 0.
class ScrollPaging : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(ScrollPaging, Tarnwell::InjectableBehaviour, "Game", "ScrollPaging")

    // How near the target, in normalised positions, a snap ends.
    static constexpr float kSnapTolerance = 1e-4f;

    MIREL_FIELD(float, overscrollStart) = -0.25f;
    MIREL_FIELD(float, overscrollRange) = 1.75f;
    // 0 horizontal, 1 vertical: the axis the snap reads and moves.
    MIREL_FIELD(int32_t, axis) = 0;
    // Seconds.
    MIREL_FIELD(float, smoothTime) = 0.25f;
    MIREL_FIELD(Ref<MirelEngine::UI::ScrollRect>, scrollView);
    MIREL_FIELD(float, snapVelocity) = 0.0f;
    MIREL_FIELD(Ref<MirelEngine::Transform>, content);
    MIREL_FIELD(float, jumpTarget) = 0.0f;

    int32_t PageCount() { return content->get_childCount(); }
    float PageWidth();
    float LastPagePosition();
    // Keeps the horizontal position inside the first page and the last.
    void ClampPosition();
    // The index of the page position nearest to x (the first of equal ones), among those nearer
    // than 1; 0 when none is.
    int32_t NearestPage(float x);
    float PagePosition(int32_t index);
    // The position of page a, counted from 1, kept for JumpToTarget; answers it.
    float SetPage(int32_t page);
    void JumpToTarget();
    void Snap();
    // Stops a running snap, as the player takes the view over.
    void StopSnap() { StopAllCoroutines(); }
    MIREL_METHOD(PageCount)
    MIREL_METHOD(PageWidth)
    MIREL_METHOD(LastPagePosition)
    MIREL_METHOD(ClampPosition)
    MIREL_METHOD(NearestPage)
    MIREL_METHOD(PagePosition)
    MIREL_METHOD(SetPage)
    MIREL_METHOD(JumpToTarget)
    MIREL_METHOD(Snap)
    MIREL_METHOD(StopSnap)

    // One step of a snap from current towards target over the seconds: the next position, and
    // whether the snap has ended there. A step that ends within the tolerance, or gets no closer
    // (the damping runs out of float precision short of the target, or the position is not a
    // number), ends on the target; a step without time waits.
    bool SnapStep(float& current, float target, float deltaTime);
    static Ref<System::Collections::IEnumerator> SnapRoutine(Ref<ScrollPaging> self);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDisableEx)

private:
    float ReadPosition();
    void WritePosition(float value);
};

// Keeps one entry of a scroll view's list at a fixed place across the view's camera: each frame,
// unless paused, it searches the horizontal position at which the entry's viewport x is 0.3. The
// screen's show and hide animations pause it while they move the list, and a completed show lets it
// go on.
class ScrollToEntry : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(ScrollToEntry, Tarnwell::InjectableBehaviour, "Game", "ScrollToEntry")

    // Children whose name holds this are spacers, not entries.
    static constexpr const char* kSpacerMarker = "Spacer";
    // The object whose camera shows the list.
    static constexpr const char* kCameraObjectName = "UICamera";
    // Where across the camera's viewport the entry is held, and how near is near enough.
    static constexpr float kWantedViewportX = 0.3f;
    static constexpr float kTolerance = 0.01f;
    static constexpr int32_t kMaxIterations = 100;

    MIREL_FIELD(bool, clampToRange) = false;
    MIREL_FIELD(Ref<MirelEngine::GameObject>, target);
    MIREL_FIELD(Ref<MirelEngine::Camera>, viewCamera);
    MIREL_FIELD(bool, paused) = false;
    MIREL_FIELD(Ref<MirelEngine::UI::ScrollRect>, scrollView);
    MIREL_FIELD(Ref<MirelEngine::Transform>, container);
    MIREL_FIELD(Ref<Tarnwell::UIViewAnimation>, viewAnimation);
    MIREL_FIELD_F(Ref<Tarnwell::ViewEventHandler>, onStarted, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Tarnwell::ViewEventHandler>, onShowCompleted, Mirel::ScriptRuntime::kFieldPrivate);

    // Targets entry n, counted from 1, spacers skipped; a number past the entries changes nothing.
    void SelectEntry(int32_t entry);
    void Pause() { paused = true; }
    void Resume() { paused = false; }
    void Suspend();
    MIREL_METHOD(SelectEntry)
    MIREL_METHOD(Pause)
    MIREL_METHOD(Resume)
    MIREL_METHOD(Suspend)

    void Update();
    MIREL_METHOD(Update)
    // Moves the view until the entry's viewport x is within the tolerance of x: halves a window of
    // positions from -1 to 2 towards the nearer end. Leaves the view as it is when it already is.
    void CentreOn(Ref<MirelEngine::Camera> camera, Ref<MirelEngine::GameObject> entry, float x);
    MIREL_METHOD(CentreOn)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDisableEx)
};

// Stops a scroll view's glide once the screen's show has completed, so that a list shown again
// stands still.
class ScrollStopOnShow : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(ScrollStopOnShow, Tarnwell::InjectableBehaviour, "Game", "ScrollStopOnShow")

    MIREL_FIELD(Ref<Tarnwell::UIViewAnimation>, viewAnimation);
    MIREL_FIELD(Ref<MirelEngine::UI::ScrollRect>, scrollView);
    MIREL_FIELD_F(Ref<Tarnwell::ViewEventHandler>, onShowCompleted, Mirel::ScriptRuntime::kFieldPrivate);

    void OnShowCompleted();
    MIREL_METHOD(OnShowCompleted)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
