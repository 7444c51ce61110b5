#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// Classes of the core library "mscorlib.dll" that have a C++ shape of their own. The primitive
// value types, System.ValueType and System.Enum are metadata only: their boxed objects are
// BoxedValue objects whose header names the class.
namespace System
{

// The reflection type object of a class.
class Type final : public Object
{
    MIREL_CLASS(Type, Object, "System", "Type")
    MIREL_FIELD_F(IntPtr, _impl, Mirel::ScriptRuntime::kFieldPrivate);

    Mirel::ScriptRuntime::RuntimeClass* GetRuntimeClassOfType() const
    {
        return static_cast<Mirel::ScriptRuntime::RuntimeClass*>(_impl.value);
    }
};

class IDisposable
{
    MIREL_INTERFACE(IDisposable, "System", "IDisposable")
    virtual void Dispose() = 0;
    MIREL_METHOD(Dispose)

protected:
    ~IDisposable() = default;
};

namespace Collections
{
class IEnumerator
{
    MIREL_INTERFACE(IEnumerator, "System.Collections", "IEnumerator")
    virtual bool MoveNext() = 0;
    virtual Ref<Object> get_Current() = 0;
    virtual void Reset() = 0;
    MIREL_METHOD(MoveNext)
    MIREL_METHOD(get_Current)
    MIREL_METHOD(Reset)

protected:
    ~IEnumerator() = default;
};
} // namespace Collections

// The base of attribute classes.
class Attribute : public Object
{
    MIREL_CLASS(Attribute, Object, "System", "Attribute")
};

} // namespace System

namespace Mirel::ScriptRuntime
{

// A boxed value: the header, then the value at offset 16.
class BoxedValue final : public System::Object
{
public:
    explicit BoxedValue(UninitializedTag tag)
        : System::Object(tag)
    {
    }
    void* GetValue() { return reinterpret_cast<char*>(this) + 16; }
    bool Equals(System::Object* other) override;
    int32_t GetHashCode() override;
};

void RegisterCoreLibrary(AssemblyImage* image);
void RegisterRuntimeEngineClasses(AssemblyImage* image);
CoreClasses& GetMutableCoreClasses();

} // namespace Mirel::ScriptRuntime
