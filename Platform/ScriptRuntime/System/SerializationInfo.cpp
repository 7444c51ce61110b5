/*
 * Keeps the entries of a serialization record in two parallel lists, names and boxed values, where
 * one index addresses both. Writing and reading go through the same linear name search, which
 * keeps names unique and the order of adding intact.
 */
#include "Platform/ScriptRuntime/System/SerializationInfo.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <string>

namespace System::Runtime::Serialization
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
std::string ClassName(SR::RuntimeClass* klass)
{
    std::string nameSpace = SR::RuntimeApiClassGetNamespace(klass);
    std::string name = SR::RuntimeApiClassGetName(klass);
    return nameSpace.empty() ? name : nameSpace + "." + name;
}
} // namespace

int32_t SerializationInfo::FindMember(const Ref<String>& name) const
{
    // The lists are made by the first AddValue; until then every lookup simply finds nothing.
    if (m_members.IsNull())
        return -1;
    for (int32_t i = 0; i < m_members->Count(); ++i)
        if (String::Equals((*m_members)[i], name))
            return i;
    return -1;
}

void SerializationInfo::AddValue(Ref<String> name, Ref<Object> value)
{
    if (name.IsNull())
        SR::Raise<ArgumentNullException>("Value cannot be null.\nParameter name: %s", "name");
    // Checked before either list is touched, so a refused duplicate leaves the record as it was.
    if (FindMember(name) >= 0)
        SR::Raise<SerializationException>("Cannot add the same member twice to a SerializationInfo object.");
    if (m_members.IsNull())
    {
        m_members = SR::New<Names>();
        m_data = SR::New<Values>();
    }
    // Both lists must grow together, or later values would be read under the wrong names.
    m_members->Add(name);
    m_data->Add(value);
}

Ref<Object> SerializationInfo::GetValue(Ref<String> name)
{
    if (name.IsNull())
        SR::Raise<ArgumentNullException>("Value cannot be null.\nParameter name: %s", "name");
    int32_t index = FindMember(name);
    if (index < 0)
        SR::Raise<SerializationException>("Member '%s' was not found.", name->ToUTF8().c_str());
    return (*m_data)[index];
}

bool SerializationInfo::HasValue(const char* name)
{
    // Looks at the name alone: an entry whose stored value is null still counts as present.
    return FindMember(Ref<String>(String::New(name))) >= 0;
}

void SerializationInfo::RaiseInvalidCast(Object* stored, SR::RuntimeClass* type)
{
    // Get also comes here with a null value when a value type was asked for, and null has no class
    // to name.
    std::string from = stored == nullptr ? std::string("null") : ClassName(stored->GetRuntimeClass());
    SR::Raise<InvalidCastException>("Unable to cast object of type '%s' to type '%s'.", from.c_str(),
                                    ClassName(type).c_str());
}
} // namespace System::Runtime::Serialization
