# Element-tree files (settings, recent files, every table's ".gg") come from anywhere: read
# them, read every kind of typed value from them, and check that what is written reads back.
quillery_fuzzer(knot SOURCES ${CMAKE_CURRENT_LIST_DIR}/knot.cpp LINK quillery_core)
