#!/bin/sh
# Builds the fuzz configuration as fuzz/README.md gives it (clang, -DKORDAL_FUZZ=ON) in a folder
# of its own, but only what a link of instrumented code can break: the simulated driver
# libraries, which are shared objects, and the TDMS fuzz target, which then runs over its seeds.
# Usage: fuzz_build_check.sh SOURCE_DIR BUILD_DIR
set -eu
source_dir=$1
build_dir=$2
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
    -DKORDAL_FUZZ=ON >"$build_dir.configure.log" 2>&1 || { cat "$build_dir.configure.log"; exit 1; }
fi
libraries="canlib_sim canlib_sim_required canlib_sim_partial vxlapi_sim vxlapi_sim_nomask pcanbasic_sim
  pcanbasic_sim_partial ocdproxy_sim csibind_sim nisim_core nidaqmx_sim nidaqmx_sim_noselftest nidaqmx_sim_partial
  nisyscfg_sim nisyscfg_sim_partial"
targets=""
for target in $libraries tdms_fuzzer; do targets="$targets --target $target"; done
# shellcheck disable=SC2086
cmake --build "$build_dir" -j2 $targets
"$build_dir/fuzz/tdms_fuzzer" -runs=0 "$source_dir/fuzz/seeds/tdms"
