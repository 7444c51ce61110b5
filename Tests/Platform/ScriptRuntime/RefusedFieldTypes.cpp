// Compiled on its own by the RefusedFieldType tests, once per REFUSED_TYPE: each must fail to
// compile with the collector message, because the collector cannot see into such a member.
#include "Platform/ScriptRuntime/CoreLibrary.h"

#include <functional>
#include <string>
#include <vector>

namespace RefusedFields
{
class Holder : public System::Object
{
    MIREL_CLASS(Holder, System::Object, "Tests", "Holder")
    MIREL_FIELD(REFUSED_TYPE, m_Field);
};

void Register(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterClass<Holder>(image);
}
} // namespace RefusedFields
