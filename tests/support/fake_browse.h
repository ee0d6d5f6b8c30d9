// A browse as the program declares it (browse/core/browse_definition.h), built over fake list
// boxes and a fake window: the engine's tests drive the six real browses through it.
#pragma once

#include "browse/core/browse_definition.h"
#include "support/fake_frame_window.h"
#include "support/fake_list_control.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace schemix::test {

class FakeBrowse {
public:
    // Every list shows `pageSize` rows.
    FakeBrowse(browse::BrowseDefinition definition, int pageSize);

    // The opening order and the first display, with every event they post.
    void open();
    // An event of list `index`, or a click on its row `row`, with every event they post.
    void post(int index, browse::ListEvent event);
    void click(int index, int row);

    browse::BrowseList &list(int index) const { return *frame->lists().at(static_cast<std::size_t>(index)); }
    FakeListControl &control(int index) const { return *controls.at(static_cast<std::size_t>(index)); }
    const browse::BrowseDefinition &definition() const { return m_definition; }
    // What "Copy Name" copies of every row of list `index`, top to bottom.
    QStringList names(int index) const;
    // The name of the highlighted row of list `index`; empty when none is highlighted.
    QString highlighted(int index) const;

    FakeEventQueue queue;
    FakeFrameWindow window{&queue};
    std::unique_ptr<browse::BrowseFrame> frame;
    std::vector<std::unique_ptr<FakeListControl>> controls;

private:
    browse::BrowseDefinition m_definition;
};

}  // namespace schemix::test
