// Compiles and evaluates formulas from arbitrary bytes. The input is UTF-8 text whose lines
// are the columns of one record: a line that starts with '=' is a virtual column with the
// formula after it, any other line is a value. The whole input is also taken as one formula.
// An odd input length switches the locale to ',' as decimal separator.

#include "baFormatSettings.h"
#include "unFormulaCalculator.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The most columns a table has.
constexpr int kMaxColumns = 256;

class TFuzzRecord : public TFoLinkResolver {
public:
    explicit TFuzzRecord(const QStringList& lines)
    {
        for (const QString& line : lines.mid(0, kMaxColumns)) {
            std::unique_ptr<TFormulaCalculator> calculator;
            if (line.startsWith(u'=')) {
                calculator = std::make_unique<TFormulaCalculator>();
                calculator->SetFormula(line.mid(1));
                m_virtual.push_back(int(m_texts.size()));
            }
            m_texts.push_back(line);
            m_calculators.push_back(std::move(calculator));
        }
    }

    // Evaluates the first and the last virtual column (a link reaches the others).
    void EvaluateVirtualColumns()
    {
        if (m_virtual.empty()) return;
        Value(m_virtual.front());
        Value(m_virtual.back());
    }

    bool LinkValue(int linkNumber, QString& value) override
    {
        if (linkNumber < 1 || linkNumber > int(m_texts.size())) return false;
        value = Value(linkNumber - 1);
        return true;
    }

private:
    QString Value(int i)
    {
        return m_calculators[i] ? m_calculators[i]->Calculate(*this) : m_texts[i];
    }

    std::vector<QString> m_texts;
    std::vector<std::unique_ptr<TFormulaCalculator>> m_calculators;
    std::vector<int> m_virtual;
};

void SetSeparators(bool comma)
{
    TFormatSettings settings = TFormatSettings::UnitedStates();
    if (comma) {
        settings.DecimalSeparator = u',';
        settings.ThousandSeparator = u'.';
    }
    SetFormatSettings(settings);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetSeparators(size % 2 == 1);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TFuzzRecord record(text.split(u'\n'));
    record.EvaluateVirtualColumns();
    TFormulaCalculator whole;
    whole.SetFormula(text);
    whole.Calculate(record);
    return 0;
}
