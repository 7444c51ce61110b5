#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// A list of named entries that a scene fills in, looked up by name. Main thread only.
namespace Tarnwell
{

// An entry of a NamedEntryList; entries of other lists derive from it and add their data after
// the name.
class NamedEntry : public System::Object
{
    MIREL_CLASS(NamedEntry, System::Object, "Tarnwell", "NamedEntry")
    MIREL_FIELD(Ref<System::String>, name);
};

class NamedEntryList : public InjectableBehaviour
{
    MIREL_CLASS(NamedEntryList, InjectableBehaviour, "Tarnwell", "NamedEntryList")

    using EntryArray = Mirel::ScriptRuntime::ManagedArray<Ref<NamedEntry>>;

    MIREL_FIELD(Ref<EntryArray>, entries);

    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    // The first entry whose name equals the name, unit by unit, or null. A missing array or entry
    // raises NullReferenceException.
    Ref<NamedEntry> Find(Ref<System::String> name)
    {
        for (const Ref<NamedEntry>& entry : *entries)
            if (System::String::Equals(entry->name, name, System::StringComparison::Ordinal))
                return entry;
        return nullptr;
    }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(Find)
};

} // namespace Tarnwell
