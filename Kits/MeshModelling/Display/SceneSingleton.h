#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"

#include <cstdint>

// The modelling kit's base of display components that a scene holds once (T is the deriving
// class): the instance is found or made on demand, and extra copies are removed. The instance in
// use is remembered per T; a destroyed one counts as absent, so a scene change makes it anew.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

template <class T>
class SceneSingleton : public MirelEngine::MonoBehaviour
{
    MIREL_GENERIC_CLASS(SceneSingleton, MirelEngine::MonoBehaviour, "Kits.MeshModelling", "SceneSingleton", T)
    MIREL_STATIC_FIELD_F(Ref<T>, current, Mirel::ScriptRuntime::kFieldPrivate);

    // The one instance; made on a new game object named after T's full type name when the scene
    // has none.
    static Ref<T> Instance()
    {
        Ref<T> found = FindInstance();
        if (!found.IsNull())
            return found;
        Ref<System::String> name = Mirel::ScriptRuntime::TypeOf<T>()->get_FullName();
        Ref<MirelEngine::GameObject> object(Mirel::ScriptRuntime::New<MirelEngine::GameObject>(name));
        Ref<T> made = object->AddComponent<T>();
        current = made;
        return made;
    }
    // The current instance, else the first found in the loaded scenes (every other one is
    // destroyed at once); null when there is none.
    static Ref<T> FindInstance()
    {
        if (IsCurrentAlive(current.Get()))
            return current.Get();
        current = Ref<T>();
        Ref<System::Array> found = MirelEngine::Object::FindObjectsOfType(Mirel::ScriptRuntime::TypeOf<T>());
        const int32_t count = found.IsNull() ? 0 : found->GetLength();
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<T> candidate = Mirel::ScriptRuntime::RefCast<T>(
                Ref<System::Object>(static_cast<System::Object**>(found->GetData())[i]));
            if (!IsCurrentAlive(candidate))
                continue;
            if (current.Get().IsNull())
                current = candidate;
            else
                MirelEngine::Object::ObjectDestroyImmediateOneArg(Ref<MirelEngine::Object>(candidate.Get()));
        }
        return current.Get();
    }
    static bool InstanceExists() { return !FindInstance().IsNull(); }
    MIREL_METHOD(Instance)
    MIREL_METHOD(FindInstance)
    MIREL_METHOD(InstanceExists)

    // The wake-up step of a derived component: the first becomes current, a later one goes at the
    // end of the frame.
    void ClaimInstance()
    {
        if (!IsCurrentAlive(current.Get()))
            current = Self();
        else if (current.Get().Get() != static_cast<System::Object*>(this))
            MirelEngine::Object::Destroy(Ref<MirelEngine::Object>(this), 0.0f);
    }
    void SetInstance() { current = Self(); }
    MIREL_METHOD(ClaimInstance)
    MIREL_METHOD(SetInstance)

private:
    static bool IsCurrentAlive(const Ref<T>& instance)
    {
        return MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(instance.Get()));
    }
    Ref<T> Self() { return Mirel::ScriptRuntime::RefCast<T>(Ref<System::Object>(static_cast<System::Object*>(this))); }
};
} // namespace Kits::MeshModelling
