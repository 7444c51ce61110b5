#pragma once

#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemPlayState.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"

#include <cstdint>

// Every module of a system, each in a header of its own; they derive from the common base.
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/ColorModules.h"
#include "Runtime/ParticleSystem/Modules/ForceModules.h"
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModules.h"
#include "Runtime/ParticleSystem/Modules/SizeModules.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
