#pragma once

#include "baControl.h"

#include <QLineEdit>

class TTypingLimit;

// The single-line edit of our controls. Its maximum length limits only what the user types
// or pastes, as the program expects: a longer text set from code is kept whole (Qt's own
// maximum length would cut it), the user may shorten it but never lengthen it. The edit keeps
// its own validator for this; do not replace it.
class TCustomEdit : public TControlBase<QLineEdit> {
public:
    explicit TCustomEdit(QWidget* parent = nullptr);
    ~TCustomEdit() override;

    // 0: no limit.
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int maxLength);

    const TNotifyEvent& OnChange() const { return m_onChange; }
    void SetOnChange(const TNotifyEvent& handler) { m_onChange = handler; }
    // Runs from the event loop after the maximum length refused what the user typed or
    // pasted (the edit keeps its text).
    const TNotifyEvent& OnLimitRefused() const { return m_onLimitRefused; }
    void SetOnLimitRefused(const TNotifyEvent& handler) { m_onLimitRefused = handler; }

    // The area inside the edit's frame.
    QRect ClientRect() const;

protected:
    // Runs after every change of the text, by the user or from code; the base fires OnChange.
    virtual void Change();

private:
    friend class TTypingLimit;

    void TextChanged();
    void LimitRefused();

    int m_maxLength = 0;
    TTypingLimit* m_typingLimit; // owned through its Qt parent, the edit
    TNotifyEvent m_onChange;
    TNotifyEvent m_onLimitRefused;
};
