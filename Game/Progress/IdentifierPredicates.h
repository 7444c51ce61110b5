#pragma once

#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// A lookup predicate over records that carry an id text (the level and world definitions): true for
// a record whose id equals the captured one, ordinally; a null record never matches, and a null
// captured id matches the records without an id. Any thread, one at a time.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

template <class T>
class IdEquals final : public System::Object
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(IdEquals, System::Object, "Game", "IdEquals", T)
    using Predicate = Mirel::ScriptRuntime::Delegate<bool(Ref<T>)>;

    IdEquals() = default;
    explicit IdEquals(Ref<System::String> captured) : id(captured) {}

    MIREL_FIELD(Ref<System::String>, id);

    bool Invoke(Ref<T> record) { return !record.IsNull() && System::String::Equals(record->id, id); }
    MIREL_METHOD(Invoke)

    Ref<Predicate> AsPredicate() { return Predicate::template Bind<&IdEquals::Invoke>(Ref<IdEquals>(this)); }
    MIREL_METHOD(AsPredicate)
};

} // namespace Game
