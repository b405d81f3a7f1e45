# Shared build helpers.

# Warnings for every target of the project.
function(korvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(KORVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The program's own targets hold their texts as GBK: literals are written in
# UTF-8 and compiled to GB18030 bytes.
function(korvane_gbk target)
  target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=GB18030)
endfunction()

# korvane_add_test(NAME name SOURCES ... [LIBS ...] [LABELS ...] [GBK])
# Adds a GoogleTest executable as one CTest test. Tests that need a display
# carry the label "display" and are run under Xvfb by scripts/test.
function(korvane_add_test)
  cmake_parse_arguments(T "GBK" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  korvane_warnings(${T_NAME})
  if(T_GBK)
    korvane_gbk(${T_NAME})
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT 600)
endfunction()
