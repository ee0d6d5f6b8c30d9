/*
 * Searches an index of the dictionary while the user types and opens the record behind a result.
 * loadIndex has a worker read the index; indexLoaded or indexFailed takes the outcome, and both go
 * on to search, as do an edit of the query and Show more. search alone fills the model, from
 * m_index, the query text and m_limit. openCurrent passes the chosen result to openFoundRecord,
 * which starts the matching browse and fetches the record through the shared table objects.
 */
#include "shell/find_window.h"

#include "find/find_store.h"
#include "import/import_process.h"
#include "shell/find_results_model.h"
#include "shell/icons.h"
#include "store/globals.h"
#include "store/table.h"
#include "store/table_def.h"

#include <QAbstractTextDocumentLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTreeView>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <QThreadPool>

#include <system_error>

namespace schemix::shell {

namespace {

// Both the first limit and the step of Show more: 200 results, then 400, then 600.
constexpr std::size_t kShownResults = 200;

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A text cell with its matched part in bold.
class MatchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style draws the cell without its text, then a small rich-text document draws the text
    // over it, because a plain item has one font for the whole cell.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QVariant start = index.data(FindResultsModel::MatchStartRole);
        // Only result rows answer this role in the text column; group titles take the ordinary
        // drawing.
        if (!start.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString text = item.text;
        // Emptied after the copy above, so that the style still draws background and selection but
        // the text is not drawn twice.
        item.text.clear();
        item.widget->style()->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

        const int from = start.toInt();
        const int length = index.data(FindResultsModel::MatchLengthRole).toInt();
        QTextDocument document;
        document.setDefaultFont(item.font);
        document.setDocumentMargin(0);
        // The text is cut first and each piece escaped by itself. Escaping turns "<" into four
        // characters, so cutting afterwards would put the bold part in the wrong place; without
        // escaping, a "<" in the text would be read as a tag.
        document.setHtml(text.left(from).toHtmlEscaped() + QStringLiteral("<b>")
                         + text.mid(from, length).toHtmlEscaped() + QStringLiteral("</b>")
                         + text.mid(from + length).toHtmlEscaped());
        QAbstractTextDocumentLayout::PaintContext context;
        // The document does not know about the selection, so the colour is chosen here; otherwise
        // selected text would not take the highlight's text colour.
        context.palette.setColor(QPalette::Text, item.palette.color(item.state & QStyle::State_Selected
                                                                        ? QPalette::HighlightedText
                                                                        : QPalette::Text));
        const QRect area = item.widget->style()->subElementRect(QStyle::SE_ItemViewItemText, &item,
                                                                item.widget);
        // The view uses the same painter for other cells, so the shift and the clip have to be
        // undone by the restore below.
        painter->save();
        // Centres the text vertically: a document 14 high in an area 20 high starts 3 lower.
        painter->translate(area.left(), area.top() + (area.height() - document.size().height()) / 2);
        // The painter has already been shifted, so the clip is moved to the origin as well. It
        // keeps a long text from running out of its cell.
        painter->setClipRect(area.translated(-area.topLeft()));
        document.documentLayout()->draw(painter, context);
        painter->restore();
    }
};

// Run on the worker at the start of each load, before the index is read; empty unless set through
// setBeforeIndexLoadForTesting.
window::WorkerHook beforeIndexLoad;

// One worker reads the indexes, one after the other: the loads of one window replace each other.
QThreadPool &findWorker()
{
    // Made at the first call and then shared by every Find window of the process.
    static window::SingleWorker worker;
    return worker;
}

}  // namespace

void setBeforeIndexLoadForTesting(std::function<void()> hook) { beforeIndexLoad.set(std::move(hook)); }

FindWindow::FindWindow(const window::ProcedureContext &context, QWidget *parent)
    : ProcedureWindow(280, 160, parent), m_context(context), m_jobs(this)
{
    setObjectName(QStringLiteral("FINDWINDOW$WINDOW"));
    m_limit = kShownResults;
    m_watch = window::reloadAfterImports(this, [this] { loadIndex(); });
    setWindowTitle(tr("Find"));
    setWindowIcon(pictureIcon("FILES07"));
    setResizable();

    m_query = new QLineEdit(this);
    m_query->setObjectName(QStringLiteral("findQuery"));
    m_query->setPlaceholderText(tr("Name, type, picture, message... or PRE:Label"));
    m_query->setClearButtonEnabled(true);
    // Lets eventFilter below see the Down key before the line edit does.
    m_query->installEventFilter(this);

    m_model = new FindResultsModel(this);
    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("findResults"));
    m_list->setModel(m_model);
    // The view does not take ownership of a column delegate, so the list is given as its parent
    // and deletes it.
    m_list->setItemDelegateForColumn(FindResultsModel::TextColumn, new MatchDelegate(m_list));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Lets the view work out heights from one row instead of measuring them all, on the condition
    // that all rows are equally high.
    m_list->setUniformRowHeights(true);
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->setStretchLastSection(true);
    // The columns fit the rows on screen: measuring every result would cost each keystroke
    // more than drawing the few that show.
    m_list->header()->setResizeContentsPrecision(0);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("findStatus"));
    m_more = new QPushButton(tr("Show &more"), this);
    m_more->setObjectName(QStringLiteral("findShowMore"));
    m_more->setAutoDefault(false);
    m_more->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_query);
    layout->addWidget(m_list, 1);
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_more);
    layout->addLayout(statusRow);

    connect(m_query, &QLineEdit::textChanged, this, [this] {
        // A changed query starts again with the first 200, however far Show more had gone for the
        // last one.
        m_limit = kShownResults;
        search();
    });
    connect(m_more, &QPushButton::clicked, this, &FindWindow::showMore);
    // Return in the search field opens the highlighted result, the same as activating a row in the
    // list.
    connect(m_query, &QLineEdit::returnPressed, this, &FindWindow::openCurrent);
    connect(m_list, &QTreeView::activated, this, &FindWindow::openCurrent);
}

FindWindow::~FindWindow() = default;

// One Find window is enough: Ctrl+F again brings it forward with its query selected.
void FINDWINDOW(const window::ProcedureContext &context)
{
    // Without a document area there is no open window to look for, and a new one is made.
    if (context.documents) {
        for (QMdiSubWindow *document : context.documents->subWindowList()) {
            if (auto *open = qobject_cast<FindWindow *>(document->widget())) {
                context.documents->setActiveSubWindow(document);
                open->queryField()->setFocus();
                open->queryField()->selectAll();
                return;
            }
        }
    }
    window::ProcedureWindow::open(new FindWindow(context), context);
}

void FindWindow::windowOpened()
{
    // Returns before the index is there. A query typed in the meantime finds nothing at first and
    // is run again by indexLoaded.
    loadIndex();
    m_query->setFocus();
}

// Reads the index again when the store's stamp is no longer the one noted at the last load. An
// index or a status text is the sign that an earlier load has ended or was put off.
void FindWindow::windowGainedFocus()
{
    // The first activation comes with the opening, which loads the index itself.
    if ((m_index || !m_status->text().isEmpty()) && store::storeFileStamp() != m_loadedStamp)
        loadIndex();
}

void FindWindow::loadIndex()
{
    // An import's records are its own until it commits: the results stay those from before it.
    if (import::ImportProcess::isAnyRunning()) {
        // With an index in hand the user can go on searching it, so the message is shown only when
        // there is none.
        if (!m_index)
            m_status->setText(tr("An import is running: try again when it has finished."));
        return;
    }
    // Noted before the read begins. If the store changes during the load, the stamp kept here is
    // the older one and the next activation loads again.
    m_loadedStamp = store::storeFileStamp();
    // The path is worked out here and copied into the job, so the worker uses the store that was
    // current when the load began. The two callbacks after it change widgets and so belong on the
    // window's own thread.
    m_jobs.start(
        findWorker(),
        [path = store::currentStorePath()] {
            beforeIndexLoad.run();
            return find::loadIndexOnWorker(path);
        },
        [this](find::LoadedIndex loaded) { indexLoaded(std::move(loaded)); },
        [this](const std::string &reason) { indexFailed(reason); });
}

// An index that could not be read (memory ran out) is not kept half-made: there is nothing to
// search in, and the next activation tries again.
void FindWindow::indexFailed(const std::string &reason)
{
    m_index.reset();
    m_loadedStamp.clear();
    m_status->setText(tr("The index cannot be read: %1").arg(fromUtf8(reason)));
    // With no index this empties the list and hides Show more. It leaves the message just set,
    // since search changes the status only when there is an index.
    search();
}

void FindWindow::indexLoaded(find::LoadedIndex loaded)
{
    m_index = std::move(loaded.index);
    // A store that holds no table yet (none, or one no import has written to) has nothing to
    // find in: it says so in words, as the diagram does, not with the store's error.
    if (!m_index && loaded.noDictionary)
        m_status->setText(tr("No dictionary has been imported in this directory."));
    else
        m_status->setText(m_index ? QString() : fromUtf8(loaded.problem));
    // Runs the query as it reads now, which may have changed since the load began.
    search();
}

const std::vector<find::FindResult> &FindWindow::results() const { return m_model->results(); }

// The next results after those shown, the highlighted one staying highlighted.
void FindWindow::showMore()
{
    // The parent test is needed because currentResult falls back to the first result when a group
    // title or nothing is highlighted, and that one was not the user's choice.
    const find::FindResult *current = m_list->currentIndex().parent().isValid() ? currentResult() : nullptr;
    // Kind and id are copied out, because search replaces the vector that `current` points into.
    const std::optional<std::pair<find::FindKind, std::int32_t>> kept =
        current ? std::optional(std::pair(current->kind, current->id)) : std::nullopt;
    // The whole query runs again with the larger limit; nothing is appended to the old results.
    m_limit += kShownResults;
    search();
    if (!kept)
        return;
    // Looked up by kind and id, not by row: further results of an earlier kind can push the
    // highlighted one down.
    for (int group = 0; group < m_model->rowCount(); ++group) {
        const QModelIndex parent = m_model->index(group, 0);
        for (int row = 0; row < m_model->rowCount(parent); ++row) {
            const QModelIndex index = m_model->index(row, 0, parent);
            const find::FindResult &result = results().at(
                static_cast<std::size_t>(index.data(FindResultsModel::ResultRole).toInt()));
            if (result.kind == kept->first && result.id == kept->second) {
                m_list->setCurrentIndex(index);
                m_list->scrollTo(index);
                return;
            }
        }
    }
}

void FindWindow::search()
{
    m_model->setResults(m_index ? find::runQuery(*m_index, {m_query->text().toStdString(), m_limit})
                                : std::vector<find::FindResult>());
    const std::vector<find::FindResult> &found = m_model->results();
    // Set again after each query, because the reset of the model makes the view forget spanned
    // rows; it also collapses the groups, hence expandAll below.
    for (int group = 0; group < m_model->rowCount(); ++group)
        m_list->setFirstColumnSpanned(group, QModelIndex(), true);
    m_list->expandAll();
    // Stops before the text column, which is the last one and stretches over the remaining width.
    for (int column = 0; column < FindResultsModel::TextColumn; ++column)
        m_list->resizeColumnToContents(column);
    // Highlights the first child of the first group, not the group's title, so that Return opens a
    // result without a choice in the list.
    if (!found.empty())
        m_list->setCurrentIndex(m_model->index(0, 0, m_model->index(0, 0)));
    // Reaching the limit is read as a sign that there may be more: with a limit of 200, 200
    // results give "The first 200 found" and 57 give "57 found". A blank query clears the line
    // instead.
    if (m_index && !m_query->text().trimmed().isEmpty())
        m_status->setText(found.empty()             ? tr("Nothing found")
                          : found.size() >= m_limit ? tr("The first %1 found").arg(found.size())
                                                    : tr("%1 found").arg(found.size()));
    else if (m_index)
        m_status->clear();
    m_more->setVisible(m_index && found.size() >= m_limit);
}

const find::FindResult *FindWindow::currentResult() const
{
    const QModelIndex current = m_list->currentIndex();
    // The result's number is held by the name column alone, so the lookup goes there from
    // whichever cell of the row is current.
    const QVariant result =
        current.sibling(current.row(), FindResultsModel::NameColumn).data(FindResultsModel::ResultRole);
    if (result.isValid())
        return &results().at(static_cast<std::size_t>(result.toInt()));
    // Reached with a group title or no row highlighted: the first result stands in, and null means
    // that there are no results at all. The pointer is valid only until the next search.
    return results().empty() ? nullptr : &results().front();
}

void FindWindow::openCurrent()
{
    if (const find::FindResult *found = currentResult())
        openFoundRecord(*found, m_context);
}

// Down from the search field moves into the results, as in a search box of any program.
bool FindWindow::eventFilter(QObject *watched, QEvent *event)
{
    // With an empty list the key is passed on and the focus stays in the field. Returning true
    // keeps the line edit from handling the key as well.
    if (watched == m_query && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down && !results().empty()) {
        m_list->setFocus();
        return true;
    }
    return ProcedureWindow::eventFilter(watched, event);
}

// The record is handed over through the shared table objects, not as an argument. Each case runs
// its browse first and then fetches by serial number; keep that order. For a field or key the file
// it belongs to is fetched before it.
void openFoundRecord(const find::FindResult &found, const window::ProcedureContext &context)
{
    // Keeps the caller's frame and document area but always asks for a document window, whatever
    // mode the caller itself runs in.
    const window::ProcedureContext document{context.frame, context.documents, window::RunMode::Document};
    window::ProcedureRegistry &procedures = window::ProcedureRegistry::instance();
    switch (found.kind) {
    case find::FindKind::File:
        procedures.run(window::ProcedureName::FilesBrowse, document);
        Files().fetchBySerial(found.id);
        break;
    case find::FindKind::Field:
        procedures.run(window::ProcedureName::FilesAndFields, document);
        Files().fetchBySerial(found.fileId);
        Fields().fetchBySerial(found.id);
        break;
    case find::FindKind::Key:
        procedures.run(window::ProcedureName::FilesAndKeys, document);
        Files().fetchBySerial(found.fileId);
        Keys().fetchBySerial(found.id);
        // Found through one of its components: the component list opens on that one.
        if (found.component > 0) {
            // The two values the fetch by key looks for, so they have to be in the KFI record
            // before it is called. A component of 0 skips this step.
            KFI.KEYID = static_cast<std::int16_t>(found.id);
            KFI.ORDER = found.component;
            // If there is no such component the record is emptied, so that the values set above
            // are not left behind looking like a fetched one.
            if (KeyFields().fetch(*tables::keyFields().key("KFI:KEYFOREIGNKEY")) != store::ErrorCode::NoError)
                KFI = {};
        }
        break;
    case find::FindKind::Relation:
        procedures.run(window::ProcedureName::Relationships, document);
        Relations().fetchBySerial(found.id);
        break;
    }
}

}  // namespace schemix::shell
