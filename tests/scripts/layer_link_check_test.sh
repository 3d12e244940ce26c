#!/usr/bin/env bash
# The linker keeps the layers (cmake/tavir_layer.cmake): on planted projects of a few layers, a
# layer that calls only into the layers below it builds, and one that calls into a layer above it
# or into a peer fails at its link check, although the program itself would link.
#   layer_link_check_test.sh REPOSITORY_ROOT
set -euo pipefail
root="$1"
work="$(mktemp -d /tmp/tavir-link-check-XXXXXX)"
trap 'rm -rf "$work"' EXIT

# plant NAME LOW_SOURCE: a project with the layers low, high (over low) and peer (over low, a
# peer of high); the program calls each layer.
plant() {
  local dir="$work/$1"
  mkdir -p "$dir/low" "$dir/high" "$dir/peer"
  cat > "$dir/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(planted CXX)
include("$root/cmake/tavir_layer.cmake")
tavir_layer(low FOLDERS low)
tavir_layer(high FOLDERS high USES low)
tavir_layer(peer FOLDERS peer USES low)
add_executable(program main.cc)
target_link_libraries(program PRIVATE high peer)
CMAKE
  printf '%s\n' "$2" > "$dir/low/low.cc"
  printf '%s\n' "$3" > "$dir/high/high.cc"
  printf '%s\n' 'int Low(); int Peer() { return Low() + 2; }' > "$dir/peer/peer.cc"
  printf '%s\n' 'int High(); int Peer(); int main() { return High() + Peer() > 100; }' \
    > "$dir/main.cc"
  cmake -S "$dir" -B "$dir/build" >/dev/null
}

# builds NAME TARGET: whether TARGET of the planted project NAME builds.
builds() { cmake --build "$work/$1/build" --target "$2" >"$work/$1.log" 2>&1; }

plant sound 'int Low() { return 1; }' 'int Low(); int High() { return Low() + 1; }'
builds sound all || { cat "$work/sound.log"; echo "FAIL: a sound tree does not build"; exit 1; }

plant up 'int High(); int Low() { return 1; } int Up() { return High(); }' \
  'int Low(); int High() { return Low() + 1; }'
builds up program || { cat "$work/up.log"; echo "FAIL: the program itself should link"; exit 1; }
if builds up low_link_check; then echo "FAIL: a call up links"; exit 1; fi
grep -q "undefined reference" "$work/up.log" || { cat "$work/up.log"; exit 1; }

plant sideways 'int Low() { return 1; }' 'int Low(); int Peer(); int High() { return Peer(); }'
if builds sideways high_link_check; then echo "FAIL: a call into a peer links"; exit 1; fi
grep -q "undefined reference" "$work/sideways.log" || { cat "$work/sideways.log"; exit 1; }
echo "layer link checks: ok"
