# Protected tables come from anywhere: probe them, check a password against them and read them.
quillery_fuzzer(protection SOURCES ${CMAKE_CURRENT_LIST_DIR}/protection.cpp LINK quillery_engine)
