// One frame of the record list view over a million records: a wheel notch, Page Down, End
// and a full repaint, each timed with the paint it causes, in a 1600 x 1000 list offscreen.
// The records mix short texts, numbers, links, word-wrapped notes of one to four lines and a
// virtual column computed by a formula.
//
//   viewbench [RECORDS] [REPEATS]

#include "unColumns.h"
#include "unFlipList.h"
#include "unMsgSender.h"
#include "unOptions.h"
#include "unPicturesStorage.h"
#include "unRecords.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QKeyEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

const char* const kWords[] = {"alpha", "river", "stone", "garden", "window", "paper", "silver", "morning",
                              "orange", "castle", "number", "harbour", "meadow", "lantern", "quiet", "yellow"};
const char* const kCities[] = {"Aarhus", "Bergen", "Cork", "Dresden", "Espoo", "Faro", "Graz", "Haarlem"};

QString Words(unsigned seed, int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += u' ';
        text += QLatin1String(kWords[(seed + unsigned(i) * 7) % std::size(kWords)]);
    }
    return text;
}

void Fill(TColumns& columns, TRecords& records, int count)
{
    const auto add = [&](const char* caption, int width, TColumnType type) {
        TColumn* column = columns.AddNew(false);
        column->SetCaption(QLatin1String(caption));
        column->SetWidth(width);
        column->SetColumnType(type);
    };
    add("Name", 160, ctGeneral);
    add("Notes", 260, ctWordWrap);
    add("Amount", 90, ctGeneral);
    add("City", 110, ctGeneral);
    add("Contact", 220, ctGeneral);
    add("Phone", 130, ctGeneral);
    add("Remarks", 300, ctWordWrap);
    TColumn* computed = columns.AddNew(true);
    computed->SetCaption(QStringLiteral("Label"));
    computed->SetWidth(200);
    computed->Properties().Formula()->SetValue(QStringLiteral("UpperCase(#4)+\" \"+#3"));

    records.BeginUpdate();
    records.SetCapacity(count);
    for (int i = 0; i < count; ++i) {
        const auto seed = unsigned(i) * 2654435761u;
        auto* record = new TRecord(columns.RealCount());
        record->SetField(*columns[0], Words(seed, 2));
        // One to four lines in a 260-pixel column.
        record->SetField(*columns[1], Words(seed >> 3, 3 + int(seed % 13)));
        record->SetField(*columns[2], QString::number(int(seed % 100000) - 5000) + QStringLiteral(".25"));
        record->SetField(*columns[3], QString::fromLatin1(kCities[seed % std::size(kCities)]));
        record->SetField(*columns[4], seed % 3 == 0 ? QStringLiteral("mail %1@example.org").arg(i)
                                                    : QStringLiteral("see www.example%1.org").arg(i % 97));
        record->SetField(*columns[5], QStringLiteral("+45 %1").arg(seed % 90000000 + 10000000));
        record->SetField(*columns[6], seed % 4 == 0 ? Words(seed >> 5, 25) : QString());
        records.Add(record);
    }
    records.EndUpdate();
}

// Milliseconds of wall time and of the thread's processor time: on a busy machine the wall
// time also counts the waits for a processor.
struct TFrameTime {
    double wall;
    double cpu;
};

struct TFigure {
    const char* name;
    std::vector<TFrameTime> frames;
};

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void Report(const TFigure& figure)
{
    const auto line = [&](const char* kind, double TFrameTime::*field) {
        std::vector<double> sorted;
        for (const TFrameTime& frame : figure.frames) sorted.push_back(frame.*field);
        std::sort(sorted.begin(), sorted.end());
        const double p95 = sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
        std::printf("%-14s %-4s median %6.2f ms   95%% %6.2f ms   max %6.2f ms\n", figure.name, kind,
                    sorted[sorted.size() / 2], p95, sorted.back());
    };
    line("wall", &TFrameTime::wall);
    line("cpu", &TFrameTime::cpu);
}

// Runs the step, then lets the list paint what it invalidated; the time of both.
TFrameTime Frame(const std::function<void()>& step)
{
    QElapsedTimer timer;
    timer.start();
    const double cpu = ThreadCpuMs();
    step();
    // Paints the invalidated parts now and puts them into the window's backing store.
    QApplication::processEvents();
    return {double(timer.nsecsElapsed()) / 1e6, ThreadCpuMs() - cpu};
}

void Key(TFlipList& list, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&list, &press);
}

void Wheel(TFlipList& list, int delta)
{
    QWheelEvent event(QPointF(100, 100), list.viewport()->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.viewport(), &event);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 60;
    MsgSender();
    Options().Flip().Font().SetFont(TFontSpec{QStringLiteral("DejaVu Sans"), 10});

    TColumns columns;
    TRecords records(columns);
    QElapsedTimer build;
    build.start();
    Fill(columns, records, count);
    std::printf("%d records built in %.1f s; %d frames of each kind\n", count, double(build.elapsed()) / 1000, repeats);

    TPicturesStorage pictures({});
    TFlipList list;
    list.SetPictures(&pictures);
    list.resize(1600, 1000);
    list.show();
    list.SetRecords(&records);
    records.SetItemIndex(0);
    list.setFocus();
    QApplication::processEvents();

    TFigure wheel{"wheel notch", {}}, pageDown{"Page Down", {}}, end{"End", {}}, repaint{"full repaint", {}};
    for (int i = 0; i < repeats; ++i) {
        wheel.frames.push_back(Frame([&] { Wheel(list, i % 2 ? 120 : -240); }));
        pageDown.frames.push_back(Frame([&] { Key(list, Qt::Key_PageDown); }));
        repaint.frames.push_back(Frame([&] { list.viewport()->update(); }));
        end.frames.push_back(Frame([&] { Key(list, Qt::Key_End); }));
        // Back to a place in the middle, untimed, so that End has far to go again.
        records.SetItemIndex(count / 2 + i * 1000);
        QApplication::processEvents();
    }
    for (const TFigure& figure : {wheel, pageDown, end, repaint}) Report(figure);
    // The automatic width reads every record of a column of short texts.
    for (int column : {3, 7}) {
        QElapsedTimer timer;
        timer.start();
        const int width = list.AutoColumnWidth(*columns[column]);
        std::printf("automatic width of %-8s %4d px in %.2f s\n", qPrintable(columns[column]->Caption()), width,
                    double(timer.elapsed()) / 1000);
    }
    std::printf("rows shown from %d, current %d\n", list.TopIndex(), records.ItemIndex());
    return 0;
}
