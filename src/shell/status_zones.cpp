#include "shell/status_zones.h"

#include "platform/qt/dialog_units.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QStatusBar>

#include <algorithm>

namespace schemix::shell {

namespace {

// The row of zones laid over the whole status bar. QStatusBar puts gaps around every widget it
// manages and keeps a size grip at its right end; zone 1 would lose that width. This row is a
// plain child that follows the bar's size instead, its zones edge to edge.
class ZoneRow : public QWidget {
public:
    ZoneRow(QStatusBar *bar, StatusZones &zones) : QWidget(bar), m_zones(zones)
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
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (QLayout *row = layout())
            row->activate();  // the zones take their new widths before the texts are fitted
        m_zones.fitTexts();
    }

private:
    StatusZones &m_zones;
};

}  // namespace

StatusZones::StatusZones(QStatusBar *bar)
{
    const runtime::DialogUnits units(bar);
    auto *row = new ZoneRow(bar, *this);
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
    QString &kept = m_texts.at(static_cast<std::size_t>(zone - 1));
    if (kept == text)
        return;
    kept = text;
    fitText(zone);
}

QString StatusZones::text(int zone) const { return m_texts.at(static_cast<std::size_t>(zone - 1)); }

void StatusZones::fitTexts()
{
    for (int zone = 1; zone <= kZoneCount; ++zone)
        fitText(zone);
}

void StatusZones::fitText(int zone)
{
    QLabel *target = label(zone);
    const QString &whole = m_texts.at(static_cast<std::size_t>(zone - 1));
    const int room = target->contentsRect().width() - 2 * target->margin() - target->indent();
    const QFontMetrics metrics = target->fontMetrics();
    QString shown = whole;
    if (room > 0 && metrics.horizontalAdvance(whole) > room) {
        // Zone 2 holds a path: its file's name is what tells one file from another, so the
        // folders before it give up their middle.
        const qsizetype slash = zone == 2 ? std::max(whole.lastIndexOf(QLatin1Char('/')),
                                                     whole.lastIndexOf(QLatin1Char('\\')))
                                          : -1;
        const QString name = slash >= 0 ? whole.mid(slash) : QString();
        const int nameWidth = metrics.horizontalAdvance(name);
        if (!name.isEmpty() && nameWidth < room)
            shown = metrics.elidedText(whole.left(slash), Qt::ElideMiddle, room - nameWidth) + name;
        else
            shown = metrics.elidedText(whole, zone == 2 ? Qt::ElideMiddle : Qt::ElideRight, room);
    }
    if (target->text() != shown)
        target->setText(shown);
    target->setToolTip(shown == whole ? QString() : whole);
}

}  // namespace schemix::shell
