#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, and nothing
# when they are all there already. Runs as root, or through sudo otherwise.
set -euo pipefail

packages=(
    cmake ninja-build g++                      # native build
    libgtest-dev libbenchmark-dev              # tests, benchmarks
    libedit-dev nlohmann-json3-dev             # the reference host
    libcli11-dev                               # its command line
    libkissfft-dev                             # its FFT (BSD licence)
    libngspice0-dev                            # its real simulation engine (loaded at run time)
    ngspice                                    # ngspice alone, for the side-by-side benchmark
    python3                                    # the shell's test (through a pseudo-terminal)
    clang libclang-rt-14-dev                   # fuzz targets
    g++-mingw-w64-i686 binutils-mingw-w64-i686 # the 32-bit Windows DLL
    libunicorn-dev                             # runs the DLL's x86 code in the tests
    wine wine32:i386                           # runs the 32-bit Windows test program
)

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo > /dev/null; then
    as_root=(sudo)
else
    echo "install-deps: run as root or install sudo" >&2
    exit 1
fi

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2> /dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: all ${#packages[@]} packages present"
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
fi
apt_opts=(-o DPkg::Lock::Timeout=900 -o Acquire::Retries=3)
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${apt_opts[@]}" update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${apt_opts[@]}" install -y -qq \
    --no-install-recommends "${missing[@]}"
echo "install-deps: done"
