# A journal left beside a table may come from anywhere (a copied folder, an archive): open the
# table as the program does, which settles the journal.
quillery_fuzzer(journal SOURCES ${CMAKE_CURRENT_LIST_DIR}/journal.cpp LINK quillery_engine)
