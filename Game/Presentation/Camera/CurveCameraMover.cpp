/*
 * Lets input axes move and resize a rectangle, shows it on a frame object and saves it or drops
 * it. SetUp must run first: it records the frame's base position and the near plane's extent,
 * which ApplyToTarget uses to place the frame. Input handlers only store axis values or finish the
 * calibration; Update turns the stored values into one step a frame. The rectangle itself lives in
 * area, which movement rewrites and FinishCalibration saves under the keys that CameraRectSetter
 * reads.
 */
#include "Game/Presentation/Camera/CurveCameraMover.h"

#include "Game/GameNames.h"
#include "Game/Presentation/Camera/CameraRectSetter.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Scene/SceneManager.h"

#include <algorithm>
#include <cmath>

namespace Game::Presentation
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

float Evaluate(const Ref<ME::AnimationCurve>& curve, float time)
{
    if (curve.IsNull())
        SR::Raise<System::NullReferenceException>("The calibration has no resize curve.");
    return curve->Evaluate(time);
}

// One resize axis: the step grows or shrinks the size about the rectangle's centre until a limit
// is reached in the pressed direction; the hold time counts while it changes and restarts
// otherwise.
void Resize(float step, float& size, float& origin, float& holdTime, float minSize, float maxSize)
{
    // The limits are compared approximately, so a size a rounding error short of its limit counts
    // as having reached it.
    const bool canGrow = step > 0.0f && !ME::MathfApproximately(size, maxSize);
    const bool canShrink = step < 0.0f && !ME::MathfApproximately(size, minSize);
    if (!canGrow && !canShrink)
    {
        // A step of 0 or not a number lands here too.
        holdTime = 0.0f;
        return;
    }
    size += step;
    // Half the step taken off the origin keeps the centre in place: size 0.9 at 0.05 with a step
    // of 0.02 becomes size 0.92 at 0.04.
    origin += step * -0.5f;
    size = std::clamp(size, minSize, maxSize);
    holdTime += ME::Time::get_deltaTime();
}

// The right (upper) bound first, then the left (lower) one, which wins for a rectangle wider than
// the bounds.
void KeepInside(float& origin, float size, float minBound, float maxBound)
{
    // With bounds 0 and 1, a size of 0.9 at 0.2 would end at 1.1, so the origin goes back to 0.1.
    if (origin + size > maxBound)
        origin = maxBound - size;
    if (origin < minBound)
        origin = minBound;
}
} // namespace

// --- Input ---

void CurveCameraMover::OnInputAxis(Ref<System::String> name, float value)
{
    if (name.IsNull())
        return;
    if (axisIndexes.IsNull())
    {
        // The table is static, so the first call that brings a name builds it for every instance.
        axisIndexes = AxisTable::New();
        for (int32_t i = 0; i < 4; ++i)
            axisIndexes->set_Item(Text(kAxisNames[i]), i);
    }
    int32_t index = -1;
    if (!axisIndexes->TryGetValue(name, index))
        return;
    // The order must match kAxisNames, since a name's position there is the index stored in the
    // table.
    float* axes[4] = {&moveX, &moveY, &resizeX, &resizeY};
    *axes[index] = value;
}

void CurveCameraMover::OnInputButton(Ref<System::String> name, bool pressed)
{
    // Releasing a button does nothing, so one press finishes the calibration once.
    if (!pressed || name.IsNull())
        return;
    const std::string text = name->ToUTF8();
    if (text == kAcceptButton)
        FinishCalibration(true);
    else if (text == kCancelButton)
        FinishCalibration(false);
}

void CurveCameraMover::OnAcceptButton(bool pressed)
{
    if (pressed)
        FinishCalibration(true);
}

void CurveCameraMover::OnCancelButton(bool pressed)
{
    if (pressed)
        FinishCalibration(false);
}

void CurveCameraMover::FinishCalibration(bool save)
{
    if (save)
    {
        // The stored values are those of area, in the same normalised units that LoadRect reads
        // back.
        ME::PlayerPrefs::SetFloat(Text(CameraRectSetter::kRectXKey), area.RectGetX());
        ME::PlayerPrefs::SetFloat(Text(CameraRectSetter::kRectYKey), area.RectGetY());
        ME::PlayerPrefs::SetFloat(Text(CameraRectSetter::kRectWidthKey), area.RectGetWidth());
        ME::PlayerPrefs::SetFloat(Text(CameraRectSetter::kRectHeightKey), area.RectGetHeight());
        ME::PlayerPrefs::Save();
    }
    // Cancelling comes here without touching the preferences, so the rectangle saved earlier stays
    // in force.
    ME::SceneManagement::SceneManager::SceneManagerLoadSceneAsyncByName(Text(GameNames::kMenuSceneName));
}

// --- Per frame ---

void CurveCameraMover::Update()
{
    if (moveX == 0.0f && moveY == 0.0f && resizeX == 0.0f && resizeY == 0.0f)
    {
        // This covers the case of all axes released. When one resize axis is let go while another
        // axis is held, Resize gets a step of 0 for it and restarts its time alone.
        widthHoldTime = 0.0f;
        heightHoldTime = 0.0f;
        return;
    }
    ApplyMovement();
}

void CurveCameraMover::ApplyMovement()
{
    // Both curves are read before Resize adds this frame's time, so the first frame of a hold uses
    // the curve at 0. They are read even when the player only moves the frame, so both must be
    // set.
    const float a = Evaluate(widthCurve, widthHoldTime);
    const float b = Evaluate(heightCurve, heightHoldTime);
    float x = area.RectGetX();
    float y = area.RectGetY();
    float width = area.RectGetWidth();
    float height = area.RectGetHeight();
    if (moveStep * moveX != 0.0f)
        x += moveStep * moveX;
    if (moveStep * moveY != 0.0f)
        y += moveStep * moveY;
    // The curve scales the step: a step of 0.12, a full axis of 1 and a curve value of 0.1 add
    // 0.012 to the width. The curve must not be 0 at time 0, because a step of 0 resets the hold
    // time and the resize would not get going.
    Resize(widthStep * resizeX * a, width, x, widthHoldTime, minAreaWidth, maxAreaWidth);
    Resize(heightStep * resizeY * b, height, y, heightHoldTime, minAreaHeight, maxAreaHeight);
    // The bounds come last because both moving and resizing may have pushed the origin past them.
    KeepInside(x, width, areaMinX, areaMaxX);
    KeepInside(y, height, areaMinY, areaMaxY);
    area = ME::RectCtor(x, y, width, height);
    ApplyToTarget();
}

void CurveCameraMover::ApplyToTarget()
{
    Ref<ME::Transform> frame = target->get_transform();
    frame->set_localScale(ME::Vector3{area.RectGetWidth(), area.RectGetHeight(), 1.0f});
    // The centre is measured as a share of the bounds. With bounds 0 and 1, x = 0.1 and width 0.9
    // give 0.55, which puts the frame 0.05 of the near plane's width to the right of its base
    // position.
    const float u = ME::MathfInverseLerp(areaMinX, areaMaxX, area.RectGetX() + area.RectGetWidth() * 0.5f);
    const float v = ME::MathfInverseLerp(areaMinY, areaMaxY, area.RectGetY() + area.RectGetHeight() * 0.5f);
    const ME::Vector3 current = frame->get_position();
    frame->set_position(ME::Vector3{(u - 0.5f) * nearPlaneExtent.x + basePosition.x,
                                    (v - 0.5f) * nearPlaneExtent.y + basePosition.y, current.z});
}

// --- Set-up ---

void CurveCameraMover::SetUp()
{
    // The limit checks only log an error; set-up goes on with the values as they are.
    if (maxAreaWidth < areaMaxX - areaMinX)
        ME::Debug::DebugLogErrorMessage(Ref<System::Object>(Text(kWidthLimitError)));
    if (maxAreaHeight < areaMaxY - areaMinY)
        ME::Debug::DebugLogErrorMessage(Ref<System::Object>(Text(kHeightLimitError)));
    // Taken before ApplyToTarget first moves the frame; read later, the position would already
    // contain an offset.
    basePosition = target->get_transform()->get_position();
    const float near = viewCamera->get_nearClipPlane();
    const ME::Vector3 origin = viewCamera->ViewportToWorldPoint(ME::Vector3{0.0f, 0.0f, near});
    const ME::Vector3 right = viewCamera->ViewportToWorldPoint(ME::Vector3{1.0f, 0.0f, near});
    const ME::Vector3 top = viewCamera->ViewportToWorldPoint(ME::Vector3{0.0f, 1.0f, near});
    // Adding absolute values gives the distance between two corners that lie on either side of the
    // world's zero: -2 and 2 make 4.
    nearPlaneExtent = ME::Vector2{std::fabs(right.x) + std::fabs(origin.x), std::fabs(top.y) + std::fabs(origin.y)};
    if (CameraRectSetter::Exists())
    {
        // LoadRect also refreshes the setter's own fields, and what it returns is already clamped
        // to the screen.
        area = CameraRectSetter::get_Instance()->LoadRect();
        ApplyToTarget();
    }
    else
    {
        // The frame object is not touched here, so it keeps its place and scale from the scene
        // until the first movement.
        area = ME::RectCtor(0.0f, 0.0f, 1.0f, 1.0f);
    }
}

namespace
{
Ref<System::Collections::IEnumerator> MoverSetUp(Ref<CurveCameraMover> mover)
{
    co_yield Tarnwell::InjectableBehaviour::AsRoutineStep(Tarnwell::InjectableBehaviour::Empty());
    mover->SetUp();
}
} // namespace

Ref<Tarnwell::DependencySet> CurveCameraMover::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&MoverSetUp>(Ref<CurveCameraMover>(this)).GetObject());
}

} // namespace Game::Presentation
