/*
 * Answers whether a particle system, or one below it in the transform tree, is still alive, and
 * rejects marshalling of two nested value types. IsAlive applies one delegate to its own system,
 * then hands the same delegate to a recursive walk. That delegate sits in a static field shared by
 * every system and is built on first use.
 */
#include "ScriptAPI/Graphics/ParticleSystem.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

namespace MirelEngine
{

bool ParticleSystem::IsAlive(bool withChildren)
{
    if (s_IsAliveDelegate.IsNull())
        s_IsAliveDelegate = Ref<IteratorDelegate>(IteratorDelegate::Bind<&ParticleSystem::IsSystemAlive>());
    Ref<IteratorDelegate> function = s_IsAliveDelegate;
    // Kept apart from the walk's answer: with result as the left operand of || below, a true here
    // would short-circuit the walk.
    bool result = function->Invoke(Ref<ParticleSystem>(this));
    // The children are walked even when this system already answered.
    if (withChildren)
        result = IterateParticleSystemsRecursive(get_transform(), function) || result;
    return result;
}

bool ParticleSystem::IsSystemAlive(Ref<ParticleSystem> system)
{
    return s_InternalIsAlive(system.Get()) != 0;
}

bool ParticleSystem::IterateParticleSystemsRecursive(Ref<Transform> transform, Ref<IteratorDelegate> function)
{
    Ref<System::Collections::IEnumerator> walk = transform->GetEnumerator();
    // Disposed however the walk ends, an exception included.
    struct Disposer
    {
        Ref<System::Collections::IEnumerator>& walk;
        ~Disposer()
        {
            // An enumerator without IDisposable gives null here and needs no cleanup.
            if (auto* disposable = dynamic_cast<System::IDisposable*>(walk.GetObject()))
                disposable->Dispose();
        }
    } disposer{walk};
    while (walk->MoveNext())
    {
        Ref<Transform> child = Mirel::ScriptRuntime::RefCast<Transform>(walk->get_Current());
        Ref<ParticleSystem> system = child->get_gameObject()->GetComponent<ParticleSystem>();
        // Covers both a missing component and a destroyed one, before the delegate passes the
        // system to native code.
        if (!EngineObjectIsAlive(Ref<Object>(system.Get())))
            continue;
        // Parent before descendants, so a true here saves walking the child's subtree.
        if (function->Invoke(system))
            return true;
        if (IterateParticleSystemsRecursive(child, function))
            return true;
    }
    return false;
}

// The direction is unnamed because both directions raise.
void ParticleSystem::MinMaxCurve::MarshalForPlatformCall(MarshalDirection)
{
    Mirel::ScriptRuntime::Raise<System::Runtime::InteropServices::MarshalDirectiveException>(
        "%s",
        "Cannot marshal field 'm_CurveMin' of type 'MinMaxCurve': Reference type field marshaling is not supported.");
}

void ParticleSystem::EmissionModule::MarshalForPlatformCall(MarshalDirection)
{
    Mirel::ScriptRuntime::Raise<System::Runtime::InteropServices::MarshalDirectiveException>(
        "%s", "Cannot marshal field 'm_ParticleSystem' of type 'EmissionModule': Reference type field marshaling is "
              "not supported.");
}

} // namespace MirelEngine
