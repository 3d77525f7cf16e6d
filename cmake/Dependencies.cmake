# Locates the i386 system libraries qel links. They come from Debian packages that
# scripts/setup installs; nothing is fetched.
set(QEL_I386_LIBDIR /usr/lib/i386-linux-gnu)
foreach(dep z bz2 expat pcre pcre16 crypto benchmark)
  string(TOUPPER ${dep} up)
  find_library(QEL_LIB_${up} NAMES ${dep} PATHS ${QEL_I386_LIBDIR} NO_DEFAULT_PATH)
  if(NOT QEL_LIB_${up})
    message(FATAL_ERROR "lib${dep} for i386 not found in ${QEL_I386_LIBDIR}: run scripts/setup")
  endif()
endforeach()
find_library(QEL_LIB_BENCHMARK_MAIN NAMES benchmark_main PATHS ${QEL_I386_LIBDIR} NO_DEFAULT_PATH)

# GoogleTest is built from the Debian source package, inside our tree, for i386.
if(QEL_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
