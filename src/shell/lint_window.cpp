/*
 * Lists the findings of the dictionary checks in five columns and leads from a finding to the
 * record it concerns. loadFindings() rebuilds the rows from scratch, when the window opens and
 * again on focus once the store file's stamp differs from the kept one. It stores the record's
 * kind, id and file id under private roles in the first cell of each row. openCurrent() works from
 * those roles alone and not from the visible text, so both methods must agree on the roles and on
 * column 0.
 */
#include "shell/lint_window.h"

#include "find/find_query.h"
#include "model/store_reader.h"
#include "shell/find_window.h"
#include "shell/icons.h"
#include "store/table.h"
#include "writers/lint_writer.h"

#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace schemix::shell {

namespace {

// The roles of the first cell of a row: which record the finding is about.
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kIdRole = Qt::UserRole + 2;
constexpr int kFileIdRole = Qt::UserRole + 3;

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

LintWindow::LintWindow(const window::ProcedureContext &context, QWidget *parent)
    : ProcedureWindow(320, 160, parent), m_context(context)
{
    setObjectName(QStringLiteral("LINTWINDOW$WINDOW"));
    setWindowTitle(tr("Lint"));
    setWindowIcon(pictureIcon("FILES07"));
    setResizable();

    m_model = new QStandardItemModel(0, 5, this);
    m_model->setHorizontalHeaderLabels({tr("Severity"), tr("Code"), tr("File"), tr("Names"), tr("Why")});
    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("lintFindings"));
    m_list->setModel(m_model);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->setStretchLastSection(true);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lintStatus"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_status);
    connect(m_list, &QTreeView::activated, this, &LintWindow::openCurrent);
}

void LINTWINDOW(const window::ProcedureContext &context)
{
    window::ProcedureWindow::open(new LintWindow(context), context);
}

void LintWindow::windowOpened()
{
    loadFindings();
    m_list->setFocus();
}

void LintWindow::windowGainedFocus()
{
    // The stamp is empty until loadFindings() has first run, so a focus that arrives before
    // windowOpened() does not load the list.
    if (!m_loadedStamp.empty() && store::storeFileStamp() != m_loadedStamp)
        loadFindings();
}

void LintWindow::loadFindings()
{
    // Taken before the dictionary is read: a write landing between the two leaves an older stamp
    // here, so the next focus loads again. Taken afterwards, the stamp would hide that write.
    m_loadedStamp = store::storeFileStamp();
    m_model->removeRows(0, m_model->rowCount());
    std::string problem;
    const auto dictionary = model::readDictionary(store::storeFileName(), &problem);
    // The old rows are already gone here, so neither a failed read nor an empty dictionary leaves
    // stale findings beside the message.
    if (!dictionary || dictionary->files.empty()) {
        m_status->setText(dictionary ? tr("No dictionary has been imported in this directory.")
                                     : fromUtf8(problem));
        return;
    }
    const model::DictionaryChecks checks(*dictionary);
    const std::vector<writers::LintLine> lines = writers::lintLines(checks);
    for (const writers::LintLine &line : lines) {
        QList<QStandardItem *> row;
        for (const std::string *text : {&line.severity, &line.code, &line.file, &line.names, &line.text})
            row << new QStandardItem(fromUtf8(*text));
        // The most specific record wins, 0 meaning that an id is not set: with fileId 3, fieldId
        // 12 and keyId 0 the row stands for Field 12. The id below must be chosen in the same
        // order, or the kind would be paired with another record's id.
        const find::FindKind kind = line.relationId ? find::FindKind::Relation
                                    : line.keyId    ? find::FindKind::Key
                                    : line.fieldId  ? find::FindKind::Field
                                                    : find::FindKind::File;
        const int id = line.relationId ? line.relationId
                       : line.keyId    ? line.keyId
                       : line.fieldId  ? line.fieldId
                                       : line.fileId;
        row.front()->setData(static_cast<int>(kind), kKindRole);
        row.front()->setData(id, kIdRole);
        row.front()->setData(line.fileId, kFileIdRole);
        m_model->appendRow(row);
    }
    // The fifth column is left out because it stretches over the remaining width.
    for (int column = 0; column < 4; ++column)
        m_list->resizeColumnToContents(column);
    if (!lines.empty())
        m_list->setCurrentIndex(m_model->index(0, 0));
    m_status->setText(lines.empty() ? tr("Nothing found") : tr("%1 found").arg(lines.size()));
}

void LintWindow::openCurrent()
{
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid())
        return;
    // The current cell may be in any column, but the roles are set on column 0 only; another cell
    // would yield id 0 and open nothing.
    const QModelIndex first = current.sibling(current.row(), 0);
    const int id = first.data(kIdRole).toInt();
    if (id <= 0)
        return;  // a relation naming a file that is not in the dictionary still has its own record
    find::FindResult found{};
    found.kind = static_cast<find::FindKind>(first.data(kKindRole).toInt());
    found.id = id;
    found.fileId = first.data(kFileIdRole).toInt();
    openFoundRecord(found, m_context);
}

}  // namespace schemix::shell
