#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class TFoMethodValue;
struct TFoVariable;

// How the parser takes the arguments of an operator or function.
enum TFoMethodShape {
    msCompare,
    msPlusMinus,
    msMulDiv,
    msSign,
    msFunction,
};

// What one operator or function computes from its node's arguments.
using TFoComputation = void (*)(const TFoMethodValue& node, TFoVariable& result);

// The computation of one method id.
struct TFoComputationEntry {
    int MethodId;
    TFoComputation Compute;
};

// The descriptor of one operator or function. Compute is the computation that MethodId
// selects, looked up once when the registry is built.
struct TFoMethodData {
    TFoMethodShape Shape = msFunction;
    int MinCount = 0;
    int MaxCount = 0;
    int MethodId = 0;
    TFoComputation Compute = nullptr;
};

// The names of all operators and functions in registration order, found without regard to
// case, and the two signs, which have no name.
class TMethodsManager {
public:
    TMethodsManager();

    // The descriptor of the name, or null.
    const TFoMethodData* Find(const QString& name) const;
    const TFoMethodData& UnaryPlus() const { return m_unaryPlus; }
    const TFoMethodData& UnaryMinus() const { return m_unaryMinus; }
    QStringList Names() const;

private:
    struct TEntry {
        QString Name;
        TFoMethodData Data;
    };

    std::vector<TEntry> m_entries;
    TFoMethodData m_unaryPlus;
    TFoMethodData m_unaryMinus;
};

// The one registry, built on first use.
const TMethodsManager& MethodsManager();

// Replaces the list's lines by the names of all operators and functions, in registration
// order (the column dialog shows them).
void GetFormulaMethodNames(QStringList& names);
