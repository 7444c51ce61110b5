#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/GenericClasses.h"

// A behaviour with a reference that the scene must set: at start it warns, with itself as the
// context, when `required` is missing. Derived classes declare their dependencies. Main thread only.
namespace Tarnwell
{

namespace RequiredReferenceDetail
{
// "Required reference is missing: <behaviour>", as a warning with the behaviour as context.
void WarnMissing(InjectableBehaviour* behaviour);
} // namespace RequiredReferenceDetail

template <class T1, class T2>
class RequiredReferenceBehaviour : public InjectableBehaviour
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(RequiredReferenceBehaviour, InjectableBehaviour, "Tarnwell",
                                            "RequiredReferenceBehaviour", T1, T2)
    RequiredReferenceBehaviour() : InjectableBehaviour() {}

    MIREL_FIELD(T1, first);
    MIREL_FIELD(T2, required);

    T1 get_First() { return first; }
    T2 get_Required() { return required; }
    MIREL_METHOD(get_First)
    MIREL_METHOD(get_Required)

    void Start()
    {
        InjectableBehaviour::Start();
        if (required == nullptr)
            RequiredReferenceDetail::WarnMissing(this);
    }
};

} // namespace Tarnwell
