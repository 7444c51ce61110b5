#include "Runtime/Camera/Skybox.h"

// The sky draws nothing until its own file takes this one's place.
void RenderSkybox(Mirel::Material*, const Camera&)
{
}
