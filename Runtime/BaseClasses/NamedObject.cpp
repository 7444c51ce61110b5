#include "Runtime/BaseClasses/NamedObject.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Containers/String.h"

#include <cstring>

const char* NamedObject::GetName() const
{
    const char* text = m_Name.c_str();
    return text != nullptr ? text : "";
}

void NamedObject::SetName(const char* name)
{
    const char* text = name != nullptr ? name : "";
    if (std::strcmp(GetName(), text) == 0)
        return;
    m_Name.Assign(text, GetMemoryLabel());
}

template <class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // A name holds no references.
    }
    else
    {
        // The stored form is a plain string; the shared name goes through a temporary one, which
        // also keeps the type tree from recording an offset for a field of another layout. The
        // stored name itself, not what a subclass answers for a name (a shader's declared one).
        core::string name(NamedObject::GetName());
        transfer.Transfer(name, "m_Name", kAcceptAnyTypeNameMetaFlag);
        if constexpr (TransferFunction::IsReading())
        {
            // An absent field leaves the temporary as it was, and so the name.
            if (!TransferFunction::IsConvertingRead() || std::strcmp(name.c_str(), NamedObject::GetName()) != 0)
                m_Name.Assign(name.c_str(), kMemString);
        }
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(NamedObject)
