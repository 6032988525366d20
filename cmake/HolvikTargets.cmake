# holvik_library(NAME DIR <dir> [DEPS ...])
# A source folder is one static library, one layer; its .cpp/.h files are globbed (not its
# subfolders'). A folder split to avoid a cycle becomes a folder of its own at its layer.
function(holvik_library name)
  cmake_parse_arguments(A "" "DIR" "DEPS;EXTRA" ${ARGN})
  foreach(_dep ${A_DEPS})
    if(NOT TARGET ${_dep})
      message(FATAL_ERROR "${name} depends on ${_dep}, which is not declared before it: libraries are listed bottom layer first")
    endif()
  endforeach()
  file(GLOB _srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.h)
  add_library(${name} STATIC ${_srcs} ${A_EXTRA})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  _holvik_header_check(${name} ${A_DIR})
  _holvik_source_check(${name})
endfunction()

# Every header compiles on its own: one generated translation unit per header of a library,
# built outside unity batches (where an earlier file's includes would hide a missing one).
# A header with a source of its name is left out: scripts/check-layers.py makes that source
# include it first, so compiling the source alone checks the header too.
# Not part of the normal build; the test script builds holvik_header_check.
function(_holvik_header_check name dir)
  if(NOT TARGET holvik_header_check)
    add_custom_target(holvik_header_check)
  endif()
  file(GLOB _headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/${dir}/*.h)
  if(NOT _headers)
    return()
  endif()
  set(_units)
  foreach(_header ${_headers})
    string(REGEX REPLACE "\\.h$" ".cpp" _own ${PROJECT_SOURCE_DIR}/src/${_header})
    if(EXISTS ${_own})
      continue()
    endif()
    string(REGEX REPLACE "\\.h$" ".cpp" _unit ${CMAKE_BINARY_DIR}/headercheck/${_header})
    set(_text "#include \"${_header}\"\n")
    if(EXISTS ${_unit})
      file(READ ${_unit} _old)
    endif()
    if(NOT EXISTS ${_unit} OR NOT _old STREQUAL _text)
      file(WRITE ${_unit} ${_text})
    endif()
    list(APPEND _units ${_unit})
  endforeach()
  if(NOT _units)
    return()
  endif()
  add_library(${name}_headers OBJECT EXCLUDE_FROM_ALL ${_units})
  # Parsing is the check: no code is made, and ninja remakes only those whose header changed.
  set_target_properties(${name}_headers PROPERTIES
    UNITY_BUILD OFF
    AUTOMOC OFF
    CXX_COMPILER_LAUNCHER ${PROJECT_SOURCE_DIR}/scripts/syntax-only.sh)
  target_link_libraries(${name}_headers PRIVATE ${name})
  add_dependencies(holvik_header_check ${name}_headers)
endfunction()

# Every source compiles on its own: in a unity batch an include of the file before it would
# hide a missing one. Each source of a library or test is parsed alone with its target's flags,
# but no code is made, which costs a fraction of a build without batches. The targets are
# noted as they are declared and checked once every folder has added what it adds to them.
# Not part of the normal build; the test script builds holvik_source_check.
function(_holvik_source_check name)
  set_property(GLOBAL APPEND PROPERTY HOLVIK_SOURCE_CHECKED ${name})
endfunction()

# Called at the end of the top-level list, when the targets are complete.
function(holvik_source_checks)
  add_custom_target(holvik_source_check)
  get_property(_targets GLOBAL PROPERTY HOLVIK_SOURCE_CHECKED)
  foreach(name ${_targets})
    get_target_property(_srcs ${name} SOURCES)
    get_target_property(_dir ${name} SOURCE_DIR)
    set(_units)
    foreach(_src ${_srcs})
      if(_src MATCHES "\\.cpp$")
        if(NOT IS_ABSOLUTE ${_src})
          set(_src ${_dir}/${_src})
        endif()
        list(APPEND _units ${_src})
      endif()
    endforeach()
    if(NOT _units)
      continue()
    endif()
    add_library(${name}_sources OBJECT EXCLUDE_FROM_ALL ${_units})
    # The meta-object code is the target's own: a source that includes its .moc file finds it
    # in the target's generated folder, so the target is built first.
    set_target_properties(${name}_sources PROPERTIES
      UNITY_BUILD OFF
      AUTOMOC OFF
      CXX_COMPILER_LAUNCHER ${PROJECT_SOURCE_DIR}/scripts/syntax-only.sh)
    add_dependencies(${name}_sources ${name})
    get_target_property(_libs ${name} LINK_LIBRARIES)
    if(_libs)
      target_link_libraries(${name}_sources PRIVATE ${_libs})
    endif()
    target_compile_definitions(${name}_sources PRIVATE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    target_include_directories(${name}_sources PRIVATE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_compile_options(${name}_sources PRIVATE $<TARGET_PROPERTY:${name},COMPILE_OPTIONS>)
    add_dependencies(holvik_source_check ${name}_sources)
  endforeach()
endfunction()

function(_holvik_test_executable name label)
  add_executable(${name} ${ARGN})
  # On-screen tests use the X display and fail without one, rather than skip.
  if(label STREQUAL "xvfb")
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/display/needsdisplay.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${_deps} holvik_testsupport)
  _holvik_source_check(${name})
  holvik_add_test_suites(${name} ${label})
endfunction()

# holvik_test(NAME DIR <dir> DEPS ...)
# One test executable per folder, run on Qt's offscreen platform. Files named
# *_xvfb_test.cpp need a real X display (OpenGL, screenshots): they form NAME_xvfb, labelled
# "xvfb", which the test script runs under Xvfb.
function(holvik_test name)
  cmake_parse_arguments(A "" "DIR" "DEPS" ${ARGN})
  set(_deps ${A_DEPS})
  file(GLOB _all CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.h)
  file(GLOB _xvfb CONFIGURE_DEPENDS ${A_DIR}/*_xvfb_test.cpp)
  set(_offscreen ${_all})
  if(_xvfb)
    list(REMOVE_ITEM _offscreen ${_xvfb})
    _holvik_test_executable(${name}_xvfb xvfb ${_xvfb})
  endif()
  list(FILTER _offscreen INCLUDE REGEX "\\.cpp$")
  if(_offscreen)
    _holvik_test_executable(${name} offscreen ${_offscreen})
  endif()
endfunction()
