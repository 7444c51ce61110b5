#include "Runtime/Audio/AudioListener.h"

void AudioListener::Update()
{
}

void AudioListener::FixedUpdate()
{
}
