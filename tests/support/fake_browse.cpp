/*
 * Connects a real BrowseFrame to fake list boxes, a fake window and one shared event queue. Each
 * action first reaches the frame or a control, then runs the queue dry, so a test sees the state
 * after all follow-up events.
 */
#include "support/fake_browse.h"

#include <QtTest>

namespace schemix::test {

FakeBrowse::FakeBrowse(browse::BrowseDefinition definition, int pageSize)
    : m_definition(std::move(definition))
{
    frame = std::make_unique<browse::BrowseFrame>(window, m_definition.frame);
    // The window's queued events call back through this pointer, so it is set before anything can
    // be posted.
    window.frame = frame.get();
    for (const browse::ListDefinition &declared : m_definition.lists) {
        controls.push_back(std::make_unique<FakeListControl>(queue, pageSize));
        FakeListControl &control = *controls.back();
        browse::BrowseList &list = browse::addDefinedList(*frame, declared, control);
        // Both callbacks hold the list by reference, so the frame must outlive their use.
        control.rowCount = [&list] { return static_cast<int>(list.rows().size()); };
        control.deliver = [this, &list](browse::ListEvent event) { frame->listEvent(list, event); };
    }
}

void FakeBrowse::open()
{
    frame->open();
    frame->windowOpened();
    QVERIFY(queue.run());
}

void FakeBrowse::post(int index, browse::ListEvent event)
{
    control(index).postEvent(event);
    QVERIFY(queue.run());
}

void FakeBrowse::click(int index, int row)
{
    control(index).click(row);
    QVERIFY(queue.run());
}

QStringList FakeBrowse::names(int index) const
{
    const browse::RowLabel &label = m_definition.lists.at(static_cast<std::size_t>(index)).label;
    QStringList out;
    for (const browse::BrowseRow &row : list(index).rows())
        out << QString::fromStdString(label(row.cells));
    return out;
}

QString FakeBrowse::highlighted(int index) const
{
    const int row = control(index).highlightedRow();
    // Rows count from 1 and names from 0: highlighted row 3 is names entry 2.
    return row >= 1 ? names(index).at(row - 1) : QString();
}

}  // namespace schemix::test
