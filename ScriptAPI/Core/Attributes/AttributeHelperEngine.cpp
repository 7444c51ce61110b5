#include "ScriptAPI/Core/Attributes/AttributeHelperEngine.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Component.h"

#include <vector>

namespace MirelEngine
{
namespace
{
namespace SR = Mirel::ScriptRuntime;

// The chain ends before MonoBehaviour, or at the root of the class tree.
Ref<System::Type> ScriptBaseClass()
{
    return SR::TypeOf<MonoBehaviour>();
}

bool EndsChain(const Ref<System::Type>& type, const Ref<System::Type>& scriptBase)
{
    return type.IsNull() || (!scriptBase.IsNull() && type.GetObject() == scriptBase.GetObject());
}
} // namespace

void AttributeHelperEngine::EnsureStaticArrays()
{
    if (!s_RequiredComponentsArray.IsNull())
        return;
    s_SingleComponentArray = SingleComponentArray::New(1);
    s_EditModeScriptArray = EditModeScriptArray::New(1);
    s_RequiredComponentsArray = RequiredComponentsArray::New(1);
}

bool AttributeHelperEngine::CheckIsEditorScript(Ref<System::Type> type)
{
    EnsureStaticArrays();
    const Ref<System::Type> scriptBase = ScriptBaseClass();
    const Ref<System::Type> attribute = SR::TypeOf<EditModeScriptAttribute>();
    for (Ref<System::Type> klass = type; !EndsChain(klass, scriptBase); klass = klass->get_BaseType())
    {
        if (klass->IsDefined(attribute, false))
            return true;
    }
    return false;
}

Ref<System::Type> AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(Ref<System::Type> type)
{
    EnsureStaticArrays();
    const Ref<System::Type> scriptBase = ScriptBaseClass();
    const Ref<System::Type> attribute = SR::TypeOf<SingleComponentAttribute>();
    // The chain is walked from the class up, so the last class found is the one nearest to
    // MonoBehaviour: the first that the Part's stack would give back.
    Ref<System::Type> nearestToBase;
    for (Ref<System::Type> klass = type; !EndsChain(klass, scriptBase); klass = klass->get_BaseType())
    {
        if (klass->IsDefined(attribute, false))
            nearestToBase = klass;
    }
    return nearestToBase;
}

Ref<AttributeHelperEngine::TypeArray> AttributeHelperEngine::GetRequiredComponents(Ref<System::Type> klass)
{
    EnsureStaticArrays();
    const Ref<System::Type> scriptBase = ScriptBaseClass();
    const Ref<System::Type> attribute = SR::TypeOf<RequiredComponentsAttribute>();
    // Type objects live as long as their classes, so a plain vector may hold them.
    std::vector<System::Type*> required;
    bool listed = false;
    for (Ref<System::Type> type = klass; !EndsChain(type, scriptBase);)
    {
        Ref<RequiredComponentsArray> declared =
            SR::RefCast<RequiredComponentsArray>(Ref<System::Object>(type->GetCustomAttributes(attribute, false).Get()));
        if (declared.IsNull())
            SR::Raise<System::InvalidCastException>("Specified cast is not valid.");
        const Ref<System::Type> base = type->get_BaseType();
        for (const Ref<RequiredComponentsAttribute>& declaration : *declared)
        {
            if (!listed && declared->GetLength() == 1 && !scriptBase.IsNull() && base.GetObject() == scriptBase.GetObject())
            {
                Ref<TypeArray> exactly = TypeArray::New(3);
                (*exactly)[0] = declaration->m_Type0;
                (*exactly)[1] = declaration->m_Type1;
                (*exactly)[2] = declaration->m_Type2;
                return exactly;
            }
            listed = true;
            for (const Ref<System::Type>& one : {declaration->m_Type0, declaration->m_Type1, declaration->m_Type2})
            {
                if (!one.IsNull())
                    required.push_back(one.Get());
            }
        }
        type = base;
    }
    if (!listed)
        return nullptr;
    Ref<TypeArray> result = TypeArray::New(int32_t(required.size()));
    for (size_t i = 0; i < required.size(); ++i)
        (*result)[int32_t(i)] = required[i];
    return result;
}

} // namespace MirelEngine
