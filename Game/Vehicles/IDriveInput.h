#pragma once

// The driving input is declared with the vehicle body's other pieces.
#include "Game/Vehicles/DriveInput.h"
