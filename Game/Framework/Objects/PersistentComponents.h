#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"

// Components that live on their own object for the whole run, across scene loads. Main thread
// only.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class PersistentComponents final : public System::Object
{
    MIREL_CLASS(PersistentComponents, System::Object, "Tarnwell", "PersistentComponents")

    static constexpr const char* kCreateFailedText = "PersistentComponents: could not create the component: ";

    // With searchFirst, the first live T in the loaded scenes when there is one; otherwise a T on
    // a new object of the name that survives scene loads. An engine refusal while creating is a
    // warning and a null result; other failures propagate.
    template <class T>
    static Ref<T> FindOrCreate(Ref<System::String> name, bool searchFirst)
    {
        if (searchFirst)
        {
            Ref<System::TypeArrayOf<T>> found = MirelEngine::Object::FindObjectsOfType<T>();
            if (!found.IsNull() && found->GetLength() > 0 && (*found)[0])
                return (*found)[0];
        }
        try
        {
            Ref<MirelEngine::GameObject> host(Mirel::ScriptRuntime::New<MirelEngine::GameObject>(name));
            Ref<T> component = host->AddComponent<T>();
            MirelEngine::Object::DontDestroyOnLoad(host);
            return component;
        }
        catch (const Mirel::ScriptRuntime::ManagedException& raised)
        {
            MirelEngine::MirelException* refusal = raised.As<MirelEngine::MirelException>();
            if (refusal == nullptr)
                throw;
            MirelEngine::Debug::DebugLogWarningMessage(
                System::String::Concat(System::String::New(kCreateFailedText), refusal->get_Message()));
            return nullptr;
        }
    }
};

} // namespace Tarnwell
