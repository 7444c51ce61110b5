// The replay stream: a ReplayFileHeader and a ReplayRecord.
#include "Fuzz/Game/Persistence/SaveStreamFuzzing.h"
#include "Game/Persistence/ProfileMessages.h"
#include "Game/Persistence/ReplayMessages.h"

// Tries the input as a replay stream, with a new reader and serializer for each pass, so no
// reading position carries over between inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    save_stream_fuzz::CheckStream<Game::Persistence::ReplayFileHeader>(data, size, Game::Persistence::SaveModelTypeKey::ReplayFileHeader,
                                                                 Game::Persistence::SaveModelTypeKey::ReplayRecord);
    // Reached for refused input too: ReadStream turns a ProtoException into null and CheckStream
    // then returns early.
    return 0;
}
