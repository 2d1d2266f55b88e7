# A table's data file and the binary record stream of a protected table come from anywhere:
# read them, and check that what reads is written back to the same records.
quillery_fuzzer(datafile_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/datafile_text.cpp LINK quillery_engine)
quillery_fuzzer(datafile_binary SOURCES ${CMAKE_CURRENT_LIST_DIR}/datafile_binary.cpp LINK quillery_engine)
