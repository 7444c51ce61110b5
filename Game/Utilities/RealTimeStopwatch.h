#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// A static stopwatch of real time, in seconds, that the engine's time scale does not touch (the
// audio toolkit measures with it). It reads a monotonic clock, so a change of the wall clock or of
// summer time never makes a measurement jump. Main thread.
namespace Game
{

class RealTimeStopwatch final : public System::Object
{
    MIREL_CLASS(RealTimeStopwatch, System::Object, "Game", "RealTimeStopwatch")

    // Seconds on the clock when last restarted; 0 until then, so Elapsed counts from the clock's
    // own epoch.
    MIREL_STATIC_FIELD_F(double, startTime, Mirel::ScriptRuntime::kFieldPrivate) = 0.0;

    static double Now();
    static void Restart();
    static double Elapsed();
    MIREL_METHOD(Now)
    MIREL_METHOD(Restart)
    MIREL_METHOD(Elapsed)
};

} // namespace Game
