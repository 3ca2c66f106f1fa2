# Fails when a source or test file reads the machine's date or time instead of the program's
# clock (Now() and Today() of text/clock.h), which tests fix with setClock. Only the clock
# itself reads the machine's.
# Run as: cmake -DSOURCE_DIR=<project root> -P check_clock.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_clock: SOURCE_DIR is required")
endif()

set(faults "")
set(checked 0)
foreach(root IN ITEMS src tests bench)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${root}/*.h" "${SOURCE_DIR}/${root}/*.cpp")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH rel "${SOURCE_DIR}" "${file}")
    if(rel STREQUAL "src/text/clock.cpp")
      continue()
    endif()
    file(STRINGS "${file}" reads REGEX "(QDate::currentDate|QDateTime::currentDateTime|QTime::currentTime)[ \t]*\\(")
    foreach(line IN LISTS reads)
      string(STRIP "${line}" line)
      set(faults "${faults}\n  ${rel}: ${line}")
    endforeach()
    math(EXPR checked "${checked} + 1")
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "The machine's date or time read outside the program's clock:${faults}")
endif()
message(STATUS "clock: ${checked} files read today and now only through the program's clock")
