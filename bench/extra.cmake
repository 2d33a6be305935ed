# The real program in a pseudo-terminal, beside the least an ncursesw program
# does to fill the screen: start-up time, memory, bytes per key, a large load.

add_executable(minimal_ncurses ${CMAKE_CURRENT_SOURCE_DIR}/minimal_ncurses.cpp)
target_include_directories(minimal_ncurses PRIVATE ${CURSES_INCLUDE_DIRS})
target_compile_definitions(minimal_ncurses PRIVATE _XOPEN_SOURCE=700 NCURSES_WIDECHAR=1)
target_link_libraries(minimal_ncurses PRIVATE ${CURSES_LIBRARIES} glyphmere_warnings)

# The load figures come from the real samples when they are there, else from
# the test art.
if(IS_DIRECTORY "${GLYPHMERE_SAMPLES_DIR}")
  set(pty_driver_art ${GLYPHMERE_SAMPLES_DIR})
else()
  set(pty_driver_art ${GLYPHMERE_ART_DIR})
endif()
add_executable(pty_driver ${CMAKE_CURRENT_SOURCE_DIR}/pty_driver.cpp)
target_compile_definitions(pty_driver PRIVATE
  GLYPHMERE_BINARY_DIR="${CMAKE_BINARY_DIR}"
  GLYPHMERE_SAMPLES_DIR="${pty_driver_art}")
target_link_libraries(pty_driver PRIVATE glyphmere_core glyphmere_warnings util)
add_dependencies(pty_driver glyphmere minimal_ncurses)
if(VTERM_FOUND)
  target_compile_definitions(pty_driver PRIVATE GLYPHMERE_HAVE_VTERM)
  target_link_libraries(pty_driver PRIVATE PkgConfig::VTERM)
endif()

list(APPEND BENCH_EXTRA_RUNS COMMAND pty_driver COMMAND pty_driver --direct-colour COMMAND pty_driver --colour-modes)
