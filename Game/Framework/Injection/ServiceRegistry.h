#pragma once

#include "Game/Framework/Injection/NamedService.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Transform.h"

// Where every dependency lookup ends: the singleton services first, then the service sources asked
// level by level from the requester up to the root, and once more with no level at all. Main
// thread only.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class InjectableBehaviour;

using ServiceCandidates = Mirel::ScriptRuntime::ManagedArray<Ref<System::Object>>;

class IServiceSource
{
    MIREL_INTERFACE(IServiceSource, "Tarnwell", "IServiceSource")
    // The candidate services for one level of the hierarchy; asked with none at a walk's end.
    virtual Ref<ServiceCandidates> GetCandidates(Ref<MirelEngine::Transform> level) = 0;
    MIREL_METHOD(GetCandidates)

protected:
    ~IServiceSource() = default;
};

class INestedServiceSource
{
    MIREL_INTERFACE(INestedServiceSource, "Tarnwell", "INestedServiceSource")
    virtual Ref<System::Object> FindService(Ref<System::Type> type, Ref<System::String> name) = 0;
    MIREL_METHOD(FindService)

protected:
    ~INestedServiceSource() = default;
};

// The first source: the components of the level's own game object, so a lookup finds the nearest
// service up the hierarchy; nothing for the walk's last step.
class DefaultServiceSource final : public System::Object, public IServiceSource
{
    MIREL_CLASS(DefaultServiceSource, System::Object, "Tarnwell", "DefaultServiceSource")
    MIREL_IMPLEMENTS(IServiceSource)
    Ref<ServiceCandidates> GetCandidates(Ref<MirelEngine::Transform> level) override;
    MIREL_METHOD(GetCandidates)
};

class ServiceRegistry final : public System::Object
{
    MIREL_CLASS(ServiceRegistry, System::Object, "Tarnwell", "ServiceRegistry")

    using SourceList = System::Collections::Generic::List<Ref<IServiceSource>>;
    using SingletonList = System::Collections::Generic::List<Ref<InjectableBehaviour>>;

    static void RegisterSource(Ref<IServiceSource> source);
    static void UnregisterSource(Ref<IServiceSource> source);
    // A second singleton of exactly the same class is refused with an error; the first stays.
    static void RegisterSingleton(Ref<InjectableBehaviour> behaviour);
    static void UnregisterSingleton(Ref<InjectableBehaviour> behaviour);
    static Ref<System::Object> Find(Ref<MirelEngine::Component> requester, Ref<System::Type> type,
                                    Ref<System::String> name, bool fromParent);
    static Ref<System::Object> FindFrom(Ref<MirelEngine::Transform> start, Ref<System::Type> type,
                                        Ref<System::String> name, Ref<System::Object> requester);
    static bool MatchesName(Ref<System::Object> candidate, Ref<System::String> name);
    static int32_t SourceCount() { return Sources().Count(); }
    static int32_t SingletonCount() { return Singletons().Count(); }
    MIREL_METHOD(RegisterSource)
    MIREL_METHOD(UnregisterSource)
    MIREL_METHOD(RegisterSingleton)
    MIREL_METHOD(UnregisterSingleton)
    MIREL_METHOD(Find)
    MIREL_METHOD(FindFrom)
    MIREL_METHOD(MatchesName)

    // Looks a T up as InjectableBehaviour::FindService<T> does, stores it in the target and
    // returns it. Behaviour is only there to defer the lookup of InjectableBehaviour, which a
    // caller has included by the time it names its requester.
    template <class T, class Behaviour = InjectableBehaviour>
    static Ref<T> FindServiceInto(Ref<T>& target, Ref<MirelEngine::Component> requester, Ref<System::String> name,
                                  bool fromParent)
    {
        Sources();
        target = Behaviour::template FindService<T>(requester, name, fromParent);
        return target;
    }

    MIREL_STATIC_FIELD_F(Ref<SourceList>, sources, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<SingletonList>, singletons, Mirel::ScriptRuntime::kFieldPrivate);

private:
    static SourceList& Sources();
    static SingletonList& Singletons();
    static Ref<System::Object> SelectFrom(ServiceCandidates& candidates, Mirel::ScriptRuntime::RuntimeClass* klass,
                                          const Ref<System::Type>& type, const Ref<System::String>& name,
                                          const Ref<System::Object>& requester);
};

// Offers the components of its game object and of its active descendants to the lookups that
// reach its parent level (every lookup's last step when it sits on a root object).
class ServiceProvider : public MirelEngine::MonoBehaviour, public IServiceSource
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ServiceProvider, MirelEngine::MonoBehaviour, "Tarnwell", "ServiceProvider")
    MIREL_IMPLEMENTS(IServiceSource)
    ServiceProvider();

    Ref<ServiceCandidates> GetCandidates(Ref<MirelEngine::Transform> level) override;
    MIREL_METHOD(GetCandidates)
    void OnEnable();
    void OnDisable();
    void OnDestroy();

    MIREL_FIELD_F(bool, parentCached, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<MirelEngine::Transform>, cachedParent, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ServiceCandidates>, cachedCandidates, Mirel::ScriptRuntime::kFieldPrivate);
};

} // namespace Tarnwell
