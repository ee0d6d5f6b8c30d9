// Qt's file dialog keeps its history in the user's settings; a run of Schemix must leave nothing
// there and must not read what another program left.
#include "platform/qt/session_settings.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QtTest>

using namespace schemix;

class tst_SessionSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { test::failOnUnexpectedWarnings(); }
    void fileDialogLeavesNothingBehind();

private:
    QTemporaryDir m_config;  // stands for the user's configuration directory
};

void tst_SessionSettings::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Read by QSettings when it first needs the user's directory, which is after this.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    QSettings earlier(QSettings::UserScope, QStringLiteral("QtProject"));
    earlier.setValue(QStringLiteral("FileDialog/lastVisited"), QStringLiteral("file:///somewhere-else"));
}

void tst_SessionSettings::fileDialogLeavesNothingBehind()
{
    const QStringList before = QDir(m_config.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QByteArray userFile = test::readFile((m_config.path() + QStringLiteral("/QtProject.conf")).toStdString()).c_str();
    QString session;
    {
        runtime::SessionSettings settings;
        session = settings.directory();
        QVERIFY(!session.isEmpty());
        QSettings seen(QSettings::UserScope, QStringLiteral("QtProject"));
        QVERIFY(seen.fileName().startsWith(session));
        QVERIFY(!seen.contains(QStringLiteral("FileDialog/lastVisited")));  // nothing of the user's is read
        {
            QFileDialog dialog(nullptr, QStringLiteral("Change Directory"), QDir::tempPath());
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.show();
            dialog.reject();
        }  // the dialog saves its state as it goes
        QVERIFY(QFileInfo::exists(session + QStringLiteral("/QtProject.conf")));
    }
    QVERIFY(!QFileInfo::exists(session));
    QCOMPARE(QDir(m_config.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(test::readFile((m_config.path() + QStringLiteral("/QtProject.conf")).toStdString()).c_str(), userFile);
}

QTEST_MAIN(tst_SessionSettings)
#include "tst_session_settings.moc"
