#!/usr/bin/env bash
# Builds the tests twice (optimised, and with AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs both, runs the threaded sound tests under ThreadSanitizer, then gives each fuzz target a
# short run.
set -euo pipefail
cd "$(dirname "$0")"
bash ./setup.sh

export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy
# The tests write thousands of throw-away files: their replacing writes skip the disk flushes.
export ZOR_FILE_SYNC=0
jobs=$(nproc)

# The number tests need a locale with a decimal comma. When the system has none, one is built in
# the build folder; the tests then find it through LOCPATH (and skip if even that failed).
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  mkdir -p build/locales
  [ -d build/locales/de_DE.UTF-8 ] ||
    localedef -i de_DE -f UTF-8 build/locales/de_DE.UTF-8 >/dev/null 2>&1 || true
  export LOCPATH=$PWD/build/locales:/usr/lib/locale
fi

configure_and_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
}

configure_and_build build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build/test --output-on-failure -j "$jobs"
# Permission bits do not bind root, so there the read-only-folder tests skip; they run once more
# as an unprivileged user, when that user can reach the test program (by its absolute path: the
# tests make their input in their own temporary folders).
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups env --chdir=/ TMPDIR=/tmp)
  for run in 'test_engine_core *ReadOnly*' 'test_game_ui FileOpen*ReadOnly*' \
    'test_game_flow *ReadOnly*'; do
    read -r program filter <<<"$run"
    tests=$PWD/build/test/$program
    if "${as_nobody[@]}" test -x "$tests" && "${as_nobody[@]}" test -w /tmp; then
      "${as_nobody[@]}" "$tests" --gtest_filter="$filter" --gtest_brief=1
    else
      echo "read-only-folder tests as an unprivileged user: skipped ($tests out of its reach)"
    fi
  done
fi

configure_and_build build/sanitize -DCMAKE_BUILD_TYPE=Debug -DZOR_SANITIZE=ON -DZOR_BENCHMARKS=OFF
# Mesa unloads its software GL driver at eglTerminate with a few allocations still held, which
# the leak checker then cannot name or suppress. Keeping the driver loaded leaves them reachable.
preload=$(find /usr/lib -name swrast_dri.so -print -quit 2>/dev/null || true)
LD_PRELOAD=$preload ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

# The Ogg streams' refill threads run beside the mixer: their tests also run under
# ThreadSanitizer, in a build of their own.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOR_BENCHMARKS=OFF \
  -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
cmake --build build/tsan -j "$jobs" --target test_engine_sound
TSAN_OPTIONS=halt_on_error=1 build/tsan/test_engine_sound --gtest_filter='MusicStream*'

if ls tests/fuzz/*_fuzz.cpp >/dev/null 2>&1; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZOR_FUZZ=ON -DZOR_TESTS=OFF -DZOR_BENCHMARKS=OFF
  cmake --build build/fuzz -j "$jobs"
  # Each target gets a short run of its own, several at a time; a finding is kept in build/fuzz.
  fuzz_one() {
    local name=$1 corpus=tests/fuzz/corpus/$1
    mkdir -p "build/fuzz/corpus/$name"
    # Where the text's size matters (nesting, long lines), inputs may grow to 64 kB.
    local max_len=4096
    case $name in value_script_fuzz | gui_layout_fuzz | object_script_fuzz) max_len=65536 ;; esac
    if "build/fuzz/$name" -max_total_time=20 -rss_limit_mb=2048 -max_len=$max_len \
      -artifact_prefix="build/fuzz/$name-" "build/fuzz/corpus/$name" \
      $([ -d "$corpus" ] && echo "$corpus") >"build/fuzz/$name.log" 2>&1; then
      echo "fuzz: $name clean"
    else
      tail -40 "build/fuzz/$name.log"
      echo "fuzz: $name FAILED"
      return 1
    fi
  }
  export -f fuzz_one
  # An undefined-behaviour finding stops the target (the build makes them fatal too).
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  ls tests/fuzz/*_fuzz.cpp | xargs -n1 basename | sed 's/\.cpp$//' |
    xargs -P "$(( (jobs + 1) / 2 ))" -I{} bash -c 'fuzz_one {}'
fi
