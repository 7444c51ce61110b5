/*
 * Ties the controller to engine-wide state: quality settings, main camera, time scale and
 * renderers. ApplyQualityTier turns the current quality level into fields that other methods read,
 * such as the choice of link prefabs. FrameUpdate does the recurring work: it feeds the frame-rate
 * governor and passes the camera's rendering path on to a material flag. Several methods test
 * engine objects with IsAlive and do nothing when one is gone; ScreenToGrid and
 * GetCombinedColliderBounds need theirs in place.
 */
#include "Game/Bridge/BuildingController.h"

#include "Game/Bridge/GridMath.h"
#include "Game/Bridge/LevelSetupRoutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/QualitySettings.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Plane.h"
#include "ScriptAPI/Math/Ray.h"
#include "ScriptAPI/Physics/Collider.h"
#include "Game/Framework/Components/GridPlane.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/UI/Input/DynamicFrameRate.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Object.h"

#include <string>

// The controller's scene-level duties: its start-up (the level set-up) and disable hook, the
// quality tier, the camera's near plane, the frame-rate governor's inputs, the platform switch of
// one named object, the saved time scale and the conversion from screen to grid.
namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
constexpr const char* kNoMainCamera = "BuildingController: no main camera";
constexpr const char* kUnknownQualityLevel = "No quality level is named ";
// The engine's forward rendering path.
constexpr int32_t kForwardRenderingPath = 1;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// The platforms on which the switch reads the other way round.
bool IsFlagInverted(ME::RuntimePlatform platform)
{
    switch (platform)
    {
    case ME::RuntimePlatform::OSXEditor:
    case ME::RuntimePlatform::OSXPlayer:
    case ME::RuntimePlatform::OSXWebPlayer:
    case ME::RuntimePlatform::LinuxPlayer:
        return true;
    default:
        return false;
    }
}
} // namespace

Ref<Tarnwell::DependencySet> BuildingController::DeclareDependencies()
{
    // The dependency set is the level set-up routine itself, wrapped as an enumerable.
    // GetLevelSetupRoutine hands out the same routine as an enumerator.
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&LevelSetup::Run>(Ref<BuildingController>(this)).GetObject());
}

Ref<System::Collections::IEnumerator> BuildingController::GetLevelSetupRoutine()
{
    return LevelSetup::Run(Ref<BuildingController>(this));
}

void BuildingController::OnDisableEx()
{
    // Either object may already be destroyed when this hook runs, so each is tested on its own and
    // a missing one does not hold up the other's clean-up.
    if (IsAlive(Ref<ME::Object>(levelState.Get())))
        LevelSetup::RemoveHandlers(Ref<BuildingController>(this), levelState);
    if (IsAlive(Ref<ME::Object>(frameRateGovernor.Get())))
        frameRateGovernor->SetHigh();
}

// --- Quality ---

int32_t BuildingController::GetQualityTier()
{
    // The tier is found by the level's name, not its index, so the project may list its levels in
    // another order than kQualityLevelNames. An empty or unknown name counts as tier 0.
    const int32_t index = ME::QualitySettings::GetQualityLevel();
    Ref<ME::QualitySettings::Names> names = ME::QualitySettings::get_names();
    Ref<System::String> name = (*names)[index];
    if (System::String::IsNullOrEmpty(name))
        return 0;
    const std::string text = name->ToUTF8();
    for (int32_t tier = 0; tier < kQualityLevelCount; ++tier)
        if (text == kQualityLevelNames[tier])
            return tier;
    return 0;
}

void BuildingController::SetQualityLevelByName(QualityLevel level)
{
    const int32_t value = static_cast<int32_t>(level);
    // A value outside the table becomes its own digits, so 9 is searched for as "9" when the table
    // is shorter, and the error message can still show what was asked for.
    const std::string wanted =
        value >= 0 && value < kQualityLevelCount ? kQualityLevelNames[value] : std::to_string(value);
    Ref<ME::QualitySettings::Names> names = ME::QualitySettings::get_names();
    for (int32_t i = 0; i < names->GetLength(); ++i)
    {
        Ref<System::String> name = (*names)[i];
        if (!name.IsNull() && name->ToUTF8() == wanted)
        {
            ME::QualitySettings::SetQualityLevel(i, true);
            return;
        }
    }
    ME::Debug::DebugLogErrorMessage(Ref<System::Object>(System::String::New((kUnknownQualityLevel + wanted).c_str())));
}

void BuildingController::ApplyQualityTier()
{
    useVertexColours = true;
    const int32_t tier = GetQualityTier();
    // Tier 3 and above give mode 0, tier 2 gives 1, and tiers 0 and 1 give 2. A level with an
    // unknown name therefore ends in mode 2.
    brokenPartMode = tier >= 3 ? 0 : tier == 2 ? 1 : 2;
}

// --- Time scale, renderers, the platform switch ---

void BuildingController::SaveTimeScale()
{
    // Zero stands for "nothing saved yet", so a second call does not overwrite the first value. If
    // the scale is 0 at the time of saving, the next call reads it again.
    if (savedTimeScale == 0.0f)
        savedTimeScale = ME::Time::get_timeScale();
}

void BuildingController::DisableRenderer(Ref<ME::GameObject> gameObject)
{
    if (!IsAlive(Ref<ME::Object>(gameObject.Get())))
        return;
    Ref<ME::Renderer> renderer = gameObject->GetComponent<ME::Renderer>();
    if (IsAlive(Ref<ME::Object>(renderer.Get())))
        renderer->set_enabled(false);
}

void BuildingController::SetPlatformMaterialFlag(bool flag)
{
    if (!IsAlive(Ref<ME::Object>(platformMaterialObject.Get())))
        return;
    // On an inverted platform a true flag is written as 0.0 and a false one as 1.0; elsewhere true
    // is 1.0.
    if (IsFlagInverted(ME::Application::get_platform()))
        flag = !flag;
    Ref<ME::Renderer> renderer = platformMaterialObject->GetComponent<ME::Renderer>();
    if (!IsAlive(Ref<ME::Object>(renderer.Get())))
        return;
    Ref<ME::Material> material = renderer->get_material();
    if (!material.IsNull())
        material->SetFloat(Text(kPlatformFlagProperty), flag ? 1.0f : 0.0f);
}

// --- Services and bounds ---

Ref<ME::Component> BuildingController::GetCachedService()
{
    // The scene search runs only when the cached object is missing or destroyed. If it finds
    // nothing, the result is null and the next call searches again.
    if (!IsAlive(Ref<ME::Object>(cachedService.Get())))
        cachedService = ME::Object::FindObjectOfType<LevelStateMachine>();
    return cachedService;
}

ME::Bounds BuildingController::GetCombinedColliderBounds(Ref<ME::GameObject> gameObject)
{
    ME::Bounds bounds{};
    // The box starts as a single point at the object's position, so that position stays inside the
    // result. With the object at x 0 and one collider from 4 to 6, the bounds run from 0 to 6;
    // without colliders they have no size.
    bounds.BoundsSetCenter(gameObject->get_transform()->get_position());
    bounds.BoundsSetExtents(ME::Vector3{0.0f, 0.0f, 0.0f});
    Ref<System::TypeArrayOf<ME::Collider>> colliders = gameObject->GetComponentsInChildren<ME::Collider>();
    for (int32_t i = 0; i < colliders->GetLength(); ++i)
        bounds.BoundsEncapsulateBounds((*colliders)[i]->get_bounds());
    return bounds;
}

// --- The frame, the camera and the screen ---

void BuildingController::FrameUpdate()
{
    // The governor comes before the camera test, so it is updated even in a frame without a main
    // camera.
    if (IsAlive(Ref<ME::Object>(frameRateGovernor.Get())))
        frameRateGovernor->UpdateRate(isSimulating, dragActive, 0.0f);
    Ref<ME::Camera> camera = ME::Camera::get_main();
    if (!IsAlive(Ref<ME::Object>(camera.Get())))
    {
        ME::Debug::DebugLogMessage(Ref<System::Object>(Text(kNoMainCamera).Get()));
        return;
    }
    SetPlatformMaterialFlag(camera->get_actualRenderingPath() == kForwardRenderingPath);
}

void BuildingController::SetNearClipPlane()
{
    Ref<ME::Camera> camera = ME::Camera::get_main();
    if (IsAlive(Ref<ME::Object>(camera.Get())))
        camera->set_nearClipPlane(kNearClipPlane);
}

ME::Vector2 BuildingController::ScreenToGrid(float x, float y)
{
    const ME::Ray ray = ME::Camera::get_main()->ScreenPointToRay(ME::Vector3{x, y, 0.0f});
    const float planeZ = buildPlane->get_transform()->get_position().z;
    float enter = 0.0f;
    // The build plane faces along z, so its z position alone defines it. PlaneRaycast puts the
    // distance along the ray into enter: a ray going straight down the z axis from z 10 to a plane
    // at z 0 gives 10, and the point there is converted to the grid.
    ME::PlaneCtor(ME::Vector3{0.0f, 0.0f, 1.0f}, ME::Vector3{0.0f, 0.0f, planeZ}).PlaneRaycast(ray, enter);
    return GridMath::WorldToGrid(ray.RayGetPoint(enter));
}

} // namespace Game
