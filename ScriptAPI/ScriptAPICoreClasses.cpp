/*
 * Registers the object model that the rest of the script API builds on. RegisterScriptAPIClasses
 * runs it before the other areas, so there is no earlier area to supply a base: a base of any
 * class here has to stand higher up in this same function.
 */
#include "ScriptAPI/ScriptAPIClassAreas.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Core/Transform.h"

namespace MirelEngine
{
namespace
{
using Mirel::ScriptRuntime::RegisterClass;
} // namespace

void RegisterScriptAPICoreClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The object model: objects, components and behaviours, transforms and game objects.
    Mirel::ScriptRuntime::RegisterEnum<HideFlags>(image);
    RegisterClass<Object>(image);
    // From Object down to MonoBehaviour the lines go from the general type to the specific one;
    // swapping two of them could put a class ahead of its base.
    RegisterClass<Component>(image);
    RegisterClass<Behaviour>(image);
    RegisterClass<MonoBehaviour>(image);
    Mirel::ScriptRuntime::RegisterEnum<Space>(image);
    RegisterClass<Transform>(image);
    RegisterClass<TransformChildEnumerator>(image);
    Mirel::ScriptRuntime::RegisterEnum<RectEdge>(image);
    Mirel::ScriptRuntime::RegisterEnum<RectAxis>(image);
    RegisterClass<RectTransform>(image);
    RegisterClass<GameObject>(image);
    Mirel::ScriptRuntime::RegisterEnum<SendMessageOptions>(image);
    Mirel::ScriptRuntime::RegisterEnum<PrimitiveType>(image);
}
} // namespace MirelEngine
