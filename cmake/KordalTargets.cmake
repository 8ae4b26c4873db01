# kordal_library(<target> [FOLDERS ...] [DEPS ...])
# One static library per source folder, built from every .cpp of that folder and of the
# sub-folders named in FOLDERS (the windows of dialogs/ and the main window's units of app/).
function(kordal_library target)
  cmake_parse_arguments(ARG "" "" "FOLDERS;DEPS" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(folder ${ARG_FOLDERS})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# kordal_build_paths(<target> NAME VALUE [NAME VALUE ...])
# Paths of this build that a target reads at run time (test data, the simulated driver
# libraries) become constant character arrays in one generated source per call, declared in
# tests/support/build_paths.h. On the command line they would differ between clones and keep
# the compiler cache from serving any other object of the target.
function(kordal_build_paths target)
  set(pairs ${ARGN})
  list(GET pairs 0 first)
  set(content "#include \"tests/support/build_paths.h\"\n")
  while(pairs)
    list(POP_FRONT pairs name value)
    string(APPEND content "const char ${name}[] = \"${value}\";\n")
  endwhile()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_${first}.cpp)
  file(GENERATE OUTPUT ${source} CONTENT "${content}")
  target_sources(${target} PRIVATE ${source})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# kordal_discover_tests(<target> [PROPERTIES ...]) and kordal_test_environment(<test>...)
# Every test program runs with the sanitizer build's settings (KORDAL_TEST_ENVIRONMENT, one
# variable: the suppression file of the libraries we do not build, the allocator's options):
# the GoogleTest programs through the first, the tests added one by one (add_test) through
# the second.
function(kordal_discover_tests target)
  cmake_parse_arguments(ARG "" "" "PROPERTIES" ${ARGN})
  set(properties ${ARG_PROPERTIES})
  if(KORDAL_TEST_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT ${KORDAL_TEST_ENVIRONMENT})
  endif()
  gtest_discover_tests(${target} PROPERTIES ${properties} DISCOVERY_TIMEOUT 60)
endfunction()

function(kordal_test_environment)
  if(KORDAL_TEST_ENVIRONMENT)
    set_tests_properties(${ARGN} PROPERTIES ENVIRONMENT ${KORDAL_TEST_ENVIRONMENT})
  endif()
endfunction()

# kordal_tests(<folder> [DEPS ...])
# For library folder a/b the tests live in tests/a_b: *.cpp become a_b_tests
# (label unit), gui/*.cpp a_b_gui_tests (label gui, run under Xvfb) and
# slow/*.cpp a_b_slow_tests (label slow).
function(kordal_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  string(REPLACE "/" "_" name ${folder})
  foreach(kind unit gui slow)
    if(kind STREQUAL "unit")
      set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${name})
      set(exe ${name}_tests)
    else()
      set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${name}/${kind})
      set(exe ${name}_${kind}_tests)
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(sources AND kind STREQUAL "gui")
      list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/wx_environment.cpp)
    endif()
    if(sources)
      add_executable(${exe} ${sources})
      target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
      target_link_libraries(${exe} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
      kordal_build_paths(${exe} KORDAL_TEST_DATA "${dir}/data" KORDAL_SOURCE_DIR "${PROJECT_SOURCE_DIR}"
        KORDAL_BINARY_DIR "${CMAKE_BINARY_DIR}")
      set(properties LABELS ${kind})
      # Tests that read their windows back from the screen fail when another test's window
      # covers them, so their programs run alone.
      if(kind STREQUAL "gui" AND name IN_LIST KORDAL_SCREEN_READING_TESTS)
        list(APPEND properties RUN_SERIAL TRUE)
      endif()
      kordal_discover_tests(${exe} PROPERTIES ${properties})
    endif()
  endforeach()
endfunction()
