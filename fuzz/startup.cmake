# The settings file becomes the program's options at start-up.
quillery_fuzzer(settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings.cpp LINK quillery_engine)
# The recent-files file fills the reopen menu.
quillery_fuzzer(recent_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/recent_files.cpp LINK quillery_controls)
# The command line comes from whoever starts the program.
quillery_fuzzer(command_line SOURCES ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp LINK quillery_app)
