#include "ScriptAPI/ScriptAPIAssembly.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/LayerMask.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Core/UnhandledExceptionHandler.h"
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Plane.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Math/Rect.h"

namespace MirelEngine
{
namespace
{
using Mirel::ScriptRuntime::RegisterClass;

// The one list of the assembly's classes, bases before the classes that derive from them.
void RegisterScriptAPIClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterEnum<HideFlags>(image);
    RegisterClass<Object>(image);
    RegisterClass<Component>(image);
    RegisterClass<Behaviour>(image);
    RegisterClass<MonoBehaviour>(image);
    RegisterClass<Transform>(image);
    RegisterClass<GameObject>(image);

    RegisterClass<Vector2>(image);
    RegisterClass<Vector3>(image);
    RegisterClass<Vector4>(image);
    RegisterClass<Quaternion>(image);
    RegisterClass<Matrix4x4>(image);
    RegisterClass<Mathf>(image);
    RegisterClass<Random>(image);
    RegisterClass<Color>(image);
    RegisterClass<Color32>(image);
    RegisterClass<Bounds>(image);
    RegisterClass<Rect>(image);
    RegisterClass<Ray>(image);
    RegisterClass<Plane>(image);
    RegisterClass<LayerMask>(image);
    RegisterClass<Time>(image);

    Mirel::ScriptRuntime::RegisterEnum<LogType>(image);
    RegisterClass<ILogOutput>(image);
    RegisterClass<IScriptLogger>(image);
    RegisterClass<ScriptLogger>(image);
    RegisterClass<DebugLogHandler>(image);
    RegisterClass<Debug>(image);
    RegisterClass<Application>(image);
    RegisterClass<UnhandledExceptionHandler>(image);
}
} // namespace

void RegisterScriptAPIAssembly()
{
    Mirel::ScriptRuntime::RuntimeApiRegisterAssembly("MirelEngine.dll", &RegisterScriptAPIClasses);
}

} // namespace MirelEngine
