#!/usr/bin/env bash
# Rebuilds every audio asset under assets/ from the Debian FluidR3_GM soundfont and our own
# synthesis. Installs the tool's packages if missing, builds it apart from the app, runs its
# unit checks, then the tool, then the check of what it wrote against its targets (loudness of
# keys and loops, the loops' balance against the keys, the cat). Extra arguments go to
# make_assets.
# The output is byte-identical from run to run, so an unchanged tree stays unchanged in git.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="${MAKE_ASSETS_BUILD:-$here/build/make_assets}"

packages=(libfluidsynth-dev fluid-soundfont-gm libvorbis-dev libogg-dev libstb-dev nlohmann-json3-dev cmake g++ pkg-config)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}" >&2
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Need root to install: ${missing[*]}" >&2; exit 1; }
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake -S "$here/make_assets" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" -L unit --output-on-failure
"$build/make_assets" --out "$root/assets" "$@"
ctest --test-dir "$build" -L assets --verbose
