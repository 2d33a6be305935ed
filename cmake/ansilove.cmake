# The picture export draws with libansilove (Debian's libansilove-dev, which
# has no pkg-config file). Found here for the main build and the fuzz builds
# alike, with the same word on what to install when it is missing.
find_path(ANSILOVE_INCLUDE_DIR ansilove.h)
find_library(ANSILOVE_LIBRARY ansilove)
if(NOT ANSILOVE_INCLUDE_DIR OR NOT ANSILOVE_LIBRARY)
  message(FATAL_ERROR "libansilove was not found (ansilove.h: ${ANSILOVE_INCLUDE_DIR}, library: ${ANSILOVE_LIBRARY}): "
                      "the picture export draws with it. Install Debian's libansilove-dev (`make run` and `make test` "
                      "do, as root), or point ANSILOVE_INCLUDE_DIR and ANSILOVE_LIBRARY at an install of libansilove 1.3.")
endif()
