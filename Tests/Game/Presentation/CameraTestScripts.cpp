#include "Tests/Game/Presentation/CameraTestScripts.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace camera_test
{
void RegisterCameraTestClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterClass<PointerOverUiDouble>(image);
    Mirel::ScriptRuntime::RegisterClass<JointEditingDouble>(image);
    Mirel::ScriptRuntime::RegisterClass<BuildingInputDouble>(image);
}
} // namespace camera_test
