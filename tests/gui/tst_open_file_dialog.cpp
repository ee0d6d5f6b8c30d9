// The open-file dialog of the import window's "..." as Qt draws it, not scripted: while it is up
// nothing is modal, a browse open in the frame goes on answering keys, and the import window that
// asked waits for it, disabled; the file chosen then lands in its entry.
#include "browse_fixture.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace schemix;
using namespace schemix::test;

class tst_OpenFileDialog : public QObject {
    Q_OBJECT
private slots:
    void init() { failOnUnexpectedWarnings(); }
    void holdsOnlyItsCaller();
};

void tst_OpenFileDialog::holdsOnlyItsCaller()
{
    ScratchDirectory scratch;
    QVERIFY(importTxd(scratch, readFile(std::filesystem::path(SCHEMIX_SOURCE_DIR) / "samples" / "Test.TXD")));
    scratch.write("Other.TXD", TxdBuilder().file("Solo", "SOL", {{"One"}}).text());
    const QString other = QString::fromStdString((scratch.path() / "Other.TXD").string());
    BrowseHarness harness;
    browse::BrowseWindow *files = harness.open("toolFiles");
    QVERIFY(files);
    browse::QtListControl &list = files->listControl(0);
    QCOMPARE(list.highlightedRow(), 1);

    harness.frame->findChild<QAction *>(QStringLiteral("toolImport"))->trigger();
    QWidget *importWindow = harness.frame->documents()->subWindowList().last()->widget();
    QCOMPARE(importWindow->objectName(), QStringLiteral("IMPORTTXD"));

    bool modal = true, callerDisabled = false;
    int highlightedMeanwhile = 0;
    QTimer::singleShot(0, this, [&] {
        QFileDialog *dialog = nullptr;
        for (QWidget *window : QApplication::topLevelWidgets())
            dialog = dialog ? dialog : qobject_cast<QFileDialog *>(window);
        if (!dialog)
            return;
        modal = QApplication::activeModalWidget() != nullptr || dialog->isModal();
        callerDisabled = !importWindow->isEnabled();
        QTest::keyClick(list.view(), Qt::Key_Down);
        settle();
        highlightedMeanwhile = list.highlightedRow();
        // The path put in its name field whole, then Enter, as the user pastes it.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!name) {
            dialog->reject();
            return;
        }
        name->setText(other);
        QTest::keyClick(name, Qt::Key_Return);
    });
    importWindow->findChild<QPushButton *>(QStringLiteral("chooseFileButton"))->click();
    QVERIFY(!modal);
    QVERIFY(callerDisabled);
    QCOMPARE(highlightedMeanwhile, 2);
    QVERIFY(importWindow->isEnabled());
    const QString entry = importWindow->findChild<QLineEdit *>(QStringLiteral("fileNameEntry"))->text();
    QCOMPARE(QFileInfo(entry).absoluteFilePath(), QFileInfo(other).absoluteFilePath());
}

QTEST_MAIN(tst_OpenFileDialog)
#include "tst_open_file_dialog.moc"
