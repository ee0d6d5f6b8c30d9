// FINDWINDOW: one search field and the results of what it holds, updated at every keystroke.
// The results come from Find's query core over the store (find_query.h), grouped by kind under
// "Files", "Fields", "Keys" and "Relations" with the matched part of each text in bold; past the
// first 200, "Show more" shows 200 more at a time. Enter in the search field or on a result, or a
// double-click, opens the browse that shows that record (openFoundRecord()). The window reads the
// index when it opens and again each time it is activated, since an import may have run in
// between, on a worker thread with the busy cursor meanwhile; it never writes the store.
#pragma once

#include "store/store_generation.h"

#include "find/find_index.h"
#include "find/find_query.h"
#include "find/find_store.h"
#include "window/import_end_watch.h"
#include "window/procedure_window.h"
#include "window/worker_jobs.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace schemix::shell {

class FindResultsModel;

class FindWindow : public window::ProcedureWindow {
    Q_OBJECT
public:
    explicit FindWindow(const window::ProcedureContext &context, QWidget *parent = nullptr);
    ~FindWindow() override;

    QLineEdit *queryField() const { return m_query; }
    QTreeView *resultList() const { return m_list; }
    QLabel *statusLine() const { return m_status; }
    QPushButton *showMoreButton() const { return m_more; }
    const std::vector<find::FindResult> &results() const;
    bool hasIndex() const { return m_index.has_value(); }  // loaded since the window opened
    bool isLoadingIndex() const { return m_jobs.pending(); }
    // The result of the highlighted row; the first result when no result row is highlighted.
    const find::FindResult *currentResult() const;

protected:
    void windowOpened() override;
    void windowGainedFocus() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Reads the index on the Find worker (a connection of its own, off the GUI thread); the
    // window keeps serving, with the index it had, until the new one arrives.
    void loadIndex();
    void indexLoaded(find::LoadedIndex loaded);
    void indexFailed(const std::string &reason);
    // The store file of the current directory as it is now: where it is, its size and time.
    // The index is read again on activation only when this has changed (an import committed,
    // or the directory changed), so that coming back keeps the results where they were.
    void search();
    void showMore();
    void openCurrent();

    window::ProcedureContext m_context;
    std::optional<find::FindIndex> m_index;
    window::WorkerJobs m_jobs;  // the loads of the index: older ones are dropped
    std::string m_loadedStamp;
    // Tells of an import's end on the store the results come from: they are found again then.
    std::unique_ptr<store::GenerationWatch> m_watch;
    QLineEdit *m_query = nullptr;
    QTreeView *m_list = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_more = nullptr;
    FindResultsModel *m_model = nullptr;
    std::size_t m_limit = 0;  // as many results as are shown; more after each "Show more"
};

// Opens the browse that shows `found` as a document window of the frame and positions its lists
// on it through the lists' own locating: the record and its file are read into the record
// buffers before the browse's first display, which locates each list on its buffer. A file:
// Files; a field: Files and Fields; a key: Files and Keys; a relation: Relationships.
void openFoundRecord(const find::FindResult &found, const window::ProcedureContext &context);

// Called on the Find worker just before each index is read; tests hold the worker with it.
void setBeforeIndexLoadForTesting(std::function<void()> hook);

// The procedure: opens the Find window, or brings the one already open forward.
void FINDWINDOW(const window::ProcedureContext &context);

}  // namespace schemix::shell
