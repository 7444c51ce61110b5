#include "Game/Levels/Replay/LevelReplayKeptTypes.h"

#include "Game/Replay/Recording/ReplayToggleBehaviour.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"

namespace Game
{

Ref<ReplayKeptTypesProvider::TypeArray> LevelReplayKeptTypes::GetKeptTypes()
{
    namespace SR = Mirel::ScriptRuntime;
    Ref<TypeArray> kept = TypeArray::New(3);
    (*kept)[0] = SR::TypeOf<MirelEngine::MeshFilter>();
    (*kept)[1] = SR::TypeOf<MirelEngine::Renderer>();
    (*kept)[2] = SR::TypeOf<ReplayToggleBehaviour>();
    return kept;
}

} // namespace Game
