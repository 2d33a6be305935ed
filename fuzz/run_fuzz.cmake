# Builds one fuzz target with clang in a tree of its own and fuzzes it; any
# finding fails. Two ways:
#  - RUNS: a fixed number of inputs from SEED, starting from an emptied
#    corpus, so that every run tries the same inputs (the ctest tests
#    reader_fuzz, decoder_fuzz and program_fuzz);
#  - SECONDS: as long as that, from SEED, growing the tree's corpus from run
#    to run (`make fuzz`).
#   cmake -DSOURCE_DIR=<fuzz dir> -DBUILD_DIR=<tree> -DTARGET=<target>
#         -DART=<test art, or empty> -DSAMPLES=<real sample art, used when it is there>
#         -DSCENE_SAMPLES=<real art of the scene's rules, used when it is there>
#         -DSEED=<n> (-DRUNS=<n> | -DSECONDS=<n>) -P run_fuzz.cmake
foreach(var SOURCE_DIR BUILD_DIR TARGET SEED)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_fuzz.cmake needs -D${var}=...")
  endif()
endforeach()
if(DEFINED RUNS)
  # Two of libFuzzer's guides make the same seed try other inputs from one
  # run to the next (seen here): the table of recent comparisons, keyed by
  # code addresses, and the entropic schedule. A counted run goes without.
  set(limit -runs=${RUNS} -use_cmp=0 -entropic=0)
elseif(DEFINED SECONDS)
  set(limit -max_total_time=${SECONDS})
else()
  message(FATAL_ERROR "run_fuzz.cmake needs -DRUNS=... or -DSECONDS=...")
endif()

find_program(CLANGXX NAMES clang++ REQUIRED)

execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -DCMAKE_CXX_COMPILER=${CLANGXX}
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "configuring the fuzz build failed (${rc})")
endif()
# As many jobs as the rest of the build was given: JOBS, the Makefile's
# (`make test JOBS=6` hands it on to the tests), else every core.
if("$ENV{JOBS}" MATCHES "^[1-9][0-9]*$")
  set(jobs $ENV{JOBS})
else()
  cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET} -j ${jobs} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "building the fuzz target failed (${rc})")
endif()

# libFuzzer writes the inputs it finds into its first corpus directory: that
# is the tree's own (emptied first for a counted run, which must not depend
# on the runs before it). The test art and the real samples, when they are
# there, follow it as seeds and are only read.
if(DEFINED RUNS)
  set(corpus ${BUILD_DIR}/corpus-counted)
  file(REMOVE_RECURSE ${corpus})
else()
  set(corpus ${BUILD_DIR}/corpus)
endif()
file(MAKE_DIRECTORY ${corpus} ${BUILD_DIR}/findings)
set(seeds "")
if(ART)
  if(NOT IS_DIRECTORY ${ART})
    message(FATAL_ERROR "no test art directory ${ART}")
  endif()
  list(APPEND seeds ${ART})
endif()
foreach(dir IN ITEMS "${SAMPLES}" "${SCENE_SAMPLES}")
  if(dir STREQUAL "")
    continue()
  endif()
  if(IS_DIRECTORY "${dir}")
    list(APPEND seeds ${dir})
  else()
    message(STATUS "no real art in \"${dir}\"; seeding without it")
  endif()
endforeach()
execute_process(COMMAND ${BUILD_DIR}/${TARGET} ${limit} -seed=${SEED} -max_len=4096 -timeout=10
                        -print_final_stats=1 -artifact_prefix=${BUILD_DIR}/findings/ ${corpus} ${seeds}
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the fuzzer found a problem (exit ${rc}); the input is in ${BUILD_DIR}/findings")
endif()
