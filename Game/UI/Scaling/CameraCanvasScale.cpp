/*
 * Scales a canvas by the size of the main camera's picture and keeps objects over points that
 * another camera sees. The scaler turns the camera's pixel rectangle into one factor and passes it
 * to its base class. Both followers take their cameras from Setup, and each Update runs the shared
 * projection and stores the screen position it returns.
 */
#include "Game/UI/Scaling/CameraCanvasScale.h"

#include "ScriptAPI/Canvas/RectTransformUtility.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Rect.h"

#include <algorithm>
#include <cmath>

namespace Game
{
namespace ME = MirelEngine;
namespace UI = MirelEngine::UI;

float CanvasScaleFromCamera::ScaleForScreen(float width, float height)
{
    const float widthRatio = width / m_ReferenceResolution.x;
    const float heightRatio = height / m_ReferenceResolution.y;
    switch (m_ScreenMatchMode)
    {
    case UI::ScreenMatchMode::MatchWidthOrHeight:
    {
        // The two ratios are blended as logarithms, so doubling and halving weigh the same: ratios
        // 2 and 0.5 at match 0.5 give 1, where a plain average would give 1.25. Match 0 follows
        // the width alone, 1 the height alone.
        const float t = std::clamp(m_MatchWidthOrHeight, 0.0f, 1.0f);
        const float logWidth = std::log2(widthRatio);
        const float logHeight = std::log2(heightRatio);
        return std::exp2(logWidth + (logHeight - logWidth) * t);
    }
    // With ratios 2 and 1, Expand takes 1, so the whole reference area fits; Shrink takes 2, so
    // the reference area overflows in height.
    case UI::ScreenMatchMode::Expand:
        return std::min(widthRatio, heightRatio);
    case UI::ScreenMatchMode::Shrink:
        return std::max(widthRatio, heightRatio);
    }
    return 0.0f;
}

void CanvasScaleFromCamera::ApplyScreenSizeScale()
{
    Ref<ME::Camera> main = ME::Camera::get_main();
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(main.Get())) || IsDestroyed())
        return;
    const ME::Rect pixels = main->get_pixelRect();
    UICanvasScalerSetScaleFactor(ScaleForScreen(pixels.RectGetWidth(), pixels.RectGetHeight()));
    UICanvasScalerSetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

ME::Vector3 FollowOnScreen(const Ref<ME::Transform>& follower, const Ref<ME::Camera>& uiCamera,
                           const Ref<ME::Camera>& worldCamera, const ME::Vector3& worldPoint)
{
    const ME::Vector2 screen = ME::RectTransformUtility::WorldToScreen(worldCamera, worldPoint);
    const ME::Vector3 screenPoint{screen.x, screen.y, 0.0f};
    follower->set_position(uiCamera->ScreenToWorldPoint(screenPoint));
    return screenPoint;
}

namespace
{
bool Alive(const Ref<ME::Component>& component)
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(component.Get()));
}
} // namespace

void WorldPointFollower::Setup(Ref<ME::Camera> ui, Ref<ME::Camera> world)
{
    uiCamera = ui;
    worldCamera = world;
}

void WorldPointFollower::Update()
{
    // An early return leaves screenPoint as well as the position at the last computed value.
    if (!Alive(Ref<ME::Component>(uiCamera.Get())) || !Alive(Ref<ME::Component>(worldCamera.Get())))
        return;
    screenPoint = FollowOnScreen(get_transform(), uiCamera, worldCamera, worldPoint);
}

void TargetFollower::Setup(Ref<ME::Camera> ui, Ref<ME::Camera> world)
{
    uiCamera = ui;
    worldCamera = world;
}

void TargetFollower::Update()
{
    if (!Alive(Ref<ME::Component>(uiCamera.Get())) || !Alive(Ref<ME::Component>(worldCamera.Get())) ||
        !Alive(Ref<ME::Component>(target.Get())))
        return;
    screenPoint = FollowOnScreen(get_transform(), uiCamera, worldCamera, target->get_position());
}

} // namespace Game
