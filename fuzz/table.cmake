# A table comes from anywhere as its data file and its ".gg": open it as the program does.
quillery_fuzzer(table SOURCES ${CMAKE_CURRENT_LIST_DIR}/table.cpp LINK quillery_engine)
