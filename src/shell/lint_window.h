// LINTWINDOW: the findings of the dictionary's checks, as schemix-cli lint lists them (severity,
// code, file, names, why), in a read-only list. A double-click or Enter on a finding opens the
// browse on its record, as Find does. The list is read again when the window is activated after
// the store changed.
#pragma once

#include "window/procedure_window.h"

#include <string>

class QLabel;
class QStandardItemModel;
class QTreeView;

namespace schemix::shell {

class LintWindow : public window::ProcedureWindow {
    Q_OBJECT
public:
    explicit LintWindow(const window::ProcedureContext &context, QWidget *parent = nullptr);

    QTreeView *findingList() const { return m_list; }
    QLabel *statusLine() const { return m_status; }

protected:
    void windowOpened() override;
    void windowGainedFocus() override;

private:
    void loadFindings();
    void openCurrent();

    window::ProcedureContext m_context;
    std::string m_loadedStamp;
    QTreeView *m_list = nullptr;
    QStandardItemModel *m_model = nullptr;
    QLabel *m_status = nullptr;
};

void LINTWINDOW(const window::ProcedureContext &context);

}  // namespace schemix::shell
