/*
 * Turns four saved floats into a viewport rectangle and sets it on the scene's cameras. Set-up and
 * a loaded level go through ReloadAndApply, which reads the preferences again; regained focus goes
 * through ApplyStored, which uses the fields as they stand. Those fields are the shared state, so
 * until LoadRect has run ApplyStored hands out their default full screen. The routes for all
 * cameras and for given objects meet in ApplyToCamera, which drops cameras that are not alive.
 */
#include "Game/Presentation/Camera/CameraRectSetter.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/PlayerPrefs.h"

#include <algorithm>
#include <cmath>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}
} // namespace

ME::Rect CameraRectSetter::LoadRect()
{
    x = ME::PlayerPrefs::GetFloat(Text(kRectXKey), 0.0f);
    y = ME::PlayerPrefs::GetFloat(Text(kRectYKey), 0.0f);
    width = ME::PlayerPrefs::GetFloat(Text(kRectWidthKey), 1.0f);
    height = ME::PlayerPrefs::GetFloat(Text(kRectHeightKey), 1.0f);
    // The preferences are outside input: a rectangle without an area, or with a value that is not
    // a number, would leave every camera drawing nothing.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height) ||
        width <= 0.0f || height <= 0.0f)
    {
        ME::Debug::DebugLogWarningWithContext(Ref<System::Object>(Text(kUnusableRect)), Ref<ME::Object>(this));
        // One unusable value discards all four. A NaN could not be left to the clamps below: each
        // of their comparisons with it is false, so it would pass through unchanged.
        x = 0.0f;
        y = 0.0f;
        width = 1.0f;
        height = 1.0f;
    }
    // Every camera draws into the screen: the size between the calibration's smallest and the
    // full screen, the position so that the rectangle stays inside.
    width = std::clamp(width, kMinWidth, 1.0f);
    height = std::clamp(height, kMinHeight, 1.0f);
    // The size has to be clamped first, as the upper bound here comes from it: a saved x of 0.5
    // with a width of 0.9 becomes 0.1. A width of at most 1 also keeps that bound from falling
    // below 0, which std::clamp requires.
    x = std::clamp(x, 0.0f, 1.0f - width);
    y = std::clamp(y, 0.0f, 1.0f - height);
    return ME::RectCtor(x, y, width, height);
}

void CameraRectSetter::ApplyToAllCameras(float x, float y, float width, float height)
{
    const ME::Rect rect = ME::RectCtor(x, y, width, height);
    Ref<ME::Camera::CameraArray> cameras = ME::Camera::get_allCameras();
    for (Ref<ME::Camera> camera : *cameras)
    {
        if (!ME::EngineObjectIsAlive(Ref<ME::Object>(camera.Get())))
            continue;
        Ref<System::String> name = camera->get_gameObject()->get_name();
        // A camera whose name is null counts as not excluded.
        if (!name.IsNull() && name->ToUTF8() == kExcludedCameraName)
            continue;
        ApplyToCamera(camera, rect);
    }
}

void CameraRectSetter::ApplyToGameObjects(Ref<GameObjectList> objects, ME::Rect rect)
{
    if (objects.IsNull())
        return;
    for (int32_t i = 0; i < objects->get_Count(); ++i)
        ApplyToGameObject(objects->get_Item(i), rect);
}

void CameraRectSetter::ApplyToGameObject(Ref<ME::GameObject> object, ME::Rect rect)
{
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(object.Get())))
        ApplyToCamera(object->GetComponent<ME::Camera>(), rect);
}

void CameraRectSetter::ApplyToCamera(Ref<ME::Camera> camera, ME::Rect rect)
{
    // Callers pass on whatever component they found, so an object without a camera ends here with
    // no effect.
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(camera.Get())))
        camera->set_rect(rect);
}

void CameraRectSetter::ReloadAndApply()
{
    LoadRect();
    ApplyToAllCameras(x, y, width, height);
}

void CameraRectSetter::ApplyStored()
{
    ApplyToAllCameras(x, y, width, height);
}

void CameraRectSetter::OnLevelWasLoaded(int32_t)
{
    ReloadAndApply();
}

void CameraRectSetter::OnApplicationFocus(bool focused)
{
    if (focused)
        ApplyStored();
}

namespace
{
Ref<System::Collections::IEnumerator> RectSetUp(Ref<CameraRectSetter> setter)
{
    // The empty step asks for no dependencies; the cameras are touched only when the routine is
    // resumed after it.
    co_yield Tarnwell::InjectableBehaviour::AsRoutineStep(Tarnwell::InjectableBehaviour::Empty());
    setter->ReloadAndApply();
}
} // namespace

Ref<Tarnwell::DependencySet> CameraRectSetter::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&RectSetUp>(Ref<CameraRectSetter>(this)).GetObject());
}

} // namespace Game
