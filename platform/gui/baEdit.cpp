#include "baEdit.h"

#include "baTimers.h"

#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>

#include <limits>

// Refuses an edit of the user that makes the text longer than the limit and longer than it
// was; the length before the edit is the one the last change left. A text set from code is
// always accepted: setText clears the undo history before the text is validated, while every
// edit of the user stands in that history when it is validated.
class TTypingLimit : public QValidator {
public:
    explicit TTypingLimit(TCustomEdit* edit) : QValidator(edit), m_edit(edit) {}

    void SetLimit(int limit) { m_limit = limit; }
    void SetLength(qsizetype length) { m_length = length; }

    State validate(QString& input, int&) const override
    {
        const bool byUser = m_edit->isUndoAvailable();
        const bool tooLong = m_limit > 0 && input.size() > m_limit && input.size() > m_length;
        if (!byUser || !tooLong) return Acceptable;
        // The edit is in the middle of its change: it hears of the refusal afterwards.
        CallLater(0, TDelegate<>::Make<&TCustomEdit::LimitRefused>(m_edit), m_edit);
        return Invalid;
    }

private:
    TCustomEdit* m_edit;
    int m_limit = 0;
    qsizetype m_length = 0;
};

TCustomEdit::TCustomEdit(QWidget* parent)
    : TControlBase<QLineEdit>(parent), m_typingLimit(new TTypingLimit(this))
{
    // Qt's own limit (32767 by default) would cut long texts set from code.
    QLineEdit::setMaxLength(std::numeric_limits<int>::max());
    setValidator(m_typingLimit);
    connect(this, &QLineEdit::textChanged, this, Guarded([this] { TextChanged(); }));
}

TCustomEdit::~TCustomEdit() = default;

void TCustomEdit::SetMaxLength(int maxLength)
{
    m_maxLength = qMax(maxLength, 0);
    m_typingLimit->SetLimit(m_maxLength);
}

QRect TCustomEdit::ClientRect() const
{
    if (!hasFrame()) return rect();
    QStyleOptionFrame option;
    initStyleOption(&option);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    return rect().adjusted(frame, frame, -frame, -frame);
}

void TCustomEdit::Change()
{
    if (m_onChange) m_onChange(this);
}

void TCustomEdit::LimitRefused()
{
    if (m_onLimitRefused) m_onLimitRefused(this);
}

void TCustomEdit::TextChanged()
{
    m_typingLimit->SetLength(text().size());
    Change();
}
