#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

class QGridLayout;

// A framed group of radio buttons, one per item, laid out in columns (filled top to bottom);
// ItemIndex is the checked item, -1 for none.
class TRadioGroup : public QGroupBox {
public:
    explicit TRadioGroup(QWidget* parent = nullptr);

    QStringList Items() const { return m_items; }
    // Replaces the buttons; none is checked afterwards.
    void SetItems(const QStringList& items);
    int Columns() const { return m_columns; }
    void SetColumns(int columns);
    int ItemIndex() const { return m_buttons->checkedId(); }
    // An index outside the items checks none.
    void SetItemIndex(int index);

    QAbstractButton* Button(int index) const { return m_buttons->button(index); }

private:
    void Arrange();

    QStringList m_items;
    int m_columns = 1;
    QButtonGroup* m_buttons; // owned through its Qt parent, the group
    QGridLayout* m_layout;   // likewise
};
