# show_library(<target> <folder below src/> SOURCES ... [DEPS ...] [LIBS ...])
#
# Each library exposes only its own folder on the include path (as "<folder>/Header.h"),
# through a private link farm in the build tree. A folder can therefore include the headers
# of exactly the libraries it links: including a header across a forbidden arrow fails to
# compile, and calling into such a library fails to link.
function(show_library target folder)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LIBS" ${ARGN})
  add_library(${target} STATIC ${A_SOURCES})
  set(farm ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${farm}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${farm}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${farm}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${farm})
  target_link_libraries(${target} PUBLIC ${A_DEPS} PRIVATE ${A_LIBS})
endfunction()

# show_test(<target> SOURCES ... DEPS ... [LABELS ...])
function(show_test target)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_DEPS} test_support GTest::gtest_main GTest::gmock)
  if(A_LABELS)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${A_LABELS}" ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;LP_NUM_THREADS=2;SHOW_NO_MESSAGE_BOX=1")
  else()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;SHOW_NO_MESSAGE_BOX=1")
  endif()
endfunction()
