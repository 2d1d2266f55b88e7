/*
 * Keeps one radio button per item in an exclusive button group, using the item's index as the
 * button's id, so the checked id is the item index. Changes of items or columns end in Arrange,
 * which places the buttons in the grid.
 */
#include "baRadioGroup.h"

#include <QGridLayout>
#include <QRadioButton>

TRadioGroup::TRadioGroup(QWidget* parent)
    : QGroupBox(parent), m_buttons(new QButtonGroup(this)), m_layout(new QGridLayout(this))
{
}

void TRadioGroup::SetItems(const QStringList& items)
{
    // buttons() returns a copy of the list, so removing buttons does not disturb the loop.
    for (QAbstractButton* button : m_buttons->buttons()) {
        m_buttons->removeButton(button);
        delete button;
    }
    m_items = items;
    for (int i = 0; i < items.size(); ++i) m_buttons->addButton(new QRadioButton(items[i], this), i);
    Arrange();
}

void TRadioGroup::SetColumns(int columns)
{
    columns = qMax(columns, 1);
    if (columns == m_columns) return;
    m_columns = columns;
    Arrange();
}

void TRadioGroup::Arrange()
{
    const int count = int(m_items.size());
    // Rounds up: 7 items in 3 columns give 3 rows, and item 4 lands in row 1, column 1. Without
    // items rows is 0, but the loop then never divides by it.
    const int rows = (count + m_columns - 1) / m_columns;
    for (int i = 0; i < count; ++i) m_layout->addWidget(m_buttons->button(i), i % rows, i / rows);
}

void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* button = m_buttons->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked: clearing needs exclusivity off.
    m_buttons->setExclusive(false);
    for (QAbstractButton* button : m_buttons->buttons()) button->setChecked(false);
    m_buttons->setExclusive(true);
}
