#pragma once

namespace MirelMetal
{
class NSBundle;
class MTLDevice;
}

// The rendering-API probe's Metal side: the bundle is a module opened at run time, as the phone
// loads its framework. It stands on the Metal layer alone, so that a program linking the shell's
// library for its web connections never takes the rest of the shell in through it.

// Opens the bundle named by SetMetalBundlePath and asks it for the system device, once (kept from
// then on). False without a path, when the bundle does not open (logged with the reason) or when
// it gives no device.
bool ProbeMetal(MirelMetal::NSBundle*& bundle, MirelMetal::MTLDevice*& device);
// Lets the device go and forgets the bundle (which stays loaded).
void ReleaseMetal();
