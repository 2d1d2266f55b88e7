#pragma once

#include "testsupport.h"
#include "unColumns.h"
#include "unOptions.h"
#include "unPicturesStorage.h"
#include "unRecords.h"

#include <QImage>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

// A record list over named columns for the view tests, with its own picture cache, and the
// options at their defaults before and after each test.
class TViewTestData {
public:
    TViewTestData() : m_pictures({Icon(Qt::green), Icon(Qt::red)}), m_records(m_columns)
    {
        Options().ResetToDefault();
    }
    ~TViewTestData() { Options().ResetToDefault(); }

    static QImage Icon(QColor color)
    {
        QImage icon(16, 16, QImage::Format_ARGB32);
        icon.fill(color);
        return icon;
    }

    TColumn* AddColumn(const QString& caption, int width = 100, TColumnType type = ctGeneral)
    {
        TColumn* column = m_columns.AddNew(false);
        column->SetCaption(caption);
        column->SetWidth(width);
        column->SetColumnType(type);
        return column;
    }
    // One record per row: its values in column order.
    void AddRows(const QList<QStringList>& rows)
    {
        m_records.BeginUpdate();
        for (const QStringList& values : rows) {
            auto* record = new TRecord(m_columns.RealCount());
            for (int i = 0; i < values.size(); ++i) record->SetField(*m_columns[i], values[i]);
            m_records.Add(record);
        }
        m_records.EndUpdate();
    }

    TColumns m_columns;
    TPicturesStorage m_pictures;
    TRecords m_records;
};
