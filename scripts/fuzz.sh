#!/bin/sh
# `make fuzz`: what `make test` leaves out because its result would change
# from run to run. Every run takes a fresh seed (or FUZZ_SEED), prints it with
# the command that replays it, and runs
#  - the renderer against libvterm for FUZZ_FRAMES frames (default 20000) per
#    terminal in every colour mode;
#  - the reader's, the key decoder's and the whole program's libFuzzer
#    targets for FUZZ_SECONDS each (default 300), growing each one's corpus
#    in the build tree from run to run; an input that fails is kept in
#    build/fuzz-build-*/findings.
#   scripts/fuzz.sh BUILD_DIR
set -eu
build=$(cd "${1:?usage: scripts/fuzz.sh BUILD_DIR}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
seed=${FUZZ_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
frames=${FUZZ_FRAMES:-20000}
seconds=${FUZZ_SECONDS:-300}
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

echo "make fuzz: seed $seed; replay with: make fuzz FUZZ_SEED=$seed"
failed=""
echo "renderer against libvterm, $frames frames per terminal"
GLYPHMERE_RENDER_SEED=$seed GLYPHMERE_RENDER_FRAMES=$frames \
    "$build/glyphmere_tests" --gtest_filter='RendererVsVterm.*' --gtest_brief=1 || failed="$failed renderer"
for target in reader decoder program; do
    art="" samples="" scene=""
    if [ "$target" = reader ]; then
        art="$root/tests/art" samples=$(cached GLYPHMERE_SAMPLES_DIR) scene=$(cached GLYPHMERE_SCENE_SAMPLES_DIR)
    fi
    if [ "$target" = program ]; then art="$root/fuzz/program-seeds"; fi
    echo "$target fuzz target, $seconds seconds"
    cmake -DSOURCE_DIR="$root/fuzz" -DBUILD_DIR="$build/fuzz-build-$target" -DTARGET="${target}_fuzz" \
          -DART="$art" -DSAMPLES="$samples" -DSCENE_SAMPLES="$scene" -DSEED="$seed" -DSECONDS="$seconds" \
          -P "$root/fuzz/run_fuzz.cmake" || failed="$failed $target"
done
if [ -n "$failed" ]; then
    echo "make fuzz: found a fault in:$failed (seed $seed; replay with: make fuzz FUZZ_SEED=$seed)" >&2
    exit 1
fi
echo "make fuzz: nothing found (seed $seed)"
