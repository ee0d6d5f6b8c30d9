// The procedures the frame starts or calls, registered by name. A procedure "started on a new
// thread" opens its document window inside the frame and returns at once; a procedure "called
// directly" runs to its end (a modal window) before the caller goes on. Menu items and toolbar
// buttons name the procedure they run; a name nobody has registered does nothing.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

class QMdiArea;
class QWidget;

namespace schemix::window {

enum class RunMode {
    Document,  // open a document window in the frame and return without waiting
    Direct,    // run to the end on the caller's turn, modal to `frame`
};

struct ProcedureContext {
    QWidget *frame = nullptr;       // the main frame: parent of modal windows
    QMdiArea *documents = nullptr;  // where document windows open
    RunMode mode = RunMode::Document;
    // Called with the procedure's window once its opening steps have run, in either mode.
    std::function<void(QWidget *window)> opened = {};
};

using Procedure = std::function<void(const ProcedureContext &)>;

namespace ProcedureName {
inline constexpr std::string_view FilesBrowse = "FILESBROWSE";
inline constexpr std::string_view FieldsBrowse = "FIELDSBROWSE";
inline constexpr std::string_view KeysBrowse = "KEYSBROWSE";
inline constexpr std::string_view Relationships = "RELATIONSHIPS";
inline constexpr std::string_view FilesAndFields = "FILESANDFIELDS";
inline constexpr std::string_view FilesAndKeys = "FILESANDKEYS";
inline constexpr std::string_view ChangeDirectory = "CHANGEDIRECTORY";
inline constexpr std::string_view ImportTxd = "IMPORTTXD";
inline constexpr std::string_view AuthorNote = "AUTHORNOTE";
inline constexpr std::string_view RelationsDiagram = "RELATIONSDIAGRAM";
inline constexpr std::string_view FindWindow = "FINDWINDOW";
inline constexpr std::string_view LintWindow = "LINTWINDOW";
}  // namespace ProcedureName

class ProcedureRegistry {
public:
    static ProcedureRegistry &instance();

    // Registers or replaces the procedure of that name.
    void add(std::string_view name, Procedure procedure);
    void remove(std::string_view name);
    bool contains(std::string_view name) const;
    // Runs the procedure; returns false, having done nothing, when none has that name.
    bool run(std::string_view name, const ProcedureContext &context) const;

private:
    std::map<std::string, Procedure, std::less<>> m_procedures;
};

}  // namespace schemix::window
