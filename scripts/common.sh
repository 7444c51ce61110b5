# Shared by run.sh and test.sh: the one list of Debian packages the project needs, installed only
# when missing, and the build environment that lets a fresh clone reuse the compiler cache.

MIREL_PACKAGES=(
    cmake
    ninja-build
    g++
    ccache
    lld
    pkg-config
    libgtest-dev
    libbenchmark-dev
    libsparsehash-dev
    nettle-dev
    libmimalloc-dev
    clang
    libclang-rt-14-dev
    libtbb-dev
    zlib1g-dev
    liblz4-dev
    lzma-dev
    nlohmann-json3-dev
    libgc-dev
    libicu-dev
    libsdl2-dev
    libfontconfig-dev
    libfreetype-dev
    fonts-liberation2
    python3-fonttools
    libpng-dev
    libjpeg-dev
    libegl-dev
    libgles-dev
    libegl-mesa0
    libgl1-mesa-dri
    xvfb
    xauth
    libbullet-dev
    libbox2d-dev
    libprotobuf-dev
    protobuf-compiler
    libtinyxml2-dev
    libstb-dev
    libastcenc-dev
    android-libetc1-dev
    libcurl4-openssl-dev
    libssl-dev
    bison
    flex
    libtheora-dev
    libogg-dev
    libvorbis-dev
    libmpg123-dev
    libqhull-dev
    # The legacy multiplayer transport's UDP library.
    libenet-dev
    # The raw LZF reference the replay clip tests judge our compressor by; linked into no program
    # but theirs.
    liblzf-dev
    # The Metal device layer: Vulkan 1.3 over Mesa's CPU driver, and the shader compiler of its
    # GLSL dialect; the GLSL and SPIR-V tools check sources in its tests.
    libvulkan-dev
    mesa-vulkan-drivers
    libshaderc-dev
    glslang-tools
    spirv-tools
)

mirel_install_missing_packages() {
    local missing=()
    local pkg
    for pkg in "${MIREL_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    # A fresh machine installs a few hundred packages: dpkg need not sync each file it unpacks.
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends -o Dpkg::Options::=--force-unsafe-io \
        "${missing[@]}" >/dev/null
}

mirel_build_env() {
    MIREL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    export CCACHE_BASEDIR="$MIREL_ROOT"
    export CCACHE_NOHASHDIR=1
    # The test targets share one precompiled header (cmake/MirelBuild.cmake); ccache caches the
    # units that use it only when it may ignore the macros defined in it and the time macros.
    export CCACHE_SLOPPINESS=pch_defines,time_macros
    # The three builds of test.sh together hold more objects than ccache's default 5 GB; with less
    # room, each build evicts what the next one would reuse.
    export CCACHE_MAXSIZE=12G
    MIREL_JOBS="$(nproc 2>/dev/null || echo 2)"
}

# Configures (once) and builds one preset.
mirel_build_preset() {
    local preset="$1"
    shift
    if [ ! -f "$MIREL_ROOT/build/$preset/build.ninja" ]; then
        cmake --preset "$preset" -S "$MIREL_ROOT" >/dev/null
    fi
    cmake --build "$MIREL_ROOT/build/$preset" -j "$MIREL_JOBS" "$@"
}
