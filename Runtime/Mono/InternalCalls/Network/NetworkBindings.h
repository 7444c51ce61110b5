#pragma once

// The internal calls of the legacy networking's script classes: MirelEngine.NetworkPlayer's
// addresses, ports, GUIDs and index read from the network manager's player table (empty text,
// port 0 or GUID "0" for an index not in it), MirelEngine.NetworkViewID's owner, text form and
// comparison, MirelEngine.NetworkView's lookup by id (null, and a logged error, when no view has
// it), MirelEngine.NetworkMessageInfo's null view, and MirelEngine.BitStream's moves of one value
// through the packer the engine attached to the stream (Runtime/Network/NetworkStatePacker).
// A stream without packer raises NullReferenceException "CHECK_PTR". A read past the incoming data
// gives zero (empty for a string) unless the view is sent as changes, where the packer gives the
// previous value; nothing is raised. Main thread.
void RegisterNetworkBindings();
