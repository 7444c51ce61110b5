// The profile stream: a ProfileFileHeader and a ProfileModel.
#include "Fuzz/Game/Persistence/SaveStreamFuzzing.h"
#include "Game/Persistence/ProfileMessages.h"
#include "Game/Persistence/ReplayMessages.h"

// Needs the runtime that the included LLVMFuzzerInitialize starts, then has CheckStream compare
// two successive writes of the ProfileModel, not the input with its rewrite.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The template type and the first key must name the same message, since CheckStream writes a
    // new Header under that key.
    save_stream_fuzz::CheckStream<Game::Persistence::ProfileFileHeader>(data, size, Game::Persistence::SaveModelTypeKey::ProfileFileHeader,
                                                                 Game::Persistence::SaveModelTypeKey::ProfileModel);
    return 0;
}
