// Qt's file dialog keeps its history in the user's settings; a run of Schemix must leave nothing
// there and must not read what another program left.
#include "platform/qt/no_saved_settings.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QtTest>

using namespace schemix;

class tst_NoSavedSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { test::failOnUnexpectedWarnings(); }
    void fileDialogLeavesNothingBehind();

private:
    QTemporaryDir m_config;  // stands for the user's configuration directory
};

void tst_NoSavedSettings::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Read by QSettings when it first needs the user's directory, which is after this.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    QSettings earlier(QSettings::UserScope, QStringLiteral("QtProject"));
    earlier.setValue(QStringLiteral("FileDialog/lastVisited"), QStringLiteral("file:///somewhere-else"));
}

void tst_NoSavedSettings::fileDialogLeavesNothingBehind()
{
    const QString userFile = m_config.path() + QStringLiteral("/QtProject.conf");
    const std::string before = test::readFile(userFile.toStdString());
    QVERIFY(!before.empty());
    {
        runtime::NoSavedSettings settings;
        QSettings seen(QSettings::UserScope, QStringLiteral("QtProject"));
        QVERIFY(!seen.fileName().startsWith(m_config.path()));
        QVERIFY(!seen.contains(QStringLiteral("FileDialog/lastVisited")));  // nothing of the user's is read
        {
            QFileDialog dialog(nullptr, QStringLiteral("Change Directory"), QDir::tempPath());
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.show();
            dialog.reject();
        }  // the dialog saves its state as it goes
        QVERIFY(!QFileInfo::exists(seen.fileName()));
    }
    QCOMPARE(QDir(m_config.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("QtProject.conf")}));
    QCOMPARE(test::readFile(userFile.toStdString()), before);
}

QTEST_MAIN(tst_NoSavedSettings)
#include "tst_no_saved_settings.moc"
