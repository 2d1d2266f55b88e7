#include "modalanswer.h"

#include <QDialog>
#include <QTimer>
#include <gtest/gtest-spi.h>

namespace {

// A step that opens a second modal window and leaves it open must not keep the answered
// window's loop running: the test fails instead of hanging.
TEST(ModalAnswer, TheWatchdogAlsoClosesAWindowTheStepLeftOpenAboveTheAnsweredOne)
{
    QDialog outer;
    int outerResult = -1;
    bool backstopClosedInner = false;
    const auto run = [&] {
        TModalAnswer answer(
            [&](QWidget* modal) {
                QDialog inner(modal);
                // Ends the inner loop should the watchdog not, so that a fault shows as a
                // failure here rather than as a hung test.
                QTimer::singleShot(3000, &inner, [&] {
                    backstopClosedInner = true;
                    inner.reject();
                });
                inner.exec();
            },
            50);
        outerResult = outer.exec();
    };
    EXPECT_NONFATAL_FAILURE(run(), "still open when the watchdog bit");
    EXPECT_FALSE(backstopClosedInner);
    EXPECT_EQ(outerResult, QDialog::Rejected);
    EXPECT_FALSE(outer.isVisible());
}

} // namespace
