#include "Game/Framework/Objects/GameObjectHelpers.h"

#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/GameObject.h"

namespace Tarnwell
{
using System::String;
using System::StringComparison;

Ref<String> GameObjectHelpers::WithRuntimePrefix(Ref<String> text)
{
    return String::Concat(String::New(kRuntimeNamePrefix), text);
}

Ref<String> GameObjectHelpers::RuntimeName(Ref<MirelEngine::GameObject> gameObject)
{
    return WithRuntimePrefix(gameObject->get_name());
}

void GameObjectHelpers::ApplyRuntimeName(Ref<MirelEngine::GameObject> gameObject)
{
    Ref<String> name = gameObject->get_name();
    Ref<String> suffix = String::New(kCloneSuffix);
    if (name->EndsWith(suffix, StringComparison::Ordinal))
        name = name->Substring(0, name->get_Length() - suffix->get_Length());
    Ref<String> prefix = String::New(kRuntimeNamePrefix);
    if (!name->StartsWith(prefix, StringComparison::Ordinal))
        name = String::Concat(prefix, name);
    gameObject->set_name(name);
}
} // namespace Tarnwell
