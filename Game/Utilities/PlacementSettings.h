#pragma once

#include "Game/Framework/Injection/Singleton.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// Two types that scenes beside the prefab placeholders may name and that hold no behaviour of
// their own: a settings record whose fields start at fixed defaults, and a component that finds
// the value of an owner's entry under one fixed key. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class PlacementSettings final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PlacementSettings, System::Object, "Game", "PlacementSettings")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    PlacementSettings() = default;

    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(float, offset) = 0.0f;
    MIREL_FIELD(float, minimumScale) = 0.5f;
    MIREL_FIELD(float, maximumScale) = 1.5f;
    MIREL_FIELD(bool, enabled) = true;
    MIREL_FIELD(int32_t, order) = 0;
    MIREL_FIELD(float, weight) = 1.0f;
    MIREL_FIELD(bool, visible) = true;
};

class DefaultEntryLookup final : public Tarnwell::SingletonComponent<DefaultEntryLookup>
{
    MIREL_CLASS(DefaultEntryLookup, Tarnwell::SingletonComponent<DefaultEntryLookup>, "Game", "DefaultEntryLookup")

    static constexpr const char* kEntryKey = "Default";
    static constexpr const char* kNoEntry = "Sequence contains no matching element";

    // The value of the owner's first entry keyed kEntryKey (ordinal), through value and as the
    // result. No such entry raises InvalidOperationException; a missing owner, or one without an
    // entry list, NullReferenceException.
    static Ref<System::String> Lookup(Ref<Tarnwell::KeyedValues> owner, Ref<System::String>& value);
    MIREL_METHOD(Lookup)
};

} // namespace Game
