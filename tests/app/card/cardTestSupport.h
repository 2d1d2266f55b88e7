#pragma once

#include "appTestSupport.h"
#include "unColumns.h"
#include "unOptions.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// A column of a card test table: its caption and settings; a formula makes it virtual.
struct TCardColumn {
    QString caption;
    QString formula;
    TColumnEditor editor = ceSimpleEdit;
    TColumnType type = ctGeneral;
    bool showInCard = true;
};

// Every card test works on an untitled table of its own columns and records, in a start-up
// environment of its own (the global data module, a recording user interface, the options
// at their defaults).
class TCardTest : public TAppTest {
protected:
    TCardTest() { Options().ResetToDefault(); }

    TColumns& Columns() const { return m_table->Sources().Columns(); }
    TRecords& All() const { return m_table->Sources().All(); }
    TColumn& Column(int position) const { return *Columns()[position]; }

    void AddColumns(const std::vector<TCardColumn>& columns)
    {
        for (const TCardColumn& c : columns) {
            TColumn* column = Columns().AddNew(!c.formula.isEmpty());
            column->SetCaption(c.caption);
            column->Properties().ShowInCard().SetValue(c.showInCard);
            if (column->IsVirtual()) {
                column->Properties().Formula()->SetValue(c.formula);
            } else {
                column->SetEditor(c.editor);
                column->SetColumnType(c.type);
            }
        }
    }
    // One record per row: values by data index.
    void AddRecords(const std::vector<QStringList>& rows)
    {
        for (const QStringList& values : rows) All().Add(std::make_unique<TRecord>(TFieldValues(values)));
    }
    QStringList RecordValues(int index) const
    {
        QStringList values = All()[index]->Values().ToStringList();
        while (values.size() < Columns().RealCount()) values.append(QString());
        return values;
    }
    std::vector<QString> Messages() const
    {
        std::vector<QString> texts;
        for (const auto& box : m_ui.messageBoxes) texts.push_back(box.text);
        return texts;
    }

    std::unique_ptr<TGlobal> m_global = MakeGlobal();
    std::unique_ptr<TTable> m_table = std::make_unique<TTable>();
};
