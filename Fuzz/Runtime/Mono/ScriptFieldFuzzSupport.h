#pragma once

// What the script-field fuzz targets share: the scripts they read into and the check that no array
// or list a read made outgrows the input.
#include "Fuzz/FuzzTarget.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Runtime/Mono/ScriptComponents/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace script_field_fuzz
{
namespace SR = Mirel::ScriptRuntime;

template <class Script>
System::Object* NewScript()
{
    return SR::New<Script>();
}

struct Target
{
    RuntimeClass* (*klass)();
    System::Object* (*make)();
};

// Every array and list the read left in the object's own fields holds no more elements than the
// input has bytes.
inline void CheckContainers(System::Object* object, size_t size)
{
    std::vector<FieldRecord*> fields;
    ScriptingClassGetFields(ScriptingObjectGetClass(object), fields);
    for (FieldRecord* field : fields)
    {
        const int32_t offset = ScriptingFieldGetOffset(field);
        if (offset < 0)
            continue;
        RuntimeClass* fieldClass = ScriptingClassFromType(ScriptingFieldGetType(field));
        const bool isArray = ScriptingTypeGetType(ScriptingFieldGetType(field)) == SR::kTypeSZArray;
        if (!isArray && !IsScriptingGenericList(fieldClass))
            continue;
        System::Object* value;
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(object) + offset, sizeof(value));
        if (value == nullptr)
            continue;
        if (isArray)
        {
            fuzz::Require(size_t(GetScriptingArrayLength(reinterpret_cast<ScriptingArray*>(value))) <= size);
            continue;
        }
        FieldRecord* items = ScriptingListItemsField(fieldClass);
        int32_t count;
        std::memcpy(&count, reinterpret_cast<const uint8_t*>(value) + ScriptingFieldGetOffset(items) + sizeof(void*),
                    sizeof(count));
        fuzz::Require(count >= 0 && size_t(count) <= size);
    }
}

} // namespace script_field_fuzz
