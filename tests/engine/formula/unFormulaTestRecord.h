#pragma once

#include "unFormulaCalculator.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// A record over a column set for formula tests: real columns hold texts, virtual columns
// compute theirs with their own calculator, as the column model does.
class TFormulaTestRecord : public TFoLinkResolver {
public:
    explicit TFormulaTestRecord(const QStringList& values = {})
    {
        for (const QString& value : values) AddValue(value);
    }

    void AddValue(const QString& value) { m_columns.push_back({value, nullptr}); }
    TFormulaCalculator& AddFormula(const QString& formula)
    {
        m_columns.push_back({QString(), std::make_unique<TFormulaCalculator>()});
        m_columns.back().Calculator->SetFormula(formula);
        return *m_columns.back().Calculator;
    }

    // The value of column i (from 0).
    QString Value(int i)
    {
        TColumn& column = m_columns[i];
        return column.Calculator ? column.Calculator->Calculate(*this) : column.Text;
    }

    bool LinkValue(int linkNumber, QString& value) override
    {
        if (linkNumber < 1 || linkNumber > int(m_columns.size())) return false;
        value = Value(linkNumber - 1);
        return true;
    }

private:
    struct TColumn {
        QString Text;
        std::unique_ptr<TFormulaCalculator> Calculator;
    };

    std::vector<TColumn> m_columns;
};

// The formula's text over a record of these values.
inline QString EvaluateFormula(const QString& formula, const QStringList& values = {})
{
    TFormulaTestRecord record(values);
    TFormulaCalculator calculator;
    calculator.SetFormula(formula);
    return calculator.Calculate(record);
}

// One row of a table of formula cases: the formula, the values of the record's columns and
// the text it must give.
struct TFormulaCase {
    QString Formula;
    QString Expected;
    QStringList Values = {};
};

inline void ExpectFormulaCases(const std::vector<TFormulaCase>& cases)
{
    for (const TFormulaCase& c : cases)
        EXPECT_EQ(EvaluateFormula(c.Formula, c.Values).toStdString(), c.Expected.toStdString())
            << "formula: " << c.Formula.toStdString() << " over " << c.Values.join(u'|').toStdString();
}
