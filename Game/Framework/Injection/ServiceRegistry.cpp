/*
 * Finds a service for a requester by type and optional name. A lookup tries the registered
 * singletons, then asks the sources for candidates at the starting transform, at each parent above
 * it and last at a null level that stands for the scene root. ServiceProvider is a source that
 * offers components gathered from its own object to lookups passing its parent. The singletons and
 * sources are shared lists made on first use, and their order decides between equal matches.
 */
#include "Game/Framework/Injection/ServiceRegistry.h"

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
constexpr const char* kDuplicateSingletonPrefix = "A singleton of class ";
constexpr const char* kDuplicateSingletonMiddle = " is already registered on ";

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// An engine object whose native object is gone is no candidate at all.
bool IsDead(System::Object* candidate)
{
    // Anything that is not an engine object casts to null here and so never counts as dead.
    Ref<MirelEngine::Object> engineObject = SR::RefCast<MirelEngine::Object>(Ref<System::Object>(candidate));
    return !engineObject.IsNull() && !MirelEngine::EngineObjectIsAlive(engineObject);
}

bool IsOfClass(System::Object* candidate, SR::RuntimeClass* klass)
{
    return SR::RuntimeApiClassIsSubclassOf(candidate->GetRuntimeClass(), klass, true);
}
} // namespace

// Offers the components on the level's own object. The null level and a destroyed transform give
// null, which sends the search on to the next source.
Ref<ServiceCandidates> DefaultServiceSource::GetCandidates(Ref<MirelEngine::Transform> level)
{
    if (!MirelEngine::EngineObjectIsAlive(level))
        return nullptr;
    Ref<MirelEngine::GameObject::ComponentArray> components =
        level->get_gameObject()->GetComponents(SR::TypeOf<MirelEngine::Component>());
    const int32_t count = components.IsNull() ? 0 : components->GetLength();
    Ref<ServiceCandidates> candidates = ServiceCandidates::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*candidates)[i] = Ref<System::Object>((*components)[i].GetObject());
    return candidates;
}

ServiceRegistry::SourceList& ServiceRegistry::Sources()
{
    // Both lists are made together, so one test covers them. The default source goes in first and
    // is therefore asked before sources registered later.
    if (sources.IsNull())
    {
        sources = SourceList::New();
        singletons = SingletonList::New();
        sources->Add(Ref<IServiceSource>::FromObject(SR::New<DefaultServiceSource>()));
    }
    return *sources;
}

ServiceRegistry::SingletonList& ServiceRegistry::Singletons()
{
    // Called for its side effect of making the singleton list.
    Sources();
    return *singletons;
}

void ServiceRegistry::RegisterSource(Ref<IServiceSource> source)
{
    SourceList& list = Sources();
    // ServiceProvider registers from its constructor and again from OnEnable; without this test it
    // would be listed twice and one removal would leave an entry behind.
    for (int32_t i = 0; i < list.Count(); ++i)
        if (list[i].GetObject() == source.GetObject())
            return;
    list.Add(source);
}

void ServiceRegistry::UnregisterSource(Ref<IServiceSource> source)
{
    SourceList& list = Sources();
    // A source that is not listed is ignored, so OnDestroy can repeat the removal made by
    // OnDisable.
    for (int32_t i = 0; i < list.Count(); ++i)
        if (list[i].GetObject() == source.GetObject())
        {
            list.RemoveAt(i);
            return;
        }
}

void ServiceRegistry::RegisterSingleton(Ref<InjectableBehaviour> behaviour)
{
    if (behaviour.IsNull())
        SR::ThrowNullReference();
    SingletonList& list = Singletons();
    SR::RuntimeClass* klass = behaviour->GetRuntimeClass();
    for (int32_t i = 0; i < list.Count(); ++i)
    {
        Ref<InjectableBehaviour> registered = list[i];
        // Only the same runtime class is a duplicate. A base class and its subclass can both be
        // registered, and a lookup for the base takes the earlier one.
        if (registered.IsNull() || registered->GetRuntimeClass() != klass)
            continue;
        Ref<MirelEngine::GameObject> registeredObject = registered->get_gameObject();
        Ref<System::String> message =
            System::String::Concat(Text(kDuplicateSingletonPrefix), behaviour->GetType()->get_FullName(),
                                   Text(kDuplicateSingletonMiddle),
                                   MirelEngine::EngineObjectIsAlive(registeredObject) ? registeredObject->get_name()
                                                                                      : Text("null"));
        // The earlier registration stands and the newcomer is left out.
        MirelEngine::Debug::DebugLogErrorWithContext(message, registeredObject);
        return;
    }
    list.Add(behaviour);
}

void ServiceRegistry::UnregisterSingleton(Ref<InjectableBehaviour> behaviour)
{
    SingletonList& list = Singletons();
    // Compared by identity, so unregistering a rejected duplicate leaves the registered singleton
    // in place.
    for (int32_t i = 0; i < list.Count(); ++i)
        if (list[i].Get() == behaviour.Get())
        {
            list.RemoveAt(i);
            return;
        }
}

Ref<System::Object> ServiceRegistry::Find(Ref<MirelEngine::Component> requester, Ref<System::Type> type,
                                          Ref<System::String> name, bool fromParent)
{
    if (requester.IsNull())
        SR::ThrowNullReference();
    Ref<MirelEngine::Transform> start = requester->get_transform();
    // Skips the requester's own object. For a requester at the root the start becomes null, and
    // only the singletons and the null level are searched.
    if (fromParent && !start.IsNull())
        start = start->get_parent();
    return FindFrom(start, type, name, Ref<System::Object>(requester.GetObject()));
}

Ref<System::Object> ServiceRegistry::FindFrom(Ref<MirelEngine::Transform> start, Ref<System::Type> type,
                                              Ref<System::String> name, Ref<System::Object> requester)
{
    if (type.IsNull())
        SR::ThrowNullReference();
    SR::RuntimeClass* klass = type->GetRuntimeClassOfType();
    SingletonList& singletonList = Singletons();
    for (int32_t i = 0; i < singletonList.Count(); ++i)
    {
        System::Object* singleton = singletonList[i].GetObject();
        if (singleton != nullptr && !IsDead(singleton) && IsOfClass(singleton, klass) &&
            MatchesName(Ref<System::Object>(singleton), name))
            return Ref<System::Object>(singleton);
    }
    SourceList& sourceList = Sources();
    Ref<MirelEngine::Transform> level = start;
    // Sources are asked at one level before the walk climbs, so a nearer match wins. From C under
    // B under A the levels are C, B, A and null; the null test comes after the sources so that
    // providers on root objects get their turn.
    for (;;)
    {
        for (int32_t i = 0; i < sourceList.Count(); ++i)
        {
            Ref<IServiceSource> source = sourceList[i];
            if (source.IsNull() || IsDead(source.GetObject()))
            {
                sourceList.RemoveAt(i);
                // Makes up for the shift: if source 1 of 0, 1, 2 is dead, the old 2 moves to index
                // 1 and must be asked next.
                --i;
                continue;
            }
            Ref<ServiceCandidates> candidates = source->GetCandidates(level);
            if (candidates.IsNull())
                continue;
            if (Ref<System::Object> found = SelectFrom(*candidates, klass, type, name, requester); !found.IsNull())
                return found;
        }
        if (level.IsNull())
            return nullptr;
        level = level->get_parent();
    }
}

Ref<System::Object> ServiceRegistry::SelectFrom(ServiceCandidates& candidates, SR::RuntimeClass* klass,
                                                const Ref<System::Type>& type, const Ref<System::String>& name,
                                                const Ref<System::Object>& requester)
{
    const int32_t count = candidates.GetLength();
    // Nested sources come before direct matches, even those earlier in the array, and their answer
    // is taken without a further test of class or name. Skipping the requester keeps a nested
    // source from being asked to answer its own lookup.
    for (int32_t i = 0; i < count; ++i)
    {
        System::Object* candidate = candidates[i].GetObject();
        if (candidate == nullptr || candidate == requester.GetObject() || IsDead(candidate))
            continue;
        if (Ref<INestedServiceSource> nested = SR::RefCast<INestedServiceSource>(candidates[i]); !nested.IsNull())
            if (Ref<System::Object> found = nested->FindService(type, name); !found.IsNull())
                return found;
    }
    // The first match in array order wins. Dead candidates are turned down by MatchesName.
    for (int32_t i = 0; i < count; ++i)
    {
        System::Object* candidate = candidates[i].GetObject();
        if (candidate != nullptr && IsOfClass(candidate, klass) && MatchesName(candidates[i], name))
            return candidates[i];
    }
    return nullptr;
}

bool ServiceRegistry::MatchesName(Ref<System::Object> candidate, Ref<System::String> name)
{
    // A destroyed component is never a match, named or not.
    if (!candidate.IsNull() && IsDead(candidate.GetObject()))
        return false;
    if (System::String::IsNullOrEmpty(name))
        return true;
    // The inject name replaces the object's name: a service with inject name "a" on an object
    // named "b" matches "a" but not "b".
    if (Ref<INamedService> named = SR::RefCast<INamedService>(candidate); !named.IsNull())
        return System::String::Equals(named->GetInjectName(), name);
    if (Ref<MirelEngine::Component> component = SR::RefCast<MirelEngine::Component>(candidate); !component.IsNull())
        return System::String::Equals(component->get_gameObject()->get_name(), name);
    // With no name to compare, the candidate passes on its type alone.
    return true;
}

// --- ServiceProvider ---

ServiceProvider::ServiceProvider()
{
    ServiceRegistry::RegisterSource(Ref<IServiceSource>::FromObject(this));
}

Ref<ServiceCandidates> ServiceProvider::GetCandidates(Ref<MirelEngine::Transform> level)
{
    if (!MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(this)) || !get_enabled() ||
        !get_gameObject()->get_activeInHierarchy())
        return nullptr;
    // The flag is separate because null is a valid cached parent, that of a root object.
    if (!parentCached)
    {
        cachedParent = get_transform()->get_parent();
        parentCached = true;
    }
    // Answering at the parent's level makes the candidates visible to siblings: a lookup from X
    // under P finds nothing on X, climbs to P and is answered by a provider on another child of P.
    if (!MirelEngine::EngineObjectEquals(cachedParent, level))
        return nullptr;
    // A snapshot from the first matching request, kept through disabling; SelectFrom passes over
    // components destroyed since.
    if (cachedCandidates.IsNull())
    {
        using Found = System::Collections::Generic::List<Ref<MirelEngine::Component>>;
        Ref<Found> found = Found::New();
        get_gameObject()->GetComponentsInternal(SR::TypeOf<MirelEngine::Component>(), true, true, false, false,
                                                Ref<System::Object>(found.Get()));
        // The array's length is fixed, so the live components are counted before it is made: five
        // found with two dead give a length of three, and j advances only for live ones.
        int32_t alive = 0;
        for (int32_t i = 0; i < found->Count(); ++i)
            if (MirelEngine::EngineObjectIsAlive((*found)[i]))
                ++alive;
        Ref<ServiceCandidates> candidates = ServiceCandidates::New(alive);
        for (int32_t i = 0, j = 0; i < found->Count(); ++i)
            if (MirelEngine::EngineObjectIsAlive((*found)[i]))
                (*candidates)[j++] = Ref<System::Object>((*found)[i].GetObject());
        cachedCandidates = candidates;
    }
    return cachedCandidates;
}

void ServiceProvider::OnEnable()
{
    // Changes nothing while the constructor's entry is still listed. After OnDisable it adds the
    // provider at the end, behind the sources that stayed.
    ServiceRegistry::RegisterSource(Ref<IServiceSource>::FromObject(this));
}

void ServiceProvider::OnDisable()
{
    // Forgotten so that the parent is read afresh after the next enabling, when the object may
    // have moved.
    parentCached = false;
    cachedParent = nullptr;
    ServiceRegistry::UnregisterSource(Ref<IServiceSource>::FromObject(this));
}

void ServiceProvider::OnDestroy()
{
    // Covers a provider listed by its constructor whose OnDisable has not run.
    ServiceRegistry::UnregisterSource(Ref<IServiceSource>::FromObject(this));
}

} // namespace Tarnwell
