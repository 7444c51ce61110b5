#include "Runtime/Core/Initialization/RuntimeStatic.h"

#include <cstdlib>
#include <cstring>

namespace
{
void CopyName(char (&destination)[RuntimeStaticBase::kNameSize], const char* name)
{
    size_t length = name != nullptr ? std::strlen(name) : 0;
    if (length > RuntimeStaticBase::kNameSize - 1)
        length = RuntimeStaticBase::kNameSize - 1;
    if (length != 0)
        std::memcpy(destination, name, length);
    // The rest is cleared so the stored bytes do not depend on what the memory held before.
    std::memset(destination + length, 0, RuntimeStaticBase::kNameSize - length);
}
}

RuntimeStaticBase::RuntimeStaticBase(MemoryLabel label, int alignment, const char* areaName, const char* objectName)
    : m_Label(label), m_Alignment(alignment)
{
    CopyName(m_AreaName, areaName);
    CopyName(m_ObjectName, objectName);
}

void* RuntimeStaticBase::AllocateObject(size_t size) const
{
    void* memory = MallocWithLabel(size, m_Label, m_Alignment, __FILE__, __LINE__);
    // The memory manager has reported it; a global the engine cannot create is fatal.
    if (memory == nullptr)
        std::abort();
    return memory;
}
