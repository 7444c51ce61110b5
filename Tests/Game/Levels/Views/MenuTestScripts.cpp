/*
 * Provides a text source that answers from a dictionary, and a script manager that occupies the
 * global manager slot for the length of a test. InstallScriptManager returns the manager it made,
 * and that value must be handed to UninstallScriptManager to undo the set-up.
 */
#include "Tests/Game/Levels/Views/MenuTestScripts.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Tests/Game/Levels/LevelTestScripts.h"

namespace menu_test
{
namespace SR = Mirel::ScriptRuntime;

TextsDouble::TextsDouble() : LocalizationService()
{
    // GetText and Set use the map without a null check, so it must exist from construction on.
    texts = TextMap::New();
}

Ref<System::String> TextsDouble::GetText(Ref<System::String> key)
{
    Ref<System::String> text;
    if (texts->TryGetValue(key, text))
        return text;
    return key;
}

void TextsDouble::Set(const char* key, const char* text)
{
    texts->Set(Ref<System::String>(System::String::New(key)), Ref<System::String>(System::String::New(text)));
}

void* InstallScriptManager(std::initializer_list<SR::RuntimeClass*> classes)
{
    if (GetMonoManager() != nullptr)
        return nullptr;
    ::Object* manager = ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    SetGlobalManager(kManagerMonoManager, manager);
    // The manager is not started, so it cannot find the classes by name: each script is linked to
    // its class here.
    for (SR::RuntimeClass* klass : classes)
        CreateMonoScriptForClass(klass)->Rebuild(klass);
    return manager;
}

void UninstallScriptManager(void* installed)
{
    if (installed == nullptr)
        return;
    auto* manager = static_cast<MonoManager*>(installed);
    for (InstanceID id : manager->GetRegisteredScriptIDs())
        if (::Object* script = FindObjectInInstanceIDMap(id))
            DestroySingleObject(script);
    // The slot is emptied before the manager is destroyed, so it never points to a dead object,
    // and the next install finds it free.
    SetGlobalManager(kManagerMonoManager, nullptr);
    DestroySingleObject(manager);
}

void RegisterMenuTestClasses(SR::AssemblyImage* image)
{
    level_test::RegisterLevelTestClasses(image);
    SR::RegisterClass<TextsDouble>(image);
}

} // namespace menu_test
