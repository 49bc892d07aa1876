# Read by ctest after each suite's discovered cases (tarnwick_test_suite):
# the cases of ctest-costs.txt get its seconds as their COST, so that a run
# starts the longest of them first. ctest passes over a name it does not
# know.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/ctest-costs.txt" tarnwick_costs REGEX "^[^#]")
foreach(tarnwick_cost IN LISTS tarnwick_costs)
  string(REPLACE " " ";" tarnwick_cost "${tarnwick_cost}")
  list(GET tarnwick_cost 0 tarnwick_name)
  list(GET tarnwick_cost 1 tarnwick_seconds)
  set_tests_properties("${tarnwick_name}" PROPERTIES COST "${tarnwick_seconds}")
endforeach()
