# Additions to kelda_core that need more than the source glob.

# The KASI lunar month table, compiled in from its text source.
set(KELDA_LUNAR_TABLE_CPP ${CMAKE_CURRENT_BINARY_DIR}/generated/kasi_lunar_table_data.cpp)
add_custom_command(
  OUTPUT ${KELDA_LUNAR_TABLE_CPP}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${KELDA_LUNAR_TABLE} -DOUTPUT=${KELDA_LUNAR_TABLE_CPP}
          -P ${CMAKE_CURRENT_LIST_DIR}/generate_lunar_table.cmake
  DEPENDS ${KELDA_LUNAR_TABLE} ${CMAKE_CURRENT_LIST_DIR}/generate_lunar_table.cmake
  COMMENT "Generating the lunar month table from ${KELDA_LUNAR_TABLE}"
  VERBATIM)
target_sources(kelda_core PRIVATE ${KELDA_LUNAR_TABLE_CPP})

# The rule table of the days off, kept as data and built into the program.
qt_add_resources(kelda_core "kelda_calendar_rules" PREFIX "/calendar"
  BASE ${CMAKE_CURRENT_SOURCE_DIR}/src/calendar/resources
  FILES ${CMAKE_CURRENT_SOURCE_DIR}/src/calendar/resources/holiday-rules.txt)
