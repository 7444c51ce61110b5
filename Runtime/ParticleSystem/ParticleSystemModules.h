#pragma once

#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/EmissionModule.h"
#include "Runtime/ParticleSystem/InitialModule.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemPlayState.h"
#include "Runtime/ParticleSystem/ShapeModule.h"

#include <cstdint>

// Every module of a system, each in a header of its own; they derive from the common base.
#include "Runtime/ParticleSystem/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/CollisionModule.h"
#include "Runtime/ParticleSystem/ColorModules.h"
#include "Runtime/ParticleSystem/ForceModules.h"
#include "Runtime/ParticleSystem/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/RotationModules.h"
#include "Runtime/ParticleSystem/SizeModules.h"
#include "Runtime/ParticleSystem/SubModule.h"
#include "Runtime/ParticleSystem/UVModule.h"
#include "Runtime/ParticleSystem/VelocityModule.h"
