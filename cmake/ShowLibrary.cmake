# show_library(<target> <folder below src/> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...] [LIBS ...])
#
# Each library exposes only its own folder on the include path (as "<folder>/Header.h"),
# through a private link farm in the build tree. A folder can therefore include the headers
# of exactly the libraries it links: including a header across a forbidden arrow fails to
# compile, and calling into such a library fails to link.
#
# DEPS are the libraries whose headers this library's own headers include: its dependants see
# them too. PRIVATE_DEPS are used by the sources alone and stay invisible to the dependants, so
# that a dependant reaching past this library to one of them fails to compile. Every folder a
# source includes must be named in one of the two lists (the includeArrows test checks it).
function(show_library target folder)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS;LIBS" ${ARGN})
  add_library(${target} STATIC ${A_SOURCES})
  set(farm ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${farm}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${farm}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${farm}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${farm})
  target_link_libraries(${target} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS} ${A_LIBS})
  # What the include-arrow check needs: the folder, the sources and the libraries it may see.
  set_property(GLOBAL APPEND PROPERTY SHOW_LIBRARIES ${target})
  set_property(GLOBAL PROPERTY SHOW_FOLDER_${target} ${folder})
  set_property(GLOBAL PROPERTY SHOW_SOURCES_${target} ${A_SOURCES})
  set_property(GLOBAL PROPERTY SHOW_SEES_${target} ${A_DEPS} ${A_PRIVATE_DEPS})
endfunction()

# Writes the table of the include-arrow check: one line per library, "target|folder|folders it
# may include|its sources". Called once, after every library is defined.
function(show_write_include_arrows file)
  get_property(libraries GLOBAL PROPERTY SHOW_LIBRARIES)
  set(text "")
  foreach(target ${libraries})
    get_property(folder GLOBAL PROPERTY SHOW_FOLDER_${target})
    get_property(sources GLOBAL PROPERTY SHOW_SOURCES_${target})
    get_property(sees GLOBAL PROPERTY SHOW_SEES_${target})
    set(folders ${folder})
    foreach(dep ${sees})
      get_property(depFolder GLOBAL PROPERTY SHOW_FOLDER_${dep})
      if(depFolder)
        list(APPEND folders ${depFolder})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES folders)
    list(JOIN folders "," folderText)
    list(JOIN sources "," sourceText)
    string(APPEND text "${target}|${folder}|${folderText}|${sourceText}\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()

# show_test(<target> SOURCES ... DEPS ... [LABELS ...])
function(show_test target)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_DEPS} test_support test_main GTest::gtest GTest::gmock)
  if(A_LABELS)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${A_LABELS}")
  else()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# show_folder_library(<target> <folder> [EXCLUDE files...] DEPS ... PRIVATE_DEPS ... LIBS ...)
# A library of every .cpp file in src/<folder>, less the excluded ones.
function(show_folder_library target folder)
  cmake_parse_arguments(A "" "" "EXCLUDE;ONLY;DEPS;PRIVATE_DEPS;LIBS" ${ARGN})
  if(A_ONLY)
    set(sources)
    foreach(f ${A_ONLY})
      if(EXISTS ${CMAKE_SOURCE_DIR}/src/${folder}/${f})
        list(APPEND sources ${CMAKE_SOURCE_DIR}/src/${folder}/${f})
      endif()
    endforeach()
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
    foreach(f ${A_EXCLUDE})
      list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/src/${folder}/${f})
    endforeach()
  endif()
  if(NOT sources)
    # A folder without code yet still gives a library, so that its dependants link.
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  show_library(${target} ${folder} SOURCES ${sources} DEPS ${A_DEPS} PRIVATE_DEPS ${A_PRIVATE_DEPS} LIBS ${A_LIBS})
endfunction()

# show_test_folder(<name> DEPS ...)
# The tests of one folder: every *Tests.cpp goes into <name>_tests; files ending in GlTests.cpp
# need a GL context and go into <name>_gl_tests, labelled "gl".
function(show_test_folder name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Tests.cpp)
  file(GLOB gl CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*GlTests.cpp)
  set(plain ${all})
  if(gl)
    list(REMOVE_ITEM plain ${gl})
  endif()
  if(plain)
    show_test(${name}_tests SOURCES ${plain} DEPS ${A_DEPS})
  endif()
  if(gl)
    show_test(${name}_gl_tests SOURCES ${gl} DEPS ${A_DEPS} LABELS gl)
  endif()
endfunction()
