#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"

// The scene's movie capture as the capture tools see it: the full path of the last movie file it
// wrote and that file's name. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class CaptureSource final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CaptureSource, MirelEngine::MonoBehaviour, "Game", "CaptureSource")
    CaptureSource() : MirelEngine::MonoBehaviour() {}

    MIREL_FIELD(Ref<System::String>, filePath);
    MIREL_FIELD(Ref<System::String>, fileName);
};

} // namespace Game
