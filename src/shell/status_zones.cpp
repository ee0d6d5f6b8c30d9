#include "shell/status_zones.h"

#include "platform/qt/dialog_units.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>

namespace schemix::shell {

namespace {

// The row of zones laid over the whole status bar. QStatusBar puts gaps around every widget it
// manages and keeps a size grip at its right end; zone 1 would lose that width. This row is a
// plain child that follows the bar's size instead, its zones edge to edge.
class ZoneRow : public QWidget {
public:
    explicit ZoneRow(QStatusBar *bar) : QWidget(bar)
    {
        setObjectName(QStringLiteral("statusZones"));
        bar->setSizeGripEnabled(false);
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }
};

} // namespace

StatusZones::StatusZones(QStatusBar *bar)
{
    const runtime::DialogUnits units(bar);
    auto *row = new ZoneRow(bar);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < kZoneCount; ++i) {
        auto *label = new QLabel(row);
        label->setObjectName(QStringLiteral("statusZone%1").arg(i + 1));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setMargin(1);
        label->setIndent(units.x(2));
        label->setTextFormat(Qt::PlainText);
        m_labels[static_cast<std::size_t>(i)] = label;
        const int width = kWidths[static_cast<std::size_t>(i)];
        if (width == 0) {
            label->setMinimumWidth(0);
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // the rest of the row
            layout->addWidget(label, 1);
        } else {
            label->setFixedWidth(units.x(width));
            layout->addWidget(label);
        }
    }
    bar->setMinimumHeight(row->sizeHint().height());
    row->setGeometry(bar->rect());
}

QLabel *StatusZones::label(int zone) const { return m_labels.at(static_cast<std::size_t>(zone - 1)); }

void StatusZones::setText(int zone, const QString &text)
{
    QLabel *target = label(zone);
    if (target->text() != text)
        target->setText(text);
}

QString StatusZones::text(int zone) const { return label(zone)->text(); }

} // namespace schemix::shell
