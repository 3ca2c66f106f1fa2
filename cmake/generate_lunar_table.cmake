# Turns data/kasi-lunar-months.txt into a C++ source holding the rows.
# Run as: cmake -DINPUT=<table.txt> -DOUTPUT=<file.cpp> -P generate_lunar_table.cmake
if(NOT INPUT OR NOT OUTPUT)
  message(FATAL_ERROR "generate_lunar_table: INPUT and OUTPUT are required")
endif()

file(STRINGS "${INPUT}" lines)
set(rows "")
set(count 0)
set(lineNo 0)
foreach(line IN LISTS lines)
  math(EXPR lineNo "${lineNo} + 1")
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT line MATCHES "^([0-9]+)[ \t]+([0-9]+)[ \t]+([01])[ \t]+([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])[ \t]+(29|30)$")
    message(FATAL_ERROR "${INPUT}:${lineNo}: not 'year month leap YYYY-MM-DD length': ${line}")
  endif()
  set(leap false)
  if(CMAKE_MATCH_3 STREQUAL "1")
    set(leap true)
  endif()
  # Strip leading zeros so that month and day are not read as octal.
  math(EXPR sm "${CMAKE_MATCH_5}" OUTPUT_FORMAT DECIMAL)
  math(EXPR sd "${CMAKE_MATCH_6}" OUTPUT_FORMAT DECIMAL)
  string(APPEND rows "    {${CMAKE_MATCH_1}, ${CMAKE_MATCH_2}, ${leap}, ${CMAKE_MATCH_4}, ${sm}, ${sd}, ${CMAKE_MATCH_7}},\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${INPUT}: no rows")
endif()

set(content "// Generated from ${INPUT} at build time; edit the text file, not this one.
#include \"calendar/kasi_lunar_table.h\"

namespace kelda::solarlunar {
namespace {
constexpr KasiMonthRow kRows[] = {
${rows}};
} // namespace

std::span<const KasiMonthRow> kasiMonthRows()
{
    return kRows;
}

} // namespace kelda::solarlunar
")
file(WRITE "${OUTPUT}.tmp" "${content}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
