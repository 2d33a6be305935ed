# Builds one fuzz target with clang in a tree of its own and runs it for a
# bounded time; any finding fails. Run by the ctest tests reader_fuzz and
# decoder_fuzz:
#   cmake -DSOURCE_DIR=<fuzz dir> -DBUILD_DIR=<tree> -DTARGET=<target>
#         -DART=<test art, or empty> -DSAMPLES=<real sample art, used when it is there>
#         -DSECONDS=<n> -P run_fuzz.cmake
foreach(var SOURCE_DIR BUILD_DIR TARGET SECONDS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_fuzz.cmake needs -D${var}=...")
  endif()
endforeach()

find_program(CLANGXX NAMES clang++ REQUIRED)

execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -DCMAKE_CXX_COMPILER=${CLANGXX}
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "configuring the fuzz build failed (${rc})")
endif()
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET} -j ${cores} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "building the fuzz target failed (${rc})")
endif()

# libFuzzer writes the inputs it finds into its first corpus directory: that
# is the tree's own. The test art and the real samples, when they are there,
# follow it as seeds and are only read.
set(corpus ${BUILD_DIR}/corpus)
file(MAKE_DIRECTORY ${corpus} ${BUILD_DIR}/findings)
set(seeds "")
if(ART)
  if(NOT IS_DIRECTORY ${ART})
    message(FATAL_ERROR "no test art directory ${ART}")
  endif()
  list(APPEND seeds ${ART})
endif()
if(SAMPLES)
  if(IS_DIRECTORY "${SAMPLES}")
    list(APPEND seeds ${SAMPLES})
  else()
    message(STATUS "no real sample art in \"${SAMPLES}\"; seeding without it")
  endif()
endif()
execute_process(COMMAND ${BUILD_DIR}/${TARGET} -max_total_time=${SECONDS} -max_len=4096 -timeout=10
                        -print_final_stats=1 -artifact_prefix=${BUILD_DIR}/findings/ ${corpus} ${seeds}
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the fuzzer found a problem (exit ${rc}); the input is in ${BUILD_DIR}/findings")
endif()
