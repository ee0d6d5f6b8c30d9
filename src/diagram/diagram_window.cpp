/*
 * Shows the relations around one file and lets the user move the centre, change the depth, save
 * and print. Each change becomes a request that runs on the diagram worker; its result comes back
 * to display() or failed(), which replace the graph, the layout and the scene together. A reading
 * request also replaces the dictionary and the file list, while a rebuild draws from the
 * dictionary already loaded. m_centre is the file wanted next and m_shownCentre the one in the
 * picture, and they agree again once a drawing is displayed.
 */
#include "diagram/diagram_window.h"

#include "diagram/diagram_scene.h"
#include "diagram/diagram_view.h"
#include "store/globals.h"
#include "store/table.h"
#include "store/text_codec.h"
#include "writers/diagram_svg.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <fstream>

namespace schemix::diagram {

namespace {

QString text(const std::string &utf8) { return QString::fromStdString(utf8); }

QPushButton *button(const char *objectName, const QString &caption, QWidget *parent)
{
    auto *pushButton = new QPushButton(caption, parent);
    pushButton->setObjectName(QLatin1String(objectName));
    // In a dialog an auto-default button would be pressed by Enter typed in another field.
    pushButton->setAutoDefault(false);
    return pushButton;
}

}  // namespace

DiagramWindow::DiagramWindow(const window::ProcedureContext &context, QWidget *parent)
    : ProcedureWindow(400, 260, parent), m_context(context), m_jobs(this)
{
    // An import that ends on the store the diagram was read from (committed or rolled back) reads
    // it again, whichever window is active; the read itself waits for the step that ended it.
    m_watch = window::reloadAfterImports(this, [this] { loadDictionary(); });
    setObjectName(QStringLiteral("RELATIONSDIAGRAM"));
    setWindowTitle(tr("Relations Diagram"));
    setResizable();

    m_fileChoice = new QComboBox(this);
    m_fileChoice->setObjectName(QStringLiteral("fileChoice"));
    m_fileChoice->setMinimumContentsLength(20);
    m_depthChoice = new QSpinBox(this);
    m_depthChoice->setObjectName(QStringLiteral("depthChoice"));
    // The lowest depth is also the starting value, as a spin box begins at its minimum here.
    m_depthChoice->setRange(1, 3);
    m_depthChoice->setPrefix(tr("Depth "));
    m_wholeChoice = new QCheckBox(tr("&Whole dictionary"), this);
    m_wholeChoice->setObjectName(QStringLiteral("wholeChoice"));
    QPushButton *fit = button("fitButton", tr("&Fit"), this);
    QPushButton *zoomIn = button("zoomInButton", tr("Zoom &In"), this);
    QPushButton *zoomOut = button("zoomOutButton", tr("Zoom &Out"), this);
    QPushButton *save = button("saveImageButton", tr("&Save Image..."), this);
    QPushButton *print = button("printButton", tr("&Print..."), this);

    m_scene = new QGraphicsScene(this);
    m_view = new DiagramView(this);
    m_view->setObjectName(QStringLiteral("diagramView"));
    m_view->setScene(m_scene);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("diagramMessage"));
    m_message->setObjectName(QStringLiteral("diagramMessage"));
    m_message->setTextFormat(Qt::PlainText);

    auto *controls = new QHBoxLayout;
    controls->addWidget(m_fileChoice, 1);
    controls->addWidget(m_depthChoice);
    controls->addWidget(m_wholeChoice);
    controls->addStretch();
    for (QPushButton *b : {fit, zoomIn, zoomOut, save, print})
        controls->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(units().x(2), units().y(2), units().x(2), units().y(2));
    layout->addLayout(controls);
    layout->addWidget(m_message);
    layout->addWidget(m_view, 1);

    // The actions belong to the window, so that their shortcuts work while any of its child
    // widgets has the focus.
    auto action = [this](const char *objectName, const QString &caption, const QKeySequence &shortcut) {
        auto *made = new QAction(caption, this);
        made->setObjectName(QLatin1String(objectName));
        made->setShortcut(shortcut);
        made->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(made);
        return made;
    };
    QAction *zoomInAction = action("actionZoomIn", tr("Zoom In"), QKeySequence::ZoomIn);
    QAction *zoomOutAction = action("actionZoomOut", tr("Zoom Out"), QKeySequence::ZoomOut);
    m_fitAction = action("actionFit", tr("&Fit to Window"), QKeySequence(Qt::CTRL | Qt::Key_0));
    m_saveAction = action("actionSaveImage", tr("&Save Image..."), QKeySequence());
    m_printAction = action("actionPrintDiagram", tr("&Print..."), QKeySequence());
    connect(zoomInAction, &QAction::triggered, this, [this] { m_view->zoomBy(1.25); });
    connect(zoomOutAction, &QAction::triggered, this, [this] { m_view->zoomBy(0.8); });
    connect(m_fitAction, &QAction::triggered, m_view, &DiagramView::fitAll);
    connect(m_saveAction, &QAction::triggered, this, &DiagramWindow::chooseImageFile);
    connect(m_printAction, &QAction::triggered, this, &DiagramWindow::printWithPreview);
    // The buttons only trigger the actions, so button, shortcut and menu entry all take the same
    // path.
    connect(fit, &QPushButton::clicked, m_fitAction, &QAction::trigger);
    connect(zoomIn, &QPushButton::clicked, zoomInAction, &QAction::trigger);
    connect(zoomOut, &QPushButton::clicked, zoomOutAction, &QAction::trigger);
    connect(save, &QPushButton::clicked, m_saveAction, &QAction::trigger);
    connect(print, &QPushButton::clicked, m_printAction, &QAction::trigger);

    // This signal comes only from a choice by the user. display() fills the list and sets its
    // index without emitting it, so showing a drawing does not ask for another one.
    connect(m_fileChoice, &QComboBox::activated, this, [this](int index) {
        // Unticked before centreOn(), whose request would otherwise ask for the whole dictionary
        // again.
        m_wholeChoice->setChecked(false);
        centreOn(m_fileChoice->itemText(index));
    });
    connect(m_depthChoice, &QSpinBox::valueChanged, this, [this] { rebuild(); });
    connect(m_wholeChoice, &QCheckBox::toggled, this, [this] { rebuild(); });
    connect(m_view, &DiagramView::resized, this, &DiagramWindow::showCentre);
    connect(m_view, &DiagramView::boxClicked, this, [this](std::size_t node) {
        // The index refers to the graph on display. A box whose file is missing from the
        // dictionary has a null file and cannot become the centre.
        if (node < m_graph.nodes.size() && m_graph.nodes[node].file) {
            m_wholeChoice->setChecked(false);
            // Kept as a label, because the rebuild replaces the graph and the same index can then
            // mean another box.
            m_clickedFile = text(m_graph.nodes[node].file->label);
            centreOn(m_clickedFile);
        }
    });
    // The first click has already been acted on, so the file is looked up by its remembered label
    // and not by what now lies under the pointer.
    connect(m_view, &DiagramView::clickedBoxDoubleClicked, this, [this] {
        if (const model::File *file = m_loaded ? m_loaded->relations.fileNamed(m_clickedFile.toStdString())
                                               : nullptr)
            openFilesAndFields(file);
    });
    // A missing file is passed on as null, which still opens the window.
    connect(m_view, &DiagramView::boxDoubleClicked, this, [this](std::size_t node) {
        if (node < m_graph.nodes.size())
            openFilesAndFields(m_graph.nodes[node].file);
    });
}

DiagramWindow::~DiagramWindow() = default;

void DiagramWindow::windowOpened() { loadDictionary(); }

void DiagramWindow::windowGainedFocus()
{
    // Activation alone costs no read: the store is read again only when its stamp differs from the
    // one noted at the last load.
    if (store::storeFileStamp() != m_storeStamp)
        loadDictionary();
}

// Reads the dictionary again and keeps the centre when the new one still has that file.
void DiagramWindow::loadDictionary()
{
    // Noted before the read begins, so a change to the store while the worker reads shows up as a
    // difference at the next activation.
    m_storeStamp = store::storeFileStamp();
    DiagramRequest wanted;
    wanted.storePath = store::storeFileName();
    // The centre so far; else the file a browse highlighted last (FIL:); else the most connected.
    wanted.centre = m_centre.toStdString();
    wanted.highlighted = visibleText(FIL.NAME.text());
    request(std::move(wanted), true);
}

// Makes a file the centre and asks for a new drawing; an unknown label, or no dictionary yet,
// returns false and leaves the picture as it is. True means only that the drawing was asked for,
// as it arrives later.
bool DiagramWindow::centreOn(const QString &label)
{
    const model::File *file = m_loaded ? m_loaded->relations.fileNamed(label.toStdString()) : nullptr;
    if (!file)
        return false;
    m_centre = text(file->label);
    rebuild();
    return true;
}

// Tells what is on display, not what has been asked for, and is empty when the graph has no
// centre.
QString DiagramWindow::centre() const { return m_graph.centred ? m_shownCentre : QString(); }

void DiagramWindow::rebuild()
{
    if (!m_loaded)
        return;
    DiagramRequest wanted;
    // Sharing the loaded dictionary spares the worker the read and keeps it alive for the job,
    // even if this window loads another one meanwhile.
    wanted.loaded = m_loaded;
    wanted.centre = m_centre.toStdString();
    request(std::move(wanted), false);
}

void DiagramWindow::request(DiagramRequest wanted, bool reading)
{
    // While reading, the box's enabled state still belongs to the previous dictionary and is
    // ignored; draw() applies the limit to the new one. A rebuild goes by the state display() set
    // for the dictionary in use.
    wanted.whole = m_wholeChoice->isChecked() && (reading || m_wholeChoice->isEnabled());
    wanted.depth = m_depthChoice->value();
    wanted.readableFiles = kReadableFiles;
    // The first function runs on the worker and works on its own copy of the request, so it must
    // not touch the window. The other two change widgets. `reading` travels with them because the
    // result has to be handled according to the request it answers.
    m_jobs.start(
        diagramWorker(), [wanted = std::move(wanted)] { return draw(wanted); },
        [this, reading](Drawing drawing) { display(std::move(drawing), reading); },
        [this, reading](const std::string &reason) { failed(reason, reading); });
}

// A read or layout that could not be done (memory ran out) leaves no picture and, after a read,
// no dictionary: the next activation reads the store again.
void DiagramWindow::failed(const std::string &reason, bool reading)
{
    // A failed rebuild keeps the dictionary, so another depth or centre can be tried without a new
    // read. m_centre is kept in both cases, and a later read asks for the same file.
    if (reading) {
        m_loaded.reset();
        m_storeStamp.clear();
        m_fileChoice->clear();
    }
    m_graph = {};
    m_layout.reset();
    m_scene->clear();
    m_message->setText(tr("The diagram cannot be laid out: %1").arg(text(reason)));
    m_message->show();
}

void DiagramWindow::display(Drawing drawing, bool reading)
{
    if (reading) {
        // The dictionary is replaced before anything else, since the list and the limit below are
        // taken from it.
        m_loaded = drawing.loaded;
        m_fileChoice->clear();
        if (m_loaded) {
            for (const model::File &file : m_loaded->dictionary.files)
                m_fileChoice->addItem(text(file.label));
            m_wholeChoice->setEnabled(m_loaded->dictionary.files.size() <= kReadableFiles);
            // A box that can no longer be changed must not stay ticked while only a neighbourhood
            // is drawn.
            if (!m_wholeChoice->isEnabled())
                m_wholeChoice->setChecked(false);
        }
    }
    // Only a read can end here, as a rebuild sends a dictionary along. The wanted centre is
    // dropped too, so the next read starts from the highlighted file or the most connected one.
    if (!drawing.loaded) {
        m_centre.clear();
        m_shownCentre.clear();
        m_graph = {};
        m_layout.reset();
        m_scene->clear();
        m_message->setText(tr("No dictionary has been imported in this directory."));
        m_message->show();
        return;
    }
    m_graph = std::move(drawing.graph);
    m_layout = std::move(drawing.layout);
    m_shownCentre = text(drawing.centre);
    // draw() may have fallen back to another file when the wanted one was gone, so the wanted
    // centre follows what was drawn.
    m_centre = m_shownCentre;
    // A fixed-string match ignores case unless told otherwise, and labels that differ only in case
    // would then be mixed up.
    const int index = m_fileChoice->findText(m_centre, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index >= 0)
        m_fileChoice->setCurrentIndex(index);
    // The graph is kept without a picture; the empty layout is what makes saveImage() refuse.
    if (!m_layout) {
        m_scene->clear();
        m_message->setText(tr("The diagram cannot be laid out: %1").arg(text(drawing.problem)));
        m_message->show();
        return;
    }
    m_message->hide();
    fillScene(*m_scene, m_graph, *m_layout);
    // Only a fresh read fits the whole diagram into the view. After a change of depth or centre
    // the user's zoom is kept and the view just moves to the middle.
    if (reading)
        m_view->fitAll();
    else
        m_view->centerOn(m_scene->sceneRect().center());
    showCentre();  // a new depth can put it anywhere
}

// Scrolls the centre file's box into view when it is out of it; a box in view stays where it is.
void DiagramWindow::showCentre()
{
    // The box is found by its label and not as node 0, so this also works in a whole graph. Arrows
    // and labels have no node and are passed over; while a new centre is still being laid out
    // there may be no match, and nothing scrolls.
    for (QGraphicsItem *item : m_scene->items()) {
        const auto node = nodeOfItem(item);
        if (node && *node < m_graph.nodes.size() && m_graph.nodes[*node].file
            && text(m_graph.nodes[*node].file->label) == m_centre) {
            m_view->ensureVisible(item);
            return;
        }
    }
}

// Writes the diagram as SVG when the path ends in .svg in any case, and as PNG for any other
// ending. Without a layout there is nothing to write and the result is false.
bool DiagramWindow::saveImage(const QString &path)
{
    if (!m_layout)
        return false;
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        // The writers' own SVG: every text exactly as the dictionary holds it.
        std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
        writers::writeSvg(out, m_graph, *m_layout);
        // Closing flushes the last of the text, so a full disk may show only now; the stream is
        // tested afterwards. A file that could not be opened also ends as false.
        out.close();
        return static_cast<bool>(out);
    }
    const QRectF area = m_scene->sceneRect();
    constexpr double kScale = 2;  // points to pixels: sharp on screens and paper
    // A diagram of 300 by 200 points becomes 600 by 400 pixels. An image too large to allocate is
    // null, and saving it returns false.
    QImage image((area.size() * kScale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Rendering from the scene takes in the whole diagram, whatever part of it the view shows and
    // at whatever zoom.
    m_scene->render(&painter, QRectF(QPointF(0, 0), image.size()), area);
    // The painter has to let go of the image before it is saved.
    painter.end();
    return image.save(path, "PNG");
}

void DiagramWindow::printTo(QPrinter *printer)
{
    QPainter painter(printer);
    if (!painter.isActive())
        return;
    // The painter's origin is already the corner of the printable area, so only the size of this
    // rectangle is used. The diagram is scaled to fit one page with its proportions kept.
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    m_scene->render(&painter, QRectF(QPointF(0, 0), page.size()), m_scene->sceneRect(), Qt::KeepAspectRatio);
}

void DiagramWindow::chooseImageFile()
{
    QString filter;
    QString path = QFileDialog::getSaveFileName(this, tr("Save Image"),
                                                m_centre.isEmpty() ? QStringLiteral("diagram") : m_centre,
                                                tr("PNG image (*.png);;SVG image (*.svg)"), &filter);
    if (path.isEmpty())
        return;
    // An ending typed by the user wins over the chosen filter. With the SVG filter, "orders"
    // becomes "orders.svg", but "orders.png" stays as it is and is written as PNG.
    if (QFileInfo(path).suffix().isEmpty())
        path += filter.contains(QLatin1String("svg")) ? QStringLiteral(".svg") : QStringLiteral(".png");
    // The message stands above the diagram, which stays on display; the next drawing that succeeds
    // hides it.
    if (!saveImage(path)) {
        m_message->setText(tr("The image could not be written to %1.").arg(path));
        m_message->show();
    }
}

void DiagramWindow::printWithPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, this);
    // The preview asks for the pages again whenever its settings change, so printTo() has to work
    // from the present scene each time. The printer outlives the dialog, as exec() returns before
    // either is destroyed.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, &DiagramWindow::printTo);
    preview.exec();
}

void DiagramWindow::openFilesAndFields(const model::File *file)
{
    // A copy, so that the mode set for this one run does not change the window's own context.
    window::ProcedureContext context = m_context;
    context.mode = window::RunMode::Document;
    window::ProcedureRegistry::instance().run(window::ProcedureName::FilesAndFields, context);
    // The new window loads its lists at its first display, positioned on the key value then in
    // the Files buffer: the double-clicked file, or the top for a file the dictionary lacks.
    if (file)
        Files().fetchBySerial(file->id);
}

void DiagramWindow::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu borrows the window's actions and does not own them, so they outlive it.
    QMenu menu(this);
    menu.addAction(m_fitAction);
    menu.addSeparator();
    menu.addAction(m_saveAction);
    menu.addAction(m_printAction);
    menu.exec(event->globalPos());
}

void RELATIONSDIAGRAM(const window::ProcedureContext &context)
{
    window::ProcedureWindow::open(new DiagramWindow(context), context);
}

}  // namespace schemix::diagram
