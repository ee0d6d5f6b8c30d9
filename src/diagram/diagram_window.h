// RELATIONSDIAGRAM: the relations diagram of one file of the dictionary in the current
// directory, with its parents and children to the chosen depth (1 to 3), or of the whole
// dictionary when it is small enough to read. It opens on the file a browse highlighted last
// (the FIL: buffer; a file list's context menu opens it so), else on the most connected file.
// The dictionary is read from the store read-only when the window opens, again as soon as an
// import on that store ends, and when it regains the focus after the store changed otherwise
// (another directory, another program). Reading and laying out run on the diagram worker
// (diagram_job.h): the window keeps repainting and can be closed meanwhile, showing the busy
// cursor until the last thing asked for is drawn.
//
// A click on a box centres the diagram on that file; a double-click opens Files and Fields.
// Ctrl+wheel and Ctrl+plus/minus zoom, dragging pans, "Fit" shows it all. "Save Image..."
// writes PNG or SVG, "Print..." prints through a preview; both also from the context menu.
#pragma once

#include "diagram/diagram_job.h"
#include "model/relation_graph.h"
#include "store/store_generation.h"
#include "window/import_end_watch.h"
#include "window/procedure_window.h"
#include "window/worker_jobs.h"
#include "writers/diagram_layout.h"

#include <cstdint>

#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QGraphicsScene;
class QLabel;
class QPrinter;
class QSpinBox;

namespace schemix::diagram {

class DiagramView;

class DiagramWindow : public window::ProcedureWindow {
    Q_OBJECT
public:
    // The whole dictionary can be asked for up to this many files: below the size at which the
    // layout takes fewer passes, so that it is laid out in about a second.
    static constexpr std::size_t kReadableFiles = writers::kLargeGroup;

    explicit DiagramWindow(const window::ProcedureContext &context, QWidget *parent = nullptr);
    ~DiagramWindow() override;

    // Centres the diagram on the file of that label, once laid out; false when the dictionary has none.
    bool centreOn(const QString &label);
    QString centre() const;  // the shown centre's label; empty for the whole dictionary or none
    bool drawing() const { return m_jobs.pending(); }  // a read or layout asked for is not shown yet
    const model::RelationGraph &graph() const { return m_graph; }
    DiagramView *view() const { return m_view; }

    // Writes the diagram as PNG, or as SVG when the name ends in ".svg"; false when it cannot.
    bool saveImage(const QString &path);
    void printTo(QPrinter *printer);

protected:
    void windowOpened() override;
    void windowGainedFocus() override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void loadDictionary();
    void rebuild();
    void request(DiagramRequest wanted, bool reading);
    void display(Drawing drawing, bool reading);
    void failed(const std::string &reason, bool reading);
    void showCentre();
    void chooseImageFile();
    void printWithPreview();
    void openFilesAndFields(const model::File *file);  // positioned on `file`

    window::ProcedureContext m_context;
    window::WorkerJobs m_jobs;  // reading and laying out; drawings of earlier requests are dropped
    std::shared_ptr<const LoadedDictionary> m_loaded;
    std::string m_storeStamp;  // of the store the dictionary was read from
    // Tells of an import's end on the store the diagram comes from: it is read again then.
    std::unique_ptr<store::GenerationWatch> m_watch;
    model::RelationGraph m_graph;  // its files point into m_loaded's dictionary
    std::optional<writers::DiagramLayout> m_layout;
    QString m_centre;       // the file asked for last
    QString m_shownCentre;  // the file m_graph is centred on
    QString m_clickedFile;  // the file of the box clicked last, for a double-click that follows

    QComboBox *m_fileChoice = nullptr;
    QSpinBox *m_depthChoice = nullptr;
    QCheckBox *m_wholeChoice = nullptr;
    QLabel *m_message = nullptr;
    QGraphicsScene *m_scene = nullptr;
    DiagramView *m_view = nullptr;
    QAction *m_saveAction = nullptr;
    QAction *m_printAction = nullptr;
    QAction *m_fitAction = nullptr;
};

void RELATIONSDIAGRAM(const window::ProcedureContext &context);

}  // namespace schemix::diagram
