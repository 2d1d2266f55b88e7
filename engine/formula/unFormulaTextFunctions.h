#pragma once

#include "unFormulaMethods.h"

#include <span>

// The computations of the text functions: the functions that read or build texts, Format
// included.
std::span<const TFoComputationEntry> FormulaTextComputations();
