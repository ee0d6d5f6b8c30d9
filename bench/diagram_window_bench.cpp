// The Relations Diagram window's own figure: from asking for the diagram of the most connected
// file (depth 2) to the window painted, offscreen, next to reading the dictionary from its store
// in the same run. It measures and reports; it asserts no time.
//
// Usage: QT_QPA_PLATFORM=offscreen schemix-diagram-window-bench STOREDIR
#include "diagram/diagram_view.h"
#include "diagram/diagram_window.h"
#include "model/relation_graph.h"
#include "model/store_reader.h"
#include "store/globals.h"
#include "store/table.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSpinBox>

#include <cstdio>

int main(int argc, char **argv)
{
    using namespace schemix;
    QApplication app(argc, argv);
    if (argc != 2 || !QDir::setCurrent(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "usage: schemix-diagram-window-bench STOREDIR\n");
        return 2;
    }
    initialiseGlobals();
    std::string problem;
    QElapsedTimer timer;
    timer.start();
    const auto dictionary = model::readDictionary(store::storeFileName(), &problem);
    const double readMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (!dictionary) {
        std::fprintf(stderr, "schemix-diagram-window-bench: %s\n", problem.c_str());
        return 1;
    }
    const model::RelationMap relations(*dictionary);
    const QString centre = QString::fromStdString(relations.mostConnected()->label);

    diagram::DiagramWindow window(window::ProcedureContext{});
    window.resize(1000, 700);
    window.show();
    // Reading and layout run on the diagram worker; the drawing arrives through the event loop.
    const auto drawn = [&window] {
        while (window.drawing())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    QApplication::processEvents();  // the window-opened step asks for the dictionary
    drawn();
    window.findChild<QSpinBox *>(QStringLiteral("depthChoice"))->setValue(2);
    drawn();
    double best = 1e300;
    for (int run = 0; run < 10; ++run) {
        window.centreOn(run % 2 ? QString::fromStdString(dictionary->files.front().label) : centre);
        drawn();
        timer.restart();
        window.centreOn(centre);
        drawn();
        window.view()->viewport()->repaint();  // paints now, not at the next event
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("diagram window, %s at depth 2 (%zu files, %zu relations): layout and first paint "
                "%.2f ms; reading the dictionary %.2f ms (baseline), ratio %.2f\n",
                qPrintable(centre), window.graph().nodes.size(), window.graph().edges.size(), best, readMs,
                best / readMs);
    return 0;
}
