# Project-wide warnings and sanitizers, applied through an interface target that
# every library, program and test links.
add_library(kivaro_options INTERFACE)
if(MSVC)
  # Sources are UTF-8 (Portuguese texts); standard conformance as with GCC.
  target_compile_options(kivaro_options INTERFACE /W4 /utf-8 /permissive- /Zc:__cplusplus)
else()
  target_compile_options(kivaro_options INTERFACE -Wall -Wextra -Wpedantic)
endif()
target_compile_definitions(kivaro_options INTERFACE
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
if(KIVARO_WERROR)
  target_compile_options(kivaro_options INTERFACE $<IF:$<CXX_COMPILER_ID:MSVC>,/WX,-Werror>)
endif()
if(KIVARO_SANITIZE AND NOT MSVC)
  target_compile_options(kivaro_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kivaro_options INTERFACE -fsanitize=address,undefined)
endif()
if(KIVARO_FUZZ)
  target_compile_options(kivaro_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
# ThreadSanitizer build of the threaded tests (its own build directory; see
# scripts/tsan.sh). Not combinable with KIVARO_SANITIZE.
option(KIVARO_TSAN "Build with ThreadSanitizer" OFF)
if(KIVARO_TSAN)
  target_compile_options(kivaro_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(kivaro_options INTERFACE -fsanitize=thread)
endif()

# Helper: a headless library of a subsystem (Qt Core/Sql only, never Widgets).
function(kivaro_headless_library name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PUBLIC kivaro_options Qt6::Core)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# Helper: a widgets library of a subsystem.
function(kivaro_ui_library name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PUBLIC kivaro_options Qt6::Core Qt6::Widgets)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# Helper: a GoogleTest test program registered with CTest.
# kivaro_test(<name> SOURCES ... LIBS ...)
function(kivaro_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE kivaro_options kivaro_testsupport ${T_LIBS} GTest::gtest GTest::gmock)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0:detect_stack_use_after_return=1;UBSAN_OPTIONS=print_stacktrace=1"
    TIMEOUT 600)
endfunction()
