#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/ScriptRuntime/Text/ManagedStringBuilder.h"
#include "ScriptAPI/Core/Component.h"

// Bases without behaviour of their own beside the online services: a plain object that small
// classes of other areas derive from, and the REST/JSON kit's demonstration interface base, whose
// constructor prepares the text builder and the field map its requests are written with, with the
// component over it that adds nothing. Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

class PlainBase : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PlainBase, System::Object, "Game.Online", "PlainBase")
    PlainBase() = default;
};

class RestJsonInterfaceBase : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RestJsonInterfaceBase, MirelEngine::MonoBehaviour, "Game.Online",
                                    "RestJsonInterfaceBase")
    using FieldMap = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::String>>;

    RestJsonInterfaceBase()
        : text(Mirel::ScriptRuntime::New<System::Text::StringBuilder>()), fields(FieldMap::New())
    {
    }

    MIREL_FIELD(Ref<System::Text::StringBuilder>, text);
    MIREL_FIELD(Ref<FieldMap>, fields);
};

class RestJsonInterface final : public RestJsonInterfaceBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RestJsonInterface, RestJsonInterfaceBase, "Game.Online", "RestJsonInterface")
    RestJsonInterface() = default;
};

} // namespace Game::Online
