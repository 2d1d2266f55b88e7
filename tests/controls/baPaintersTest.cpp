/*
 * Checks how painters and their clients work together, using a painter with scripted answers and a
 * client that records what it is told. A client's setter asks the painter what a change affects,
 * and the answer comes back as flags in the client's Changed, where the tests read it. Measuring
 * and painting run on a QImage through a TCanvas, so no window has to be shown. The last test
 * follows the opposite direction, from a painter through its notifier to a listener.
 */
#include "baPainters.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// A painter that answers what the test sets and counts the questions.
class TScriptedPainter : public TPainter {
public:
    // The next two fields are the answers handed out; the fields after them keep what the latest
    // question contained.
    bool resize = false;
    bool repaint = false;
    int questions = 0;
    bool lastCaptionChanged = false;
    int lastOldIndex = 0, lastNewIndex = 0;
    TPainterClientState lastOldState, lastNewState;

    void GetChangeEffects(TPainterClient*, bool captionChanged, int oldImageIndex, int newImageIndex,
                          TPainterClientState oldState, TPainterClientState newState, bool& resizeOut,
                          bool& repaintOut) override
    {
        ++questions;
        lastCaptionChanged = captionChanged;
        lastOldIndex = oldImageIndex;
        lastNewIndex = newImageIndex;
        lastOldState = oldState;
        lastNewState = newState;
        // Both results are written on every call, so an answer from an earlier question cannot
        // linger in the caller's variables.
        resizeOut = resize;
        repaintOut = repaint;
    }
};

class TTestClient : public TControlPainterClient {
public:
    // Not owned. It may stay null, and several tests rely on the client coping with that.
    TPainter* painter = nullptr;
    QList<TPainterChanges> changes;

    TPainter* GetPainter() const override { return painter; }

protected:
    // Empty flags are recorded too, so the size of the list is the number of calls.
    void Changed(TPainterChanges flags) override { changes << flags; }
};

TEST(Painter, BaseMeasuresTwentyByTwentyOrTheGivenWidth)
{
    TPainter painter;
    TTestClient client;
    QImage image(1, 1, QImage::Format_RGB32);
    TCanvas canvas(&image);
    QPoint size;
    // Width 0 asks for the natural width, while the 73 below is kept and just the height is filled
    // in.
    painter.CalcSize(&client, canvas, 0, size);
    EXPECT_EQ(size, QPoint(20, 20));
    painter.CalcSize(&client, canvas, 73, size);
    EXPECT_EQ(size, QPoint(73, 20));
}

TEST(PainterClient, WithoutPainterPaintsTheDefaultAndKeepsItsSize)
{
    TTestClient client;
    QImage image(6, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    {
        // The block destroys the canvas before the pixels are read, so nothing is still painting
        // on the image.
        TCanvas canvas(&image);
        // Right and bottom are exclusive: the rectangle covers pixels 0 to 4, so (4, 4) belongs to
        // the black frame and (5, 5) stays red.
        client.Paint(canvas, TRect(0, 0, 5, 5));
        int width = 30, height = 12;
        client.CalcAutoSize(canvas, true, true, 0, 100, width, height);
        EXPECT_EQ(width, 30);
        EXPECT_EQ(height, 12);
        client.CalcAutoSize(canvas, true, true, 40, 100, width, height); // the limits still apply
        EXPECT_EQ(width, 40);
    }
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(4, 4), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red));
}

TEST(PainterClient, CalcAutoSizeAsksThePainterForTheAutomaticSides)
{
    TPainter painter;
    TTestClient client;
    client.painter = &painter;
    QImage image(1, 1, QImage::Format_RGB32);
    TCanvas canvas(&image);
    // The given width is limited before the painter is asked. In the third row 73 is cut to 60,
    // and the painter then supplies height 20 for it. In the last row 50 is cut to 10, but the
    // automatic width replaces it with 20.
    struct {
        bool autoWidth, autoHeight;
        int minWidth, maxWidth, width, height, expectedWidth, expectedHeight;
    } const cases[] = {
        {true, true, 0, 100, 50, 50, 20, 20},   // natural width, not limited again
        {false, true, 0, 100, 73, 50, 73, 20},  // fixed width
        {false, true, 0, 60, 73, 50, 60, 20},   // limited first
        {false, false, 80, 60, 10, 50, 80, 50}, // the minimum wins; nothing asked
        {true, false, 0, 10, 50, 50, 20, 50},   // the natural width passes the maximum
    };
    for (const auto& c : cases) {
        int width = c.width, height = c.height;
        client.CalcAutoSize(canvas, c.autoWidth, c.autoHeight, c.minWidth, c.maxWidth, width, height);
        EXPECT_EQ(width, c.expectedWidth);
        EXPECT_EQ(height, c.expectedHeight);
    }
}

TEST(ControlPainterClient, ChangesAskThePainterBeforeStoringAndReportItsAnswer)
{
    TScriptedPainter painter;
    TTestClient client;
    client.painter = &painter;
    painter.resize = true;
    client.SetCaption(QStringLiteral("OK"));
    EXPECT_TRUE(painter.lastCaptionChanged);
    EXPECT_EQ(client.changes.back(), TPainterChanges(pcResize));

    painter.resize = false;
    painter.repaint = true;
    client.SetImageIndex(3);
    EXPECT_FALSE(painter.lastCaptionChanged);
    // A new client has image index -1. The painter can still see it because the question comes
    // before the new index is stored.
    EXPECT_EQ(painter.lastOldIndex, -1);
    EXPECT_EQ(painter.lastNewIndex, 3);
    EXPECT_EQ(client.changes.back(), TPainterChanges(pcRepaint));

    painter.repaint = false;
    client.SetHot(true);
    // A state change passes the unchanged image index as both old and new.
    EXPECT_EQ(painter.lastOldIndex, 3);
    EXPECT_EQ(painter.lastNewIndex, 3);
    EXPECT_EQ(painter.lastOldState, TPainterClientState());
    EXPECT_EQ(painter.lastNewState, TPainterClientState(pcsHot));
    EXPECT_EQ(client.changes.back(), TPainterChanges()); // reported even without effects
    EXPECT_EQ(client.changes.size(), 3);

    // The same values again ask nothing and call nothing.
    const int questions = painter.questions;
    client.SetCaption(QStringLiteral("OK"));
    client.SetImageIndex(3);
    client.SetHot(true);
    // A new client is already enabled, so this is no change either.
    client.SetEnabled(true);
    EXPECT_EQ(painter.questions, questions);
    EXPECT_EQ(client.changes.size(), 3);
}

TEST(ControlPainterClient, StateSettersChangeOneBit)
{
    // No painter is set, so the bits must be stored without one to ask.
    TTestClient client;
    client.SetChecked(true);
    client.SetFocused(true);
    // Enabling is kept inverted, as the pcsDisabled bit.
    client.SetEnabled(false);
    EXPECT_EQ(client.GetState(), TPainterClientState(pcsChecked | pcsFocused | pcsDisabled));
    EXPECT_TRUE(client.IsChecked());
    client.SetEnabled(true);
    client.SetChecked(false);
    EXPECT_EQ(client.GetState(), TPainterClientState(pcsFocused));

    client.SetPressed();
    client.SetHot(true);
    // The result is true if the client was both pressed and hot. The pressed bit is cleared in
    // either case, which is why a second release returns false.
    EXPECT_TRUE(client.ReleasePressed()); // released over the control
    EXPECT_FALSE(client.GetState() & pcsPressed);
    client.SetPressed();
    client.SetHot(false);
    EXPECT_FALSE(client.ReleasePressed()); // the pointer had left
    EXPECT_FALSE(client.ReleasePressed()); // nothing pressed
}

class TNotifyRecorder {
public:
    QList<quint32> flags;
    int nulls = 0;
    void Handle(TNotifier*, TNotify* notify)
    {
        if (!notify) {
            ++nulls;
            return;
        }
        // Notifications arrive as a chain. The cast is unchecked, so this handler suits just a
        // notifier that sends TFlagsNotify.
        for (TNotify* n = notify; n; n = n->Next()) flags << static_cast<TFlagsNotify*>(n)->Flags();
    }
};

TEST(Painter, NotifiesClientsWithFlagsAndOnDestruction)
{
    TNotifyRecorder recorder;
    // Held by pointer so that the test can destroy it while the recorder is still alive.
    auto painter = std::make_unique<TPainter>();
    painter->Notifier().AddHandler(TNotifierHandler::Make<&TNotifyRecorder::Handle>(&recorder));
    // Empty flags send no notification at all.
    painter->NotifyClients({});
    EXPECT_TRUE(recorder.flags.isEmpty());
    painter->NotifyClients(pcRepaint | pcCursor);
    EXPECT_EQ(recorder.flags, QList<quint32>({pcRepaint | pcCursor}));
    painter.reset();
    EXPECT_EQ(recorder.nulls, 1);
}

} // namespace
