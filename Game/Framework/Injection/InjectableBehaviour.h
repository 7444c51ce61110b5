#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"

// The base of the game's components. Here: the dependency sets that declarations combine. A set is
// any enumerable: the shared empty set, or a pooled composite list taken from its pool, which the
// injection routine's walk hands back. Combining allocates nothing once the pool is warm. A set is
// enumerated once and never kept. Main thread only.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class IOperation;
class PooledCompositeList;

// A dependency set: anything enumerable.
using DependencySet = System::Object;

class InjectableBehaviour : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(InjectableBehaviour, MirelEngine::MonoBehaviour, "Tarnwell", "InjectableBehaviour")
    InjectableBehaviour() = default;

    using Set = Ref<DependencySet>;

    // The shared empty set: nothing to wait for.
    static Set Empty();
    // The set itself when it is a composite (or derives from one), else a new composite holding it.
    static Ref<PooledCompositeList> ToComposite(Set set);
    // Adds the element unless it is an empty-set sentinel or an optional value; null is added.
    static void AddTo(Ref<PooledCompositeList> composite, Ref<System::Object> element);
    // The composite while it holds anything; else it goes back to its pool and Empty is returned.
    static Set Finish(Ref<PooledCompositeList> composite);

    static Set Combine1(Set a);
    static Set Combine2(Set a, Set b);
    static Set Combine3(Set a, Set b, Set c);
    static Set Combine4(Set a, Set b, Set c, Set d);
    static Set Combine5(Set a, Set b, Set c, Set d, Set e);
    static Set Combine6(Set a, Set b, Set c, Set d, Set e, Set f);
    static Set Combine7(Set a, Set b, Set c, Set d, Set e, Set f, Set g);

    // Lets a routine yield a dependency set.
    static Ref<System::Object> AsRoutineStep(Set set) { return set; }
    // Lets a declaration pass an operation where a set is expected.
    static Set AsDependency(Ref<IOperation> operation);

private:
    template <class... Elements>
    static Set Combine(Set first, const Elements&... elements);
};

} // namespace Tarnwell
