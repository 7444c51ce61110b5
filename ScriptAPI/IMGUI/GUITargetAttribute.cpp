/*
 * Walks from the given class up through its parents, looking in each class's method table for the
 * named instance method; the first matching attribute supplies the mask and ends the search.
 */
#include "ScriptAPI/IMGUI/GUITargetAttribute.h"

#include "Platform/ScriptRuntime/RuntimeTypes.h"

#include <string>

namespace MirelEngine
{
int32_t GUITargetAttribute::GetGUITargetAttrValue(Ref<System::Type> klass, Ref<System::String> methodName)
{
    namespace SR = Mirel::ScriptRuntime;
    if (klass.IsNull())
        SR::ThrowNullReference();
    const std::string name = methodName.IsNull() ? std::string() : methodName->ToUTF8();
    SR::RuntimeClass* const exact = StaticClass();
    // The nearest class's method first, then the ones it overrides up the chain.
    for (const SR::RuntimeClass* c = klass->GetRuntimeClassOfType(); c != nullptr; c = c->parent)
    {
        for (const SR::MethodRecord* method : c->methods)
        {
            // The null test has to come before the comparison, because comparing a std::string
            // with a null pointer is undefined.
            if (!method->IsInstance() || method->name == nullptr || name != method->name)
                continue;
            for (const SR::AttributeRecord& attribute : method->attributes)
            {
                if (attribute.klass() != exact)
                    continue;
                auto* instance = static_cast<GUITargetAttribute*>(attribute.create());
                return instance->displayMask;
            }
        }
    }
    // No class in the chain had such an attribute.
    return -1;
}
} // namespace MirelEngine
