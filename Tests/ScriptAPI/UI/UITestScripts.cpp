#include "Tests/ScriptAPI/UI/UITestScripts.h"

namespace ui_test
{
void RegisterUITestScripts(Mirel::ScriptRuntime::AssemblyImage*)
{
}
} // namespace ui_test
