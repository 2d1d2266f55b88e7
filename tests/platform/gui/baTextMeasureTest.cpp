#include "baTextMeasure.h"

#include <QFont>
#include <QImage>
#include <QPrinter>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <functional>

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
            // The narrowest line that it is sure of, by 64ths.
            qreal lineWidth = width;
            for (int step = 0; step < 64 * 64 && !measure.SurelyOneLine(string, lineWidth); ++step) lineWidth += 1.0 / 64;
            if (!measure.SurelyOneLine(string, lineWidth)) continue;
            ++sure;
            layout.setText(string);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) line.setLineWidth(lineWidth);
            layout.endLayout();
            EXPECT_EQ(layout.lineCount(), 1) << name << ": " << string.toStdString();
        }
        // Texts that need shaping are not among them.
        EXPECT_GT(sure, 6) << name;
        EXPECT_LT(sure, int(std::size(kTexts)) - 3) << name;
    });
}
