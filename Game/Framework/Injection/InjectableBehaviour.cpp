#include "Game/Framework/Injection/InjectableBehaviour.h"

#include "Game/Framework/Routines/PooledCompositeList.h"
#include "Game/Framework/Routines/RoutineRunner.h"
#include "Game/Framework/Values/OptionalValue.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

InjectableBehaviour::Set InjectableBehaviour::Empty()
{
    return Set(RoutineFlattener::EmptyArray().Get());
}

Ref<PooledCompositeList> InjectableBehaviour::ToComposite(Set set)
{
    // A class test, not an interface test: any other enumerable is one element of a new composite.
    if (Ref<PooledCompositeList> composite = SR::RefCast<PooledCompositeList>(set); !composite.IsNull())
        return composite;
    Ref<PooledCompositeList> composite = PooledCompositeList::Get();
    AddTo(composite, set);
    return composite;
}

void InjectableBehaviour::AddTo(Ref<PooledCompositeList> composite, Ref<System::Object> element)
{
    if (RoutineFlattener::IsSentinel(element.GetObject()))
        return;
    if (!SR::RefCast<IOptionalValue>(element).IsNull())
        return;
    composite->Add(element);
}

InjectableBehaviour::Set InjectableBehaviour::Finish(Ref<PooledCompositeList> composite)
{
    if (composite->get_Count() != 0)
        return Set(composite.Get());
    composite->Release();
    return Empty();
}

template <class... Elements>
InjectableBehaviour::Set InjectableBehaviour::Combine(Set first, const Elements&... elements)
{
    Ref<PooledCompositeList> composite = ToComposite(first);
    (AddTo(composite, elements), ...);
    return Finish(composite);
}

InjectableBehaviour::Set InjectableBehaviour::Combine1(Set a)
{
    return Combine(a);
}

InjectableBehaviour::Set InjectableBehaviour::Combine2(Set a, Set b)
{
    return Combine(a, b);
}

InjectableBehaviour::Set InjectableBehaviour::Combine3(Set a, Set b, Set c)
{
    return Combine(a, b, c);
}

InjectableBehaviour::Set InjectableBehaviour::Combine4(Set a, Set b, Set c, Set d)
{
    return Combine(a, b, c, d);
}

InjectableBehaviour::Set InjectableBehaviour::Combine5(Set a, Set b, Set c, Set d, Set e)
{
    return Combine(a, b, c, d, e);
}

InjectableBehaviour::Set InjectableBehaviour::Combine6(Set a, Set b, Set c, Set d, Set e, Set f)
{
    return Combine(a, b, c, d, e, f);
}

InjectableBehaviour::Set InjectableBehaviour::Combine7(Set a, Set b, Set c, Set d, Set e, Set f, Set g)
{
    return Combine(a, b, c, d, e, f, g);
}

InjectableBehaviour::Set InjectableBehaviour::AsDependency(Ref<IOperation> operation)
{
    return Set::FromObject(operation.GetObject());
}

} // namespace Tarnwell
