# The settings file becomes the program's options at start-up.
quillery_fuzzer(settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings.cpp LINK quillery_engine)
# The recent-files file fills the reopen menu.
quillery_fuzzer(recent_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/recent_files.cpp LINK quillery_controls)
# The command line comes from whoever starts the program. Its parser needs only the core
# library, so the target compiles it alone rather than the whole program's windows.
quillery_fuzzer(command_line
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp ${CMAKE_SOURCE_DIR}/app/unCommandLine.cpp
  LINK quillery_core)
target_include_directories(fuzz_command_line PRIVATE ${CMAKE_SOURCE_DIR}/app)
