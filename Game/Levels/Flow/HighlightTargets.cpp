/*
 * Answers where on the screen a tutorial target lies, for canvas elements and for scene objects.
 * Both kinds settle their name while declaring dependencies, register it in OnEnableEx and compute
 * the area on each GetScreenArea call. They differ in the camera: the canvas target has one
 * injected and may have to ignore it, while the scene target takes the main camera once. Offsets
 * are added after projection, so they are in screen pixels.
 */
#include "Game/Levels/Flow/HighlightTargets.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Canvas/RectTransformUtility.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Core/Transform.h"

#include <cmath>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Unnamed()
{
    return Ref<System::String>(System::String::New(kHighlightTargetUnnamed));
}

bool IsUnnamed(const Ref<System::String>& name)
{
    // A null name does not count as unnamed, so it is not replaced by the object's name.
    return !name.IsNull() && name->Equals(Unnamed().Get());
}

bool IsZero(ME::Vector2 v)
{
    return v.x == 0.0f && v.y == 0.0f;
}

// The camera that shows an element: none for one on an overlay canvas, whose world units are the
// screen's pixels already; through any other camera its points would land elsewhere.
Ref<ME::Camera> CameraShowing(const Ref<ME::GameObject>& element, const Ref<ME::Camera>& camera)
{
    Ref<ME::Canvas> canvas = element->GetComponentInParent<ME::Canvas>();
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(canvas.Get())))
    {
        // The nearest canvas may be nested in another; the root canvas's render mode is the one
        // that decides.
        Ref<ME::Canvas> root = canvas->get_rootCanvas();
        if (ME::EngineObjectIsAlive(Ref<ME::Object>(root.Get())) &&
            root->get_renderMode() == ME::RenderMode::ScreenSpaceOverlay)
            return nullptr;
    }
    return camera;
}

// Runs in two steps: it first yields the dependency set, and is resumed for the naming when that
// set is done. Target and set are passed as references by value, so the suspended routine holds
// them itself.
Ref<System::Collections::IEnumerator> DeclareThenName(Ref<UiHighlightTarget> target, Ref<Tarnwell::DependencySet> set)
{
    co_yield Tarnwell::InjectableBehaviour::AsRoutineStep(set);
    target->FinishDeclaration();
}
} // namespace

UiHighlightTarget::UiHighlightTarget() : TutorialTarget(), targetName(Unnamed())
{
}

Ref<Tarnwell::DependencySet> UiHighlightTarget::DeclareDependencies()
{
    // Built here and not inside the routine, so the injections are requested at once and only the
    // finishing step waits.
    Ref<Tarnwell::DependencySet> set =
        Combine2(TutorialTarget::DeclareDependencies(), Inject<ME::Camera>(Ref<InjectableBehaviour>(this), camera));
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&DeclareThenName>(Ref<UiHighlightTarget>(this), set).GetObject());
}

void UiHighlightTarget::FinishDeclaration()
{
    // A name set beforehand is kept; the object's name replaces only the default marker.
    if (IsUnnamed(targetName))
        targetName = get_gameObject()->get_name();
    ready = true;
}

void UiHighlightTarget::OnEnableEx()
{
    TutorialTarget::OnEnableEx();
    // The name is settled by then, because the declaration comes before enabling; renaming earlier
    // would register the default marker.
    Rename(targetName);
}

void UiHighlightTarget::GetScreenArea(ME::Vector2& position, ME::Vector2& areaSize, ME::Vector2& pointer)
{
    Ref<ME::RectTransform> rect = get_gameObject()->GetComponent<ME::RectTransform>();
    const bool hasRect = ME::EngineObjectIsAlive(Ref<ME::Object>(rect.Get()));
    const Ref<ME::Camera> showing = CameraShowing(get_gameObject(), camera);
    // The rectangle's extent on the screen, through the camera, so that the canvas's scale is in
    // it: the rectangle's own width and height are canvas units, pixels only at scale 1.
    if (IsZero(size) && hasRect)
    {
        // Corners 0 and 2 are opposite ones, lower left and upper right. Projected to (100, 200)
        // and (300, 260) they give a size of 200 by 60. The absolute values keep the size positive
        // for an element that is mirrored or turned. The result is stored in the field, so this
        // runs again only while the size is still (0, 0).
        Ref<ME::RectTransform::Vector3Array> corners = ME::RectTransform::Vector3Array::New(4);
        rect->FillWorldCorners(corners);
        const ME::Vector2 lower = ME::RectTransformUtility::WorldToScreen(showing, (*corners)[0]);
        const ME::Vector2 upper = ME::RectTransformUtility::WorldToScreen(showing, (*corners)[2]);
        size = ME::Vector2{std::fabs(upper.x - lower.x), std::fabs(upper.y - lower.y)};
    }
    // Without a rectangle the plain transform gives the position, and a size left at (0, 0) stays
    // so.
    const ME::Vector3 world = hasRect ? rect->get_position() : get_transform()->get_position();
    const ME::Vector2 screen = ME::RectTransformUtility::WorldToScreen(showing, world);
    position = ME::Vector2{screen.x + offset.x, screen.y + offset.y};
    areaSize = size;
    pointer = ME::Vector2{0.0f, 0.0f};
}

WorldHighlightTarget::WorldHighlightTarget() : TutorialTarget(), targetName(Unnamed())
{
}

Ref<Tarnwell::DependencySet> WorldHighlightTarget::DeclareDependencies()
{
    if (IsUnnamed(targetName))
        targetName = get_gameObject()->get_name();
    offsetAtStart = offset;
    // Looked up once, so a main camera that changes later is not followed.
    camera = ME::Camera::get_main();
    return TutorialTarget::DeclareDependencies();
}

void WorldHighlightTarget::OnEnableEx()
{
    TutorialTarget::OnEnableEx();
    Rename(targetName);
}

void WorldHighlightTarget::GetScreenArea(ME::Vector2& position, ME::Vector2& areaSize, ME::Vector2& pointer)
{
    // Pointer and size are filled before the camera is used, so the early return for a point
    // behind the camera still leaves all three outputs set.
    pointer = IsZero(pointerOffset) ? size : pointerOffset;
    areaSize = size;
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(camera.Get())))
        SR::ThrowNullReference();
    const ME::Vector3 screen = camera->WorldToScreenPoint(get_transform()->get_position());
    // A point behind the camera projects mirrored through it, often onto the screen.
    if (screen.z < 0.0f)
    {
        position = ME::Vector2{kOffScreen, kOffScreen};
        return;
    }
    // A point at (400, 300) with a starting offset of (10, -20) gives (410, 280).
    position = ME::Vector2{screen.x + offsetAtStart.x, screen.y + offsetAtStart.y};
}

} // namespace Game
