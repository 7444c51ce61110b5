#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// What a serializable script class implements to hear of its stored fields being written and read:
// the script field serializer calls OnBeforeSerialize just before it writes the class's fields and
// OnAfterDeserialize as soon as it has read them, on whichever thread runs the transfer.
namespace MirelEngine
{
class ISerializationCallbackReceiver
{
    MIREL_INTERFACE(ISerializationCallbackReceiver, "MirelEngine", "ISerializationCallbackReceiver")
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;
    MIREL_METHOD(OnBeforeSerialize)
    MIREL_METHOD(OnAfterDeserialize)

protected:
    ~ISerializationCallbackReceiver() = default;
};
} // namespace MirelEngine
