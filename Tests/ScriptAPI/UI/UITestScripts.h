#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// The UI suites' own script classes, registered in "UICoreTests.dll".
namespace ui_test
{
void RegisterUITestScripts(Mirel::ScriptRuntime::AssemblyImage* image);
} // namespace ui_test
