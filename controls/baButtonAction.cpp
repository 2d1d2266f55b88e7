/*
 * Setters that skip an unchanged value, so changed() reports real changes only, and readers that
 * find a TButtonAction by dynamic_cast, so a null action also yields -1 or 0.
 */
#include "baButtonAction.h"

void TButtonAction::SetImageIndex(int index)
{
    if (index == m_imageIndex) return;
    m_imageIndex = index;
    emit changed();
}

void TButtonAction::SetGroupIndex(int index)
{
    if (index == m_groupIndex) return;
    m_groupIndex = index;
    emit changed();
}

int ActionImageIndex(const QAction* action)
{
    const auto* buttonAction = dynamic_cast<const TButtonAction*>(action);
    return buttonAction ? buttonAction->ImageIndex() : -1;
}

int ActionGroupIndex(const QAction* action)
{
    const auto* buttonAction = dynamic_cast<const TButtonAction*>(action);
    return buttonAction ? buttonAction->GroupIndex() : 0;
}
