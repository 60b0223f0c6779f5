# Shared settings for the scripts: ccache lives outside the clone, with paths made relative to it.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/talvorn-ccache}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
bundle_linux="$root/build/TALVORN_artefacts/Release/VST3/TALVORN.vst3"
