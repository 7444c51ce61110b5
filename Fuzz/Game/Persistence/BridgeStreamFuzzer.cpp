// The bridge stream: a BridgeFileHeader and a BridgeRecord.
#include "Fuzz/Game/Persistence/SaveStreamFuzzing.h"
#include "Game/Persistence/ProfileMessages.h"
#include "Game/Persistence/ReplayMessages.h"

// Round-trips a BridgeRecord through CheckStream: the header read from the input is dropped, and
// the root is written back behind a newly made BridgeFileHeader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    save_stream_fuzz::CheckStream<Game::Persistence::BridgeFileHeader>(data, size, Game::Persistence::SaveModelTypeKey::BridgeFileHeader,
                                                                 Game::Persistence::SaveModelTypeKey::BridgeRecord);
    return 0;
}
