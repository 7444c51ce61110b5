/*
 * Writes configured integers into value behaviours, on enable or on request. The setters get their
 * target by injection in DeclareDependencies, so an Apply or OnToggle that comes before injection
 * changes nothing.
 */
#include "Game/Online/Components/IntValueSetters.h"

#include "ScriptAPI/Core/Object.h"

namespace Game::Online
{
namespace ME = MirelEngine;

namespace
{
// An empty name looks the target up by type alone.
Ref<System::String> LookupName(const Ref<System::String>& name)
{
    return name.IsNull() || name->get_Length() == 0 ? Ref<System::String>() : name;
}

void SetIfFound(const Ref<IntValueBehaviour>& target, int32_t value)
{
    // The engine's own check is used because a reference can still be set after its object was
    // destroyed.
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(target.Get())))
        target->SetValue(value);
}
} // namespace

void InitialIntValue::OnEnableEx()
{
    // The base step runs first, so initialValue is written last and stands.
    IntValueBehaviour::OnEnableEx();
    SetValue(initialValue);
}

Ref<Tarnwell::DependencySet> IntValueSetter::DeclareDependencies()
{
    Ref<IntValueSetter> self(this);
    return Combine2(Empty(), Inject<IntValueBehaviour>(self, target, LookupName(targetName), false, false));
}

void IntValueSetter::Apply()
{
    SetIfFound(target, value);
}

Ref<Tarnwell::DependencySet> IntValueToggleSetter::DeclareDependencies()
{
    Ref<IntValueToggleSetter> self(this);
    return Combine2(Empty(), Inject<IntValueBehaviour>(self, target, LookupName(targetName), false, false));
}

void IntValueToggleSetter::OnToggle(bool on)
{
    // Turning off writes nothing, so among several toggles on one target the order of their on and
    // off events does not matter.
    if (on)
        SetIfFound(target, value);
}

Ref<Tarnwell::DependencySet> CachedIntValueSetter::DeclareDependencies()
{
    Ref<CachedIntValueSetter> self(this);
    return Combine2(CachedComponentBehaviour::DeclareDependencies(),
                    Inject<IntValueBehaviour>(self, target, LookupName(targetName), false, false));
}

void CachedIntValueSetter::Apply()
{
    SetIfFound(target, value);
}

} // namespace Game::Online
