# The picture readers: Targa files, icon and cursor files, and the entry that sniffs
# between them and the common formats (PNG, GIF, BMP, JPEG).
set(_image_setup ${CMAKE_CURRENT_LIST_DIR}/image_fuzzing_setup.cpp)
quillery_fuzzer(targa SOURCES ${CMAKE_CURRENT_LIST_DIR}/targa_image.cpp ${_image_setup} LINK quillery_controls)
quillery_fuzzer(icon SOURCES ${CMAKE_CURRENT_LIST_DIR}/icon_image.cpp ${_image_setup} LINK quillery_controls)
quillery_fuzzer(image SOURCES ${CMAKE_CURRENT_LIST_DIR}/universal_image.cpp ${_image_setup} LINK quillery_controls)
