# The layers hold: a file of the command line cannot include the window's headers,
# and no file can reach another layer by climbing out of its folder. Each refusal is
# shown beside a file that the same check lets through, so that a check which
# refuses everything does not pass for one that works.
#   cmake -DCXX=<compiler> -DBUILD=<build folder> -DSRC=<source folder> -DWORK=<scratch> -P LayerProbe.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/src/terminal ${WORK}/src/console)

function(compile_in_layer layer include result)
  file(WRITE ${WORK}/probe_${layer}.cpp "#include \"${include}\"\nint probe = 0;\n")
  execute_process(COMMAND ${CXX} -std=c++17 -fsyntax-only -municode -DUNICODE -D_UNICODE
                          -I${BUILD}/layers/${layer} -I${SRC}/res ${WORK}/probe_${layer}.cpp
                  RESULT_VARIABLE code OUTPUT_QUIET ERROR_QUIET)
  set(${result} ${code} PARENT_SCOPE)
endfunction()

function(check_includes file_text result)
  file(WRITE ${WORK}/src/terminal/Probe.cpp "${file_text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK}/src -P ${SRC}/cmake/CheckIncludes.cmake
                  RESULT_VARIABLE code OUTPUT_QUIET ERROR_QUIET)
  set(${result} ${code} PARENT_SCOPE)
endfunction()

set(failures "")
# Records `what` when a check passed (code 0) and should not have, or the other way.
macro(expect code should_pass what)
  set(passed FALSE)
  if(${code} EQUAL 0)
    set(passed TRUE)
  endif()
  if(NOT passed STREQUAL "${should_pass}")
    list(APPEND failures "${what}")
  endif()
endmacro()

compile_in_layer(console "install/InstallFlow.h" code)
expect(${code} TRUE "a console file cannot include install/InstallFlow.h")
compile_in_layer(console "ui/Dialog.h" code)
expect(${code} FALSE "a console file includes ui/Dialog.h")
compile_in_layer(ui "ui/Dialog.h" code)
expect(${code} TRUE "a ui file cannot include ui/Dialog.h")
compile_in_layer(ui "console/ConsoleJobs.h" code)
expect(${code} FALSE "a ui file includes console/ConsoleJobs.h")
check_includes("#include \"terminal/TerminalStore.h\"\n" code)
expect(${code} TRUE "the include check refuses terminal/TerminalStore.h")
check_includes("#include \"../ui/Dialog.h\"\n" code)
expect(${code} FALSE "the include check lets ../ui/Dialog.h through")
check_includes("  #  include <../../ui/Dialog.h>\n" code)
expect(${code} FALSE "the include check lets <../../ui/Dialog.h> through")
file(REMOVE_RECURSE ${WORK})
if(failures)
  list(JOIN failures "\n  " shown)
  message(FATAL_ERROR "The layers do not hold:\n  ${shown}")
endif()
message(STATUS "The layers hold")
