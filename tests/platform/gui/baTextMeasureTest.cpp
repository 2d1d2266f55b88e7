#include "baTextMeasure.h"

#include <QFont>
#include <QImage>
#include <QPrinter>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

namespace {

// Texts of every kind a cell may hold: scripts that need no shaping and ones that do, pairs
// the font kerns, ligatures, marks, tabs, characters the font lacks, long words.
const char16_t* const kTexts[] = {
    u"",
    u"v123456-7",
    u"Harbour and meadow, 12.50 \u20AC",
    u"AVATAR To Tea Yo WAVE L'Ayr \"quoted\" r. y, f) ff fi ffl",
    u"\u0421\u044A\u0435\u0448\u044C \u0436\u0435 \u0435\u0449\u0451 \u044D\u0442\u0438\u0445 \u0413\u0413",
    u"\u0391\u03B8\u03AE\u03BD\u03B1 \u03A4\u03BF \u0393\u03A5",
    u"\u6771\u4EAC\u90FD \u5343\u4EE3\u7530\u533A",
    u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629 \u0645\u0631\u062D\u0628\u0627",
    u"e\u0301te\u0301 n\u0303 a\u0308\u0304",
    u"tab\there\tand there",
    u"non\u00A0breaking\u00A0space and\u2009thin",
    u"Pneumonoultramicroscopicsilicovolcanoconiosis-and-Supercalifragilisticexpialidocious",
    u"\u00C5ngstr\u00F6m \u0141\u00F3d\u017A \u0218tefan \u0162\u0103ri",
    u"   spaces around   ",
    u"Mixed \u0413-A and \u0393V, \u0434\u00D7Y",
    u"\u2014\u2018quoted\u2019\u2026 \u2030 \u2022 \u2039x\u203A",
};

// The devices text is measured on: a printer's high resolution and a screen's.
void ForEachDevice(const std::function<void(const char* name, const QFontMetricsF& metrics, const QFont& font,
                                             QPaintDevice& device)>& check)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    QImage image(10, 10, QImage::Format_RGB32);
    image.setDotsPerMeterX(int(100 / 0.0254));
    image.setDotsPerMeterY(int(100 / 0.0254));
    for (const auto& [name, device] : {std::pair<const char*, QPaintDevice*>{"printer", &printer}, {"image", &image}})
        for (const char* family : {"DejaVu Sans", "DejaVu Serif"}) {
            QFont font(QString::fromLatin1(family));
            font.setPointSizeF(10);
            const QFontMetricsF metrics(font, device);
            check((std::string(name) + " " + family).c_str(), metrics, font, *device);
        }
}

// Where each line begins of the text laid out as a cell's text in lines of that width.
QList<int> LineStarts(QTextLayout& layout, const QString& text, qreal width)
{
    layout.setText(text);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) line.setLineWidth(width);
    layout.endLayout();
    QList<int> starts;
    for (int i = 0; i < layout.lineCount(); ++i) starts.append(layout.lineAt(i).textStart());
    return starts;
}

} // namespace

// The sum of what was learnt is the width the shaper gives, to the last bit: for every text
// of the table, and every text of three of the characters most often kerned or joined.
TEST(TextMeasure, WidthIsTheShapedWidth)
{
    ForEachDevice([](const char* name, const QFontMetricsF& metrics, const QFont& font, QPaintDevice& device) {
        TTextMeasure measure(font, &device);
        for (const char16_t* text : kTexts) {
            const QString string = QString::fromUtf16(text);
            EXPECT_EQ(measure.Width(string), metrics.horizontalAdvance(string)) << name << ": " << string.toStdString();
        }
        const QString characters = QStringLiteral("AVTWYLPFfiloyr.,-' 7\u00D7\u0413\u0434\u00C5\u0393");
        int kerned = 0;
        for (const QChar a : characters)
            for (const QChar b : characters) {
                kerned += metrics.horizontalAdvance(QString(a) + b) != metrics.horizontalAdvance(a) + metrics.horizontalAdvance(b);
                for (const QChar c : characters) {
                    const QString text = QString(a) + b + c;
                    ASSERT_EQ(measure.Width(text), metrics.horizontalAdvance(text)) << name << ": " << text.toStdString();
                }
            }
        // The font kerns some of them, so that the pairs' part of the sum is seen at work.
        EXPECT_GT(kerned, 0) << name;
    });
}

// A text said to stand on one line does, in a line as narrow as that allows, and one a little
// narrower than the text is never said to.
TEST(TextMeasure, TextSurelyOnOneLineIsLaidOutOnOne)
{
    ForEachDevice([](const char* name, const QFontMetricsF& metrics, const QFont& font, QPaintDevice& device) {
        TTextMeasure measure(font, &device);
        QTextLayout layout(QString(), font, &device);
        int sure = 0;
        for (const char16_t* text : kTexts) {
            const QString string = QString::fromUtf16(text);
            const qreal width = metrics.horizontalAdvance(string);
            EXPECT_FALSE(measure.SurelyOneLine(string, width - 0.5)) << name << ": " << string.toStdString();
            if (!measure.SurelyOneLine(string, width + metrics.maxWidth())) continue;
            // The narrowest line that it is sure of, by 64ths.
            qreal lineWidth = width;
            while (!measure.SurelyOneLine(string, lineWidth)) lineWidth += 1.0 / 64;
            ++sure;
            EXPECT_EQ(LineStarts(layout, string, lineWidth).size(), 1) << name << ": " << string.toStdString();
        }
        // Texts that need shaping are not among them.
        EXPECT_GT(sure, 6) << name;
        EXPECT_LT(sure, int(std::size(kTexts)) - 3) << name;
    });
}

// Texts of one break key are broken into lines alike at every width, and values of one
// pattern share their key while a pair kerned otherwise or another break does not.
TEST(TextMeasure, TextsOfOneBreakKeyBreakAlike)
{
    ForEachDevice([](const char* name, const QFontMetricsF& metrics, const QFont& font, QPaintDevice& device) {
        TTextMeasure measure(font, &device);
        QTextLayout layout(QString(), font, &device);
        const auto starts = [&](const QString& text, qreal width) { return LineStarts(layout, text, width); };
        const auto key = [&](const QString& text) {
            std::string key;
            return measure.AppendBreakKey(text, key) ? key : std::string();
        };
        QStringList texts;
        for (const char16_t* text : kTexts) texts << QString::fromUtf16(text);
        for (const int number : {14000, 23456, 99999, 10101, 777})
            for (const QString& pattern : {QStringLiteral("v%1-7"), QStringLiteral("%1 AV/To-%1"), QStringLiteral("x%1y %1.%1z")})
                texts << pattern.arg(number);
        texts << QStringLiteral("AV AV") << QStringLiteral("AX AX") << QStringLiteral("AV-AV") << QStringLiteral("AV\u00A0AV")
              << QStringLiteral("soft\u00ADhyphen");
        std::map<std::string, QStringList> byKey;
        for (const QString& text : texts)
            if (const std::string k = key(text); !k.empty()) byKey[k] << text;
        // The patterns' values share keys.
        EXPECT_GE(std::count_if(byKey.begin(), byKey.end(), [](const auto& entry) { return entry.second.size() > 1; }), 3) << name;
        for (const auto& [k, alike] : byKey)
            for (const qreal width : {0.5, 2.0, 3.5, 6.0})
                for (const QString& text : alike)
                    EXPECT_EQ(starts(text, width * metrics.averageCharWidth()), starts(alike.front(), width * metrics.averageCharWidth()))
                        << name << ": " << text.toStdString() << " and " << alike.front().toStdString();
        EXPECT_EQ(key(QStringLiteral("v14000-7")), key(QStringLiteral("v23456-7"))) << name;
        for (const auto& [a, b] : {std::pair{u"AV AV", u"AX AX"}, {u"AV AV", u"AV-AV"}, {u"AV AV", u"AV\u00A0AV"}})
            EXPECT_NE(key(QString::fromUtf16(a)), key(QString::fromUtf16(b))) << name;
        EXPECT_EQ(key(QStringLiteral("soft\u00ADhyphen")), std::string()) << name;
        EXPECT_EQ(key(QString::fromUtf16(u"\u6771\u4EAC\u90FD")), std::string()) << name;
    });
}
