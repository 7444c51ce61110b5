/*
 * Registers the math values, the layer mask and the time classes. RegisterScriptAPIClasses runs it
 * fifth, after the core, physics, graphics and scripting areas and before the application one. It
 * uses RegisterClass throughout, with no enumerations, and leaves nothing behind but the records
 * in the image.
 */
#include "ScriptAPI/ScriptAPIClassAreas.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/LayerMask.h"
#include "ScriptAPI/Core/ScriptClock.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Plane.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Math/Ray.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Math/Vector4.h"

namespace MirelEngine
{
namespace
{
using Mirel::ScriptRuntime::RegisterClass;
} // namespace

void RegisterScriptAPIMathClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The math values, time and the script clock.
    RegisterClass<Vector2>(image);
    RegisterClass<Vector3>(image);
    RegisterClass<Vector4>(image);
    RegisterClass<Quaternion>(image);
    RegisterClass<Matrix4x4>(image);
    RegisterClass<Mathf>(image);
    RegisterClass<Random>(image);
    RegisterClass<Color>(image);
    // Color32 is a separate type from Color, not another form of it, so each has its own line.
    RegisterClass<Color32>(image);
    RegisterClass<Bounds>(image);
    RegisterClass<Rect>(image);
    RegisterClass<Ray>(image);
    RegisterClass<Plane>(image);
    RegisterClass<LayerMask>(image);
    // Time and the script clock close the area, so a type added below them lands directly before
    // the application area's first record.
    RegisterClass<Time>(image);
    RegisterClass<ScriptClock>(image);
}
} // namespace MirelEngine
