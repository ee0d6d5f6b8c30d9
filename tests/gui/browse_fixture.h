// What the browse window tests share: a TXD dictionary written to order, its import through the
// import process, a frame whose menu and toolbar open the browses, and the rows a list shows.
#pragma once

#include "browse/gui/browse_window.h"
#include "browse/gui/row_queue_model.h"
#include "import/import_to_end.h"
#include "shell/app_frame.h"
#include "shell/procedure_table.h"
#include "store/globals.h"
#include "support/test_support.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace schemix::test {

// A dictionary in the classic layout, built file by file.
class TxdBuilder {
public:
    struct Field {
        Field(std::string name, std::string type = "SHORT", std::string message = {}, std::string help = {})
            : name(std::move(name)), type(std::move(type)), message(std::move(message)), help(std::move(help))
        {
        }
        std::string name;  // without the prefix
        std::string type;
        std::string message;
        std::string help;
    };

    // A key over the named fields (without prefix; none: the file's first field), or a dynamic
    // index, which has no components.
    struct Key {
        Key(std::string name, std::vector<std::string> components = {}, bool dynamic = false)
            : name(std::move(name)), components(std::move(components)), dynamic(dynamic)
        {
        }
        std::string name;
        std::vector<std::string> components;
        bool dynamic;
    };

    TxdBuilder &file(const std::string &name, const std::string &prefix, const std::vector<Field> &fields,
                     const std::vector<Key> &keys = {}, const std::string &attributes = ",CREATE")
    {
        m_files += pad(name, 21) + "FILE,DRIVER('KSAM'),NAME('" + name + ".dat'),PRE(" + prefix + ")"
                   + attributes + "\n";
        for (const Key &key : keys) {
            // Each key line is followed by its attribute line, blank here.
            if (key.dynamic) {
                m_files += pad(key.name, 21) + "INDEX\n\n";
                continue;
            }
            std::string components;
            for (const std::string &component :
                 key.components.empty() ? std::vector<std::string>{fields.front().name} : key.components)
                components += (components.empty() ? "" : ",") + prefix + ":" + component;
            m_files += pad(key.name, 21) + "KEY(" + components + "),DUP,NOCASE\n\n";
        }
        m_files += "\nRecord                   RECORD\n";
        for (const Field &field : fields) {
            m_files += pad(prefix + ":" + field.name, 27) + field.type + "\n";
            std::string attributes = "                     ,PICTURE(@n4)";
            if (!field.message.empty())
                attributes += ",MESSAGE('" + field.message + "')";
            if (!field.help.empty())
                attributes += ",HELP('" + field.help + "')";
            m_files += attributes + "\n";
        }
        m_files += "                         END\n\n";
        return *this;
    }

    TxdBuilder &relation(const std::string &parent, const std::string &parentKey, const std::string &child,
                         const std::string &childKey, const std::string &update = "CASCADE",
                         const std::string &remove = "RESTRICT")
    {
        // An empty rule is left out, as the generator does for a relation without one.
        m_relations += "    RELATION,ONE:MANY" + (update.empty() ? "" : ",UPDATE(" + update + ")")
                       + (remove.empty() ? "" : ",DELETE(" + remove + ")") + "\n" + parent + " FILE("
                       + parentKey + ")\n" + child + " RELATED_FILE(" + childKey + ")\n"
                       + "      FILE_TO_RELATED_KEY\n      END\n      RELATED_FILE_TO_KEY\n      END\n      END\n";
        return *this;
    }

    std::string text() const
    {
        std::string text = "[DICTIONARY]\n[FILES]\n" + m_files;
        if (!m_relations.empty())
            text += "[RELATIONS]\n" + m_relations;
        return text;
    }

    static std::string pad(const std::string &text, std::size_t width)
    {
        return text.size() >= width ? text + ' ' : text + std::string(width - text.size(), ' ');
    }

private:
    std::string m_files;
    std::string m_relations;
};

// Imports `txd` from a file of the current directory; true when the import completed.
inline bool importTxd(const ScratchDirectory &scratch, const std::string &txd,
                      const std::string &name = "Fixture.TXD")
{
    scratch.write(name, txd);
    import::ImportProcess process(import::ImportOptions{name});
    return import::importToEnd(process) == import::ImportEnd::Completed;
}

// The frame as the program starts it, with every procedure registered.
class BrowseHarness {
public:
    BrowseHarness()
    {
        initialiseGlobals();
        shell::registerProcedures();
        frame = std::make_unique<shell::AppFrame>();
        frame->resize(900, 700);
        frame->show();
    }
    ~BrowseHarness()
    {
        frame.reset();
        store::closeAllStores();
    }

    // Triggers a menu item or toolbar button; returns the browse window it opened as a document.
    browse::BrowseWindow *open(const char *action)
    {
        const int before = static_cast<int>(frame->documents()->subWindowList().size());
        frame->findChild<QAction *>(QLatin1String(action))->trigger();
        const QList<QMdiSubWindow *> windows = frame->documents()->subWindowList();
        if (windows.size() != before + 1)
            return nullptr;
        auto *window = qobject_cast<browse::BrowseWindow *>(windows.last()->widget());
        // The window-opened step runs once the window has appeared.
        if (window && !QTest::qWaitFor([&] {
                return !window->list(0).rows().empty() || window->list(0).sortOrder() == 1;
            }))
            return nullptr;
        // Every move of a list resets its model: each reset is checked while the window lives.
        for (int i = 0; window && i < static_cast<int>(window->frame().lists().size()); ++i)
            new QAbstractItemModelTester(window->listControl(i).view()->model(),
                                         QAbstractItemModelTester::FailureReportingMode::QtTest, window);
        return window;
    }

    std::unique_ptr<shell::AppFrame> frame;
};

// The texts of one column of a list as the box shows them, top to bottom.
inline QStringList shownColumn(const browse::QtListControl &control, int column)
{
    QStringList texts;
    const browse::RowQueueModel &model = control.model();
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.cellText(row, column);
    return texts;
}

inline QString highlightedText(const browse::QtListControl &control, int column)
{
    const int row = control.highlightedRow();
    return row > 0 ? control.model().cellText(row - 1, column) : QString();
}

// Lets every posted list event run.
inline void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// True when `widget` paints again after an update() within five seconds: the GUI thread is
// not blocked.
inline bool repaintsOnUpdate(QWidget *widget)
{
    class PaintCounter : public QObject {
    public:
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    widget->installEventFilter(&counter);
    widget->update();
    const bool painted = QTest::qWaitFor([&] { return counter.paints > 0; });
    widget->removeEventFilter(&counter);
    return painted;
}

// A picture of the window to look at, saved under the build's screenshot folder.
inline void saveShot(QWidget *window, const QString &name)
{
    const QString folder = QStringLiteral(SCHEMIX_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// What one browse window test function works in: a scratch directory as the current directory,
// scripted prompts and the frame. A test class makes one in init() and drops it in cleanup(); the
// frame of a test function that failed is saved as a picture first.
class BrowseSession {
public:
    ~BrowseSession()
    {
        if (QTest::currentTestFailed())
            saveShot(harness.frame.get(),
                     QStringLiteral("failed-") + QLatin1String(QTest::currentTestFunction()));
    }

    ScratchDirectory scratch;
    ScriptedPrompts prompts;
    BrowseHarness harness;
};

// The base of a browse window test class: each test function runs in a BrowseSession of its own
// and fails on an unexpected Qt warning. A class that needs more before each test function
// declares its own init() and calls BrowseTestCase::init() first.
class BrowseTestCase : public QObject {
    Q_OBJECT

protected:
    BrowseSession &session() { return *m_session; }

protected slots:
    void init()
    {
        failOnUnexpectedWarnings();
        m_session = std::make_unique<BrowseSession>();
    }
    void cleanup() { m_session.reset(); }

private:
    std::unique_ptr<BrowseSession> m_session;
};

}  // namespace schemix::test
