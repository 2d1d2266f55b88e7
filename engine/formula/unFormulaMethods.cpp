/*
 * Joins a fixed table of names, argument shapes, argument counts and method ids with the
 * computations that FormulaComputation returns, and answers lookups by name from the result. The
 * two signs are spelled like the binary operators + and -, so they stay outside the named entries
 * and have accessors of their own. The registry is filled completely in its constructor and is
 * constant afterwards, which is what lets Find hand out pointers into it.
 */
#include "unFormulaMethods.h"

#include "unFormulaFunctions.h"

namespace {

// Max, Min, And and Or take as many arguments as a node has room for.
constexpr int kManyArguments = 256;

struct TRegistration {
    const char* Name;
    TFoMethodShape Shape;
    // Equal counts fix the number of arguments; Round, with 1 and 2, has an optional second one,
    // and Pi, with 0 and 0, can stand as a lone name.
    int MinCount;
    int MaxCount;
    // The id selects the computation, not the row's position, so moving a row changes only the
    // listed order.
    int MethodId;
};

// The order is the order of the names the column dialog lists; id 34 is not used.
const TRegistration kRegistrations[] = {
    {"+", msPlusMinus, 2, 2, 1},
    {"-", msPlusMinus, 2, 2, 2},
    {"*", msMulDiv, 2, 2, 3},
    {"/", msMulDiv, 2, 2, 4},
    {">", msCompare, 2, 2, 5},
    {">=", msCompare, 2, 2, 6},
    {"<", msCompare, 2, 2, 7},
    {"<=", msCompare, 2, 2, 8},
    {"=", msCompare, 2, 2, 9},
    {"<>", msCompare, 2, 2, 10},
    {"If", msFunction, 3, 3, 11},
    {"Str", msFunction, 1, 1, 12},
    {"Val", msFunction, 1, 1, 13},
    {"Max", msFunction, 2, kManyArguments, 14},
    {"Min", msFunction, 2, kManyArguments, 15},
    {"Length", msFunction, 1, 1, 16},
    {"Not", msFunction, 1, 1, 17},
    {"And", msFunction, 2, kManyArguments, 18},
    {"Or", msFunction, 2, kManyArguments, 19},
    {"UpperCase", msFunction, 1, 1, 20},
    {"LowerCase", msFunction, 1, 1, 21},
    {"Trim", msFunction, 1, 1, 22},
    {"TrimLeft", msFunction, 1, 1, 23},
    {"TrimRight", msFunction, 1, 1, 24},
    {"Copy", msFunction, 3, 3, 25},
    {"CopyLeft", msFunction, 2, 2, 26},
    {"CopyRight", msFunction, 2, 2, 27},
    {"Delete", msFunction, 3, 3, 28},
    {"DeleteLeft", msFunction, 2, 2, 29},
    {"DeleteRight", msFunction, 2, 2, 30},
    {"Insert", msFunction, 3, 3, 31},
    {"Repeat", msFunction, 2, 2, 32},
    {"Round", msFunction, 1, 2, 33},
    {"Pos", msFunction, 2, 2, 35},
    {"Cos", msFunction, 1, 1, 36},
    {"Sin", msFunction, 1, 1, 37},
    {"Sqr", msFunction, 1, 1, 38},
    {"Sqrt", msFunction, 1, 1, 39},
    {"Int", msFunction, 1, 1, 40},
    {"Abs", msFunction, 1, 1, 41},
    {"Pi", msFunction, 0, 0, 42},
    {"Sign", msFunction, 1, 1, 43},
    {"Power", msFunction, 2, 2, 44},
    {"Reverse", msFunction, 1, 1, 45},
    {"Format", msFunction, 2, 2, 46},
    {"Char", msFunction, 2, 2, 47},
    {"LineCount", msFunction, 1, 1, 48},
    {"Line", msFunction, 2, 2, 49},
    {"Replace", msFunction, 3, 3, 50},
    {"ReplaceAll", msFunction, 3, 3, 51},
    {"PosCount", msFunction, 2, 2, 52},
};

TFoMethodData Descriptor(TFoMethodShape shape, int minCount, int maxCount, int methodId)
{
    return {shape, minCount, maxCount, methodId, FormulaComputation(methodId)};
}

} // namespace

TMethodsManager::TMethodsManager()
    : m_unaryPlus(Descriptor(msSign, 1, 1, kUnaryPlusId)),
      m_unaryMinus(Descriptor(msSign, 1, 1, kUnaryMinusId))
{
    // All entries are added before any pointer to one is given out; adding more later could move
    // them and leave such pointers dangling.
    for (const TRegistration& r : kRegistrations)
        m_entries.push_back({QString::fromLatin1(r.Name), Descriptor(r.Shape, r.MinCount, r.MaxCount, r.MethodId)});
}

// The scan returns the first match, so a second name differing only in case would be unreachable.
// "-" gives the binary operator with id 2, not the sign.
const TFoMethodData* TMethodsManager::Find(const QString& name) const
{
    for (const TEntry& entry : m_entries)
        if (entry.Name.compare(name, Qt::CaseInsensitive) == 0) return &entry.Data;
    return nullptr;
}

QStringList TMethodsManager::Names() const
{
    QStringList names;
    for (const TEntry& entry : m_entries) names << entry.Name;
    return names;
}

const TMethodsManager& MethodsManager()
{
    static const TMethodsManager manager;
    return manager;
}

void GetFormulaMethodNames(QStringList& names)
{
    names = MethodsManager().Names();
}
