/*
 * Makes sure an input source exists: the singleton check guards the instantiation, while the
 * removal of this object lies outside it and runs in either case.
 */
#include "Kits/Gestures/Classic/ZavodeRererivaInitializer.h"

#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace ClassicGestures
{
namespace ME = MirelEngine;

void ZavodeRererivaInitializer::Awake()
{
    if (ZavodeRereriva::get_Instance().IsNull())
    {
        Ref<ME::GameObject> prefab = ME::Application::get_isEditor() ? editorPrefab : devicePrefab;
        // Checked before the name is read, so an unset or destroyed prefab is never dereferenced;
        // Instantiate then gets a null reference, and its exception skips everything below,
        // leaving this object in place.
        const bool alive = ME::EngineObjectIsAlive(Ref<ME::Object>(prefab.Get()));
        Ref<System::String> name = alive ? prefab->get_name() : System::String::New("");
        ME::Debug::DebugLogMessage(
            Ref<System::Object>(System::String::New((std::string(kCreatingLine) + name->ToUTF8()).c_str())));
        Ref<ME::GameObject> made = ME::Object::Instantiate<ME::GameObject>(alive ? prefab : Ref<ME::GameObject>());
        made->set_name(name);
        if (makePersistent)
            ME::Object::DontDestroyOnLoad(Ref<ME::Object>(made.Get()));
    }
    ME::Object::Destroy(Ref<ME::Object>(get_gameObject().Get()), 0.0f);
}

} // namespace ClassicGestures
