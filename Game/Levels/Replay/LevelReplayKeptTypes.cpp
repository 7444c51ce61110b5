#include "Game/Levels/Replay/LevelReplayKeptTypes.h"

#include "Game/Presentation/Camera/CameraAnchor.h"
#include "Game/Replay/Recording/ReplayToggleBehaviour.h"
#include "ScriptAPI/Audio/AudioSource.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"

namespace Game
{

Ref<ReplayKeptTypesProvider::TypeArray> LevelReplayKeptTypes::GetKeptTypes()
{
    namespace SR = Mirel::ScriptRuntime;
    // The sound sources: a copy plays what its recorded object's source held. The camera anchor:
    // the camera follows a vehicle's copy by it as it followed the vehicle.
    Ref<TypeArray> kept = TypeArray::New(5);
    (*kept)[0] = SR::TypeOf<MirelEngine::MeshFilter>();
    (*kept)[1] = SR::TypeOf<MirelEngine::Renderer>();
    (*kept)[2] = SR::TypeOf<ReplayToggleBehaviour>();
    (*kept)[3] = SR::TypeOf<MirelEngine::AudioSource>();
    (*kept)[4] = SR::TypeOf<CameraAnchor>();
    return kept;
}

} // namespace Game
