#pragma once

#include <QAction>

// An action with what the owner-drawn buttons linked to it take over besides Qt's own
// properties: a picture index and a button group. Both announce a change through
// QAction::changed, as Qt's properties do. A plain QAction links too: it has no picture (-1)
// and no group (0).
class TButtonAction : public QAction {
public:
    explicit TButtonAction(QObject* parent = nullptr) : QAction(parent) {}

    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    // 0: no group.
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index);

private:
    int m_imageIndex = -1;
    int m_groupIndex = 0;
};

// The picture index and the group of any action.
int ActionImageIndex(const QAction* action);
int ActionGroupIndex(const QAction* action);
