// Dictionary > Change Directory: the invisible window that runs the open-file dialog once, the
// directory that becomes current, and the tables that stay on the old database while they are
// open.
#include "shell/app_frame.h"
#include "shell/change_directory_window.h"
#include "shell/procedure_table.h"
#include "shell/status_zones.h"
#include "store/globals.h"
#include "support/scripted_file_dialogs.h"
#include "support/store_probe.h"
#include "support/test_support.h"

#include <QAction>
#include <QDir>
#include <QtTest>

#include <filesystem>

using namespace schemix;
namespace fs = std::filesystem;

namespace {

QString currentDirectory() { return QDir::current().canonicalPath(); }

std::int64_t filesRecords() { return Files().recordCount(); }

}  // namespace

class tst_ChangeDirectory : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void confirmedFileMakesItsDirectoryCurrent_data();
    void confirmedFileMakesItsDirectoryCurrent();
    void openTablesStayOnTheOldDatabase();

private:
    void changeDirectory(const std::optional<QString> &choice);
    std::unique_ptr<test::StoreSession> m_session;
    std::unique_ptr<shell::AppFrame> m_frame;
};

void tst_ChangeDirectory::init()
{
    test::failOnUnexpectedWarnings();
    m_session = std::make_unique<test::StoreSession>();
    shell::registerProcedures();
    m_frame = std::make_unique<shell::AppFrame>();
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
}

void tst_ChangeDirectory::cleanup()
{
    m_frame.reset();
    m_session.reset();
}

void tst_ChangeDirectory::confirmedFileMakesItsDirectoryCurrent_data()
{
    QTest::addColumn<QString>("directory");  // under the scratch directory; "" for itself
    QTest::addColumn<QString>("file");       // "" when the user cancels the dialog
    QTest::newRow("file in another directory") << "other"
                                               << "Orders.TXD";
    QTest::newRow("lower-case .txd is confirmed the same way") << "other"
                                                               << "orders.txd";
    QTest::newRow("file in the current directory changes nothing") << ""
                                                                   << "Test.TXD";
    QTest::newRow("cancel changes nothing") << ""
                                            << "";
}

void tst_ChangeDirectory::confirmedFileMakesItsDirectoryCurrent()
{
    QFETCH(QString, directory);
    QFETCH(QString, file);
    const QString scratch = QString::fromStdString(m_session->directory().path().string());
    const QString target = directory.isEmpty() ? scratch : scratch + QLatin1Char('/') + directory;
    QVERIFY(QDir().mkpath(target));
    TXDFILENAME = "Library.TXD";
    m_frame->refreshStep();

    test::ScriptedFileDialogs dialogs;
    if (!file.isEmpty())
        dialogs.choice = target + QLatin1Char('/') + file;
    QSize windowSize(-1, -1);
    bool seen = true, held = false;
    dialogs.whileOpen = [&] {
        auto *window = m_frame->findChild<shell::ChangeDirectoryWindow *>();
        if (!window)
            return;
        windowSize = window->window()->size();
        seen = !window->window()->testAttribute(Qt::WA_DontShowOnScreen);
        held = m_frame->isInDirectCall() && !m_frame->isClockRunning();
        QCOMPARE(window->windowTitle(), QStringLiteral("Change Directory"));
    };
    REQUESTCODE = RequestCode::Change;
    m_frame->findChild<QAction *>(QStringLiteral("actionChangeDirectory"))->trigger();

    // The dialog ran once, with its title, both spellings of the extension and the proposed name.
    QCOMPARE(dialogs.asked,
             QStringList({QStringLiteral("Change Directory"), QStringLiteral("TXD Files (*.TXD *.txd)"),
                          QStringLiteral("Test.TXD")}));
    QCOMPARE(windowSize, QSize(0, 0));
    QVERIFY(!seen);
    QVERIFY(held);
    QCOMPARE(currentDirectory(), QDir(target).canonicalPath());
    QVERIFY(!m_frame->findChild<shell::ChangeDirectoryWindow *>());
    QVERIFY(m_frame->isClockRunning());
    QCOMPARE(REQUESTCODE, RequestCode::None);
    QCOMPARE(RESPONSECODE, ResponseCode::Cancelled);
    QCOMPARE(m_frame->statusZones().text(2), QStringLiteral("Library.TXD"));
    QVERIFY(!fs::exists(fs::path(target.toStdString()) / store::storeFileName()));
}

// A browse that holds Files keeps the old database, and so does a second one opened after the
// change; once both have closed, the next opening creates the new directory's database, empty.
void tst_ChangeDirectory::openTablesStayOnTheOldDatabase()
{
    openCounted(Files(), FILESOPENCOUNT, true);  // creates the store of the first directory
    clearRecord(FIL);
    FIL.SYSID = 1;
    FIL.NAME = "Customers";
    QCOMPARE(Files().add(), 0);

    const fs::path second = m_session->directory().path() / "second";
    fs::create_directories(second);
    m_session->directory().write("second/Orders.TXD", "Orders FILE,DRIVER('KSAM'),PRE(ORD)\n");
    test::ScriptedFileDialogs dialogs;
    dialogs.choice = QString::fromStdString((second / "Orders.TXD").string());
    m_frame->findChild<QAction *>(QStringLiteral("actionChangeDirectory"))->trigger();
    QCOMPARE(currentDirectory(), QDir(QString::fromStdString(second.string())).canonicalPath());

    openCounted(Files(), FILESOPENCOUNT, true);  // a second browse
    QCOMPARE(FILESOPENCOUNT, 2);
    QCOMPARE(filesRecords(), 1);
    QVERIFY(!fs::exists(second / store::storeFileName()));
    closeCounted(Files(), FILESOPENCOUNT);
    QCOMPARE(filesRecords(), 1);  // the first browse still has it
    closeCounted(Files(), FILESOPENCOUNT);
    QVERIFY(!Files().isOpen());

    openCounted(Files(), FILESOPENCOUNT, true);
    QVERIFY(fs::exists(second / store::storeFileName()));
    QCOMPARE(filesRecords(), 0);
    closeCounted(Files(), FILESOPENCOUNT);
    QVERIFY(m_session->prompts().shown.empty());

    // The first directory's database is as it was left.
    QVERIFY(QDir::setCurrent(QString::fromStdString(m_session->directory().path().string())));
    openCounted(Files(), FILESOPENCOUNT, true);
    QCOMPARE(filesRecords(), 1);
    closeCounted(Files(), FILESOPENCOUNT);
}

QTEST_MAIN(tst_ChangeDirectory)
#include "tst_change_directory.moc"
