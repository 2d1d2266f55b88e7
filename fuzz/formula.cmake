# Formulas come from ".gg" files that anyone may write: compile and evaluate them.
quillery_fuzzer(formula SOURCES ${CMAKE_CURRENT_LIST_DIR}/formula.cpp LINK quillery_engine)
