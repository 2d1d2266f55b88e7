#pragma once

#include "unFormulaMethods.h"

// The method ids of the two signs, which have no name in the registry.
constexpr int kUnaryPlusId = -2;
constexpr int kUnaryMinusId = -1;

// The computation that a method id selects; an id without one computes the number 0.
TFoComputation FormulaComputation(int methodId);
