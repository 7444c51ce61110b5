#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"

// Objects written to and read from XML text: the public instance fields of their class and its
// bases, in declaration order, one element each, under an element named after the class. Fields
// of the kinds the serializer knows (booleans, 32- and 64-bit integers, floats, doubles, texts)
// are kept; others are left out. Text from outside is read without a document type (so no entity
// is ever declared or expanded) and only up to kMaxTextLength units. Main thread.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class XmlText final : public System::Object
{
    MIREL_CLASS(XmlText, System::Object, "Tarnwell", "XmlText")

    static constexpr int32_t kMaxTextLength = 1 << 20;
    static constexpr const char* kReadFailedText = "XmlText: could not read the object from the XML text";

    // A null object raises NullReferenceException.
    template <class T>
    static Ref<System::String> ToXml(Ref<T> value)
    {
        return WriteObject(Ref<System::Object>(value.Get()));
    }
    // Never raises: whatever fails is logged as two errors (the fixed text, then the exception)
    // and gives null.
    template <class T>
    static Ref<T> FromXml(Ref<System::String> text)
    {
        try
        {
            Ref<System::Object> read = ReadObject(text, T::StaticClass());
            Ref<T> result = Mirel::ScriptRuntime::RefCast<T>(read);
            if (!read.IsNull() && result.IsNull())
                Mirel::ScriptRuntime::Raise<System::InvalidCastException>();
            return result;
        }
        catch (const Mirel::ScriptRuntime::ManagedException& failure)
        {
            LogReadFailure(failure.GetException());
            return nullptr;
        }
    }

    // The untyped forms under the two above.
    static Ref<System::String> WriteObject(Ref<System::Object> value);
    // A new object of the class filled from the text; InvalidOperationException for text that is
    // too long, malformed, has a document type or whose root names another class.
    static Ref<System::Object> ReadObject(Ref<System::String> text, Mirel::ScriptRuntime::RuntimeClass* klass);

private:
    static void LogReadFailure(System::Exception* failure);
};

} // namespace Tarnwell
