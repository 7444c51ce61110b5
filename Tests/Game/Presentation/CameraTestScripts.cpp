/*
 * Implements the recording camera controller and registers the camera suites' four doubles with
 * the script runtime.
 */
#include "Tests/Game/Presentation/CameraTestScripts.h"

#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Time.h"

namespace camera_test
{
BuildCameraControllerDouble::BuildCameraControllerDouble()
{
    // Created here so that tests can count or clear the lists before the first pan.
    pans = Mirel::ScriptRuntime::New<System::Collections::Generic::List<MirelEngine::Vector2>>();
    panTimes = Mirel::ScriptRuntime::New<System::Collections::Generic::List<float>>();
}

void BuildCameraControllerDouble::Pan(MirelEngine::Vector2 gridDelta)
{
    // Both lists grow together: entry i of panTimes is the time of entry i of pans.
    pans->Add(gridDelta);
    panTimes->Add(MirelEngine::Time::get_fixedTime());
}

void RegisterCameraTestClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterClass<PointerOverUiDouble>(image);
    Mirel::ScriptRuntime::RegisterClass<JointEditingDouble>(image);
    Mirel::ScriptRuntime::RegisterClass<BuildingInputDouble>(image);
    Mirel::ScriptRuntime::RegisterClass<BuildCameraControllerDouble>(image);
}
} // namespace camera_test
