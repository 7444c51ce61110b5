#pragma once

// The internal calls of the managed ParticleSystem ("MirelEngine.ParticleSystem::...") and of its
// nested emission module and particle record: the emission rate from a script MinMaxCurve, the
// current colour of one particle, play-on-awake for a chain of systems, the particle capacity,
// the particles copied out to a script array and back in, and the aliveness test. A null or
// destroyed system, a null curve the rate needs and a null particle array raise
// NullReferenceException; a particle count above the array's length raises
// ArgumentOutOfRangeException. Every call but the colour query first completes the frame's
// particle jobs. Main thread.
void RegisterParticleSystemBindings();
