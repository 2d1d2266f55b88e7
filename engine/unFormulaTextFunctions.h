#pragma once

#include "unFormulaMethods.h"

// The computation of a text function (the functions that read or build texts, Format
// included), or null when the id selects none of them.
TFoComputation FormulaTextComputation(int methodId);
