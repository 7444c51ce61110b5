/*
 * Makes run-time objects through one routine, Spawn, which the three public makers call with a
 * delegate that supplies the object: two take an instance from Poolable, the third hands back an
 * object just constructed. Spawn switches the template off, obtains the instance, places and names
 * it, and only then passes it on for activation. The template's active flag is changed on the
 * shared template itself, so both the normal and the failing path put it back. The remaining
 * helpers work on names and component lists.
 */
#include "Game/Framework/Objects/GameObjectHelpers.h"

#include "Game/Framework/Injection/InjectionManager.h"
#include "Game/Framework/Objects/Poolable.h"
#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/Text/ManagedNumberParsing.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::GameObject;
using MirelEngine::Transform;
using System::String;
using System::StringComparison;

namespace
{
using System::Collections::IEnumerator;

// The text after the prefix (compared ignoring case), at least one character; otherwise
// InvalidOperationException with the message and the quoted name.
Ref<String> AfterNamePrefix(const Ref<MirelEngine::Object>& object, const char* prefix, const char* mismatch)
{
    Ref<String> name = object->get_name();
    Ref<String> expected = String::New(prefix);
    // The null test comes first because the others read the name. With the seven-character prefix
    // "Number_", "number_5" passes and leaves "5", while "Number_" alone is refused, as its length
    // 7 is not above 7.
    if (name.IsNull() || name->get_Length() <= expected->get_Length() ||
        !name->StartsWith(expected, StringComparison::OrdinalIgnoreCase))
    {
        Ref<String> message = String::Concat(Ref<String>(String::New(mismatch)), StringHelpers::Quote(name));
        SR::RuntimeApiRaiseException(SR::New<System::InvalidOperationException>(message));
    }
    return name->Substring(expected->get_Length());
}

// A coroutine, so its body runs only as the walk advances; the by-value parameters keep the array
// and the type referenced until then. The callers fetch the array when they are called, so a
// component added between the call and the walk is not visited.
Ref<IEnumerator> WalkComponentsOfType(Ref<MirelEngine::Component::ComponentArray> components, Ref<System::Type> type)
{
    SR::RuntimeClass* wanted = type->GetRuntimeClassOfType();
    const int32_t count = components->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<MirelEngine::Component> component = (*components)[i];
        if (component && SR::RuntimeApiClassIsSubclassOf(component->GetRuntimeClass(), wanted, true))
            co_yield component.Get();
    }
}

Ref<GameObject> FromPool(Ref<GameObject> template_)
{
    return Poolable::Instantiate(template_);
}
} // namespace

Ref<String> GameObjectHelpers::WithRuntimePrefix(Ref<String> text)
{
    return String::Concat(String::New(kRuntimeNamePrefix), text);
}

// Reads the name as it stands: unlike ApplyRuntimeName it keeps a clone suffix, may double the
// prefix and leaves the object unchanged.
Ref<String> GameObjectHelpers::RuntimeName(Ref<MirelEngine::GameObject> gameObject)
{
    return WithRuntimePrefix(gameObject->get_name());
}

void GameObjectHelpers::ApplyRuntimeName(Ref<MirelEngine::GameObject> gameObject)
{
    Ref<String> name = gameObject->get_name();
    Ref<String> suffix = String::New(kCloneSuffix);
    // One suffix is cut per call, so a name ending in two keeps the first. Both tests are ordinal,
    // so a prefix in other letter case does not count and another is put in front.
    if (name->EndsWith(suffix, StringComparison::Ordinal))
        name = name->Substring(0, name->get_Length() - suffix->get_Length());
    Ref<String> prefix = String::New(kRuntimeNamePrefix);
    if (!name->StartsWith(prefix, StringComparison::Ordinal))
        name = String::Concat(prefix, name);
    gameObject->set_name(name);
}

// The two nested handlers undo different things: the inner one closes the injection scope, the
// outer one restores the template's active flag. Both rethrow, so the caller still sees the
// failure.
Ref<GameObject> GameObjectHelpers::Spawn(Ref<GameObject> template_, Ref<Instantiator> instantiator,
                                         Ref<Transform> parent, OptionalVector3 position, OptionalQuaternion rotation,
                                         OptionalVector3 scale, Ref<String> name, SpawnActivation activation)
{
    // The template is inactive while it is copied, so the copy's components wake only once it is
    // placed, named and activated.
    const bool templateWasActive = template_->get_activeSelf();
    if (templateWasActive)
        template_->SetActive(false);
    Ref<GameObject> instance;
    try
    {
        NestingCounterToken scope = NestingCounter::Enter();
        try
        {
            instance = instantiator->Invoke(template_);
            Ref<Transform> transform = instance->get_transform();
            // Passing false keeps the local values instead of the world placement; without a
            // parent the instance stays where the delegate put it.
            if (parent)
                transform->SetParent(parent, false);
            // A RectTransform would take the position as its anchored position; the script side
            // has none yet, so every instance is placed by its local position.
            Ref<Transform> templateTransform = template_->get_transform();
            // All three values are written even when the caller gives none, so nothing of the
            // local transform the instance arrived with survives.
            transform->set_localPosition(position ? *position : templateTransform->get_localPosition());
            transform->set_localRotation(rotation ? *rotation : templateTransform->get_localRotation());
            transform->set_localScale(scale ? *scale : templateTransform->get_localScale());
            if (String::IsNullOrEmpty(name))
                ApplyRuntimeName(instance);
            else
                instance->set_name(name);
        }
        catch (...)
        {
            scope.Dispose();
            throw;
        }
        scope.Dispose();
        // Decided from the flag saved at the start, since the template itself is off by now:
        // LikeTemplate activates for a template that was on and does nothing for one that was off.
        // No branch switches an instance off, so Inactive leaves it as the delegate delivered it.
        if (activation == SpawnActivation::Active || (activation == SpawnActivation::LikeTemplate && templateWasActive))
            InjectionManager::ActivateDeferred(instance);
    }
    catch (...)
    {
        // The failure may have come after the template was destroyed or switched on again, so both
        // are checked before it is touched.
        if (templateWasActive && template_ && !template_->get_activeSelf())
            template_->SetActive(true);
        throw;
    }
    if (templateWasActive && !template_->get_activeSelf())
        template_->SetActive(true);
    return instance;
}

Ref<GameObject> GameObjectHelpers::Instantiate(Ref<GameObject> template_, Ref<Transform> parent,
                                               OptionalVector3 position, OptionalQuaternion rotation,
                                               OptionalVector3 scale, Ref<String> name, SpawnActivation activation)
{
    // Filled in before the call because Spawn takes an empty name as a request for the run-time
    // name; this is what sets the method apart from InstantiateNamed.
    if (String::IsNullOrEmpty(name))
        name = template_->get_name();
    if (instantiateFromPool.IsNull())
        instantiateFromPool = Instantiator::FromLambda(&FromPool);
    return Spawn(template_, instantiateFromPool, parent, position, rotation, scale, name, activation);
}

Ref<GameObject> GameObjectHelpers::InstantiateNamed(Ref<GameObject> template_, Ref<Transform> parent,
                                                    OptionalVector3 position, OptionalQuaternion rotation,
                                                    OptionalVector3 scale, Ref<String> name, SpawnActivation activation)
{
    // Made on first use and kept in a static field, so later calls reuse the delegate.
    if (instantiateNamedFromPool.IsNull())
        instantiateNamedFromPool = Instantiator::FromLambda(&FromPool);
    return Spawn(template_, instantiateNamedFromPool, parent, position, rotation, scale, name, activation);
}

Ref<GameObject> GameObjectHelpers::CreateChild(Ref<String> name, Ref<Transform> parent, OptionalVector3 position,
                                               OptionalQuaternion rotation, OptionalVector3 scale)
{
    Ref<GameObject> made = SR::New<GameObject>(name);
    if (identity.IsNull())
        identity = Instantiator::FromLambda([](Ref<GameObject> template_) { return template_; });
    // The new object is both template and instance here, so a position, rotation or scale left out
    // keeps the object's own local value. An empty name still takes Spawn's run-time naming
    // branch.
    return Spawn(made, identity, parent, position, rotation, scale, name, SpawnActivation::Active);
}

void GameObjectHelpers::Destroy(Ref<GameObject> gameObject)
{
    Poolable::Destroy(gameObject);
}

void GameObjectHelpers::DestroyNextFrame(Ref<GameObject> gameObject)
{
    Poolable::DestroyDeferred(gameObject);
}

Ref<System::Collections::IEnumerable> GameObjectHelpers::ComponentsOfType(Ref<GameObject> gameObject,
                                                                          Ref<System::Type> type)
{
    return SR::MakeEnumerable<&WalkComponentsOfType>(gameObject->GetComponents<MirelEngine::Component>(), type);
}

Ref<System::Collections::IEnumerable> GameObjectHelpers::ComponentsOfTypeInChildren(Ref<GameObject> gameObject,
                                                                                    Ref<System::Type> type)
{
    return SR::MakeEnumerable<&WalkComponentsOfType>(gameObject->GetComponentsInChildren<MirelEngine::Component>(false),
                                                     type);
}

// The prefix is checked before the parser runs, so the two kinds of failure stay apart: "Item_3"
// raises InvalidOperationException, "Number_x" gets past the prefix and raises FormatException.
int32_t GameObjectHelpers::NumberFromName(Ref<MirelEngine::Object> object)
{
    // Int32.Parse with the invariant culture: white space around and a leading sign.
    return SR::ParseInt32(
        AfterNamePrefix(object, FrameworkNames::kNumberNamePrefix, FrameworkNames::kNumberNameMismatch).Get(),
        System::Globalization::NumberStyles::Integer);
}

Ref<String> GameObjectHelpers::TextFromName(Ref<MirelEngine::Object> object)
{
    // Only the prefix is compared without case; the rest comes back exactly as written, so
    // "text_Gate" also gives "Gate".
    return AfterNamePrefix(object, FrameworkNames::kTextNamePrefix, FrameworkNames::kTextNameMismatch);
}
} // namespace Tarnwell
