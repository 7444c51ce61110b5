#pragma once

#include "Game/Framework/Values/SourceValues.h"
#include "ScriptAPI/Core/Component.h"

// Two small values over sources: the logical and of two flags, and one reference setting of a
// source component.
namespace Tarnwell
{

class AndValue : public CombinedValue<bool, bool, bool>
{
    using CombinedBase = CombinedValue<bool, bool, bool>;
    MIREL_CLASS(AndValue, CombinedBase, "Tarnwell", "AndValue")
    bool Combine(bool a, bool b) override { return a && b; }
    MIREL_METHOD(Combine)
};

// A component that carries one reference setting for SourceReferenceValue to expose.
class ReferenceHolder : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ReferenceHolder, MirelEngine::MonoBehaviour, "Tarnwell", "ReferenceHolder")
    MIREL_FIELD(Ref<MirelEngine::Object>, reference);
};

class SourceReferenceValue : public SourceValue<Ref<MirelEngine::Object>, Ref<ReferenceHolder>>
{
    using SourceBase = SourceValue<Ref<MirelEngine::Object>, Ref<ReferenceHolder>>;
    MIREL_CLASS(SourceReferenceValue, SourceBase, "Tarnwell", "SourceReferenceValue")
    Ref<MirelEngine::Object> Convert(Ref<ReferenceHolder> holder) override
    {
        if (holder.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        return holder->reference;
    }
    MIREL_METHOD(Convert)
};

} // namespace Tarnwell
