# The loopback HTTP(S) server of the web connections' tests and benchmarks (OpenSSL for its TLS
# and its test certificate); included by Tests/ and Benchmarks/, whichever comes first makes it.
if(NOT TARGET MirelLoopbackHttpServer)
    find_package(OpenSSL REQUIRED)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(MIREL_TEST_CURL REQUIRED IMPORTED_TARGET GLOBAL libcurl)
    add_library(MirelLoopbackHttpServer STATIC ${PROJECT_SOURCE_DIR}/Tests/TestSupport/LoopbackHttpServer.cpp)
    mirel_target_defaults(MirelLoopbackHttpServer)
    mirel_test_target_defaults(MirelLoopbackHttpServer)
    target_link_libraries(MirelLoopbackHttpServer PUBLIC OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
endif()
