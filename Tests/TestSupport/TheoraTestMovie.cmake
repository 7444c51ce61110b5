# The in-process test movies of the media stack (libtheora's encoder); included by Tests/,
# Benchmarks/ and Fuzz/, whichever comes first makes it.
if(NOT TARGET MirelTheoraTestMovie)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(MIREL_THEORA_ENCODER REQUIRED IMPORTED_TARGET GLOBAL theoraenc ogg)
    add_library(MirelTheoraTestMovie STATIC ${PROJECT_SOURCE_DIR}/Tests/TestSupport/TheoraTestMovie.cpp)
    mirel_target_defaults(MirelTheoraTestMovie)
    mirel_test_target_defaults(MirelTheoraTestMovie)
    target_link_libraries(MirelTheoraTestMovie PUBLIC PkgConfig::MIREL_THEORA_ENCODER)
endif()
