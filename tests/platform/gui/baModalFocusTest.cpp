#include "baModalFocus.h"

#include "modalanswer.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// After a modal window closes, the window that opened it takes the keyboard again, also when
// a box closes the dialog that showed it at once (a confirmation at the end of a dialog).

namespace {

class ModalFocusTest : public testing::Test {
protected:
    ModalFocusTest()
    {
        m_main.resize(300, 200);
        m_main.show();
        m_main.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m_main));
    }

    // Lets the window system's news and the queued activation through.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    TModalFocusReturn m_focusReturn;
    QWidget m_main;
};

} // namespace

TEST_F(ModalFocusTest, TheOpenerIsActiveAgainWhenItsModalWindowsClose)
{
    const struct {
        const char* Name;
        bool BoxClosesTheDialog;
    } cases[] = {{"a dialog closed", false}, {"a box that closes its dialog", true}};
    for (const auto& c : cases) {
        QDialog dialog(&m_main);
        QPointer<QMessageBox> box;
        TModalAnswer answer([&](QWidget* modal) {
            if (!c.BoxClosesTheDialog) {
                static_cast<QDialog*>(modal)->accept();
                return;
            }
            box = new QMessageBox(QMessageBox::Information, QString(), QStringLiteral("Done"), QMessageBox::Ok, modal);
            box->setAttribute(Qt::WA_DeleteOnClose);
            QTimer::singleShot(0, box, [&] { box->accept(); });
            box->exec();
            dialog.accept();
        });
        dialog.exec();
        Settle();
        EXPECT_EQ(QApplication::activeWindow(), &m_main) << c.Name;
    }
}
