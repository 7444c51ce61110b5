#include "ScriptAPI/Core/SetupCoroutine.h"

#include "Platform/ScriptRuntime/ManagedException.h"

#include <cstdint>
#include <string>
#include <vector>

namespace MirelEngine
{
namespace
{
namespace SR = Mirel::ScriptRuntime;

// Whether the argument may be passed to a parameter of the type as it is: a reference parameter
// takes an object whose class is or derives from (or implements) the parameter's class, a value
// parameter a boxed value of exactly its class. By-reference parameters take nothing.
bool TakesArgument(SR::RuntimeType* parameter, System::Object* argument)
{
    if (parameter == nullptr || parameter->byRef)
        return false;
    SR::RuntimeClass* parameterClass = SR::RuntimeApiTypeGetClass(parameter);
    SR::RuntimeClass* argumentClass = SR::RuntimeApiObjectGetClass(argument);
    if (SR::RuntimeApiClassIsValueType(parameterClass))
        return argumentClass == parameterClass;
    return SR::RuntimeApiClassIsSubclassOf(argumentClass, parameterClass, true);
}

// The first instance method of the name, from the object's own class up through its bases, whose
// parameters take the arguments.
SR::MethodRecord* FindInstanceMethod(SR::RuntimeClass* klass, const std::string& name, System::Object* const* arguments,
                                     int32_t count)
{
    std::vector<SR::MethodRecord*> methods;
    for (SR::RuntimeClass* c = klass; c != nullptr; c = SR::RuntimeApiClassGetParent(c))
    {
        methods.clear();
        SR::RuntimeApiClassGetMethods(c, methods);
        for (SR::MethodRecord* method : methods)
        {
            if (!SR::RuntimeApiMethodIsInstance(method) || SR::RuntimeApiMethodIsGenericDefinition(method) ||
                name != SR::RuntimeApiMethodGetName(method) || SR::RuntimeApiMethodGetParameterCount(method) != count)
                continue;
            bool takes = true;
            for (int32_t i = 0; i < count && takes; ++i)
                takes = TakesArgument(SR::RuntimeApiMethodGetParameterType(method, i), arguments[i]);
            if (takes)
                return method;
        }
    }
    return nullptr;
}
} // namespace

Ref<System::Object> SetupCoroutine::InvokeMember(Ref<System::Object> behaviour, Ref<System::String> name,
                                                 Ref<System::Object> variable)
{
    System::Object* arguments[1] = {variable.GetObject()};
    const int32_t count = variable.IsNull() ? 0 : 1;
    System::Object* target = behaviour.operator->();
    const std::string methodName = name.IsNull() ? std::string() : SR::ToUTF8(name.Get());
    SR::RuntimeClass* klass = SR::RuntimeApiObjectGetClass(target);
    SR::MethodRecord* method = FindInstanceMethod(klass, methodName, arguments, count);
    if (method == nullptr)
    {
        const char* nameSpace = SR::RuntimeApiClassGetNamespace(klass);
        SR::Raise<System::MissingMethodException>("Method '%s%s%s.%s' not found.", nameSpace, nameSpace[0] != '\0' ? "." : "",
                                                  SR::RuntimeApiClassGetName(klass), methodName.c_str());
    }
    // The invoker's convention: a value argument travels as the address of its unboxed value, a
    // reference argument as the object itself.
    void* block[1] = {nullptr};
    if (count == 1)
    {
        SR::RuntimeClass* parameterClass = SR::RuntimeApiTypeGetClass(SR::RuntimeApiMethodGetParameterType(method, 0));
        block[0] = SR::RuntimeApiClassIsValueType(parameterClass) ? SR::RuntimeApiObjectUnbox(arguments[0]) : arguments[0];
    }
    return Ref<System::Object>::FromObject(SR::RuntimeApiInvokeMethod(method, target, block, nullptr));
}

} // namespace MirelEngine
