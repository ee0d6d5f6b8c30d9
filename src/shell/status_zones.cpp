#include "shell/status_zones.h"

#include "platform/qt/dialog_units.h"

#include <QLabel>
#include <QStatusBar>

namespace schemix::shell {

StatusZones::StatusZones(QStatusBar *bar)
{
    const runtime::DialogUnits units(bar);
    for (int i = 0; i < kZoneCount; ++i) {
        auto *label = new QLabel(bar);
        label->setObjectName(QStringLiteral("statusZone%1").arg(i + 1));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setMargin(1);
        label->setIndent(units.x(2));
        label->setTextFormat(Qt::PlainText);
        m_labels[static_cast<std::size_t>(i)] = label;
        // Zone 1 is an ordinary widget of the bar, so it takes the remaining width; the others are
        // permanent, so that nothing the bar shows temporarily ever covers them.
        if (kWidths[static_cast<std::size_t>(i)] == 0) {
            label->setMinimumWidth(units.x(20));
            bar->addWidget(label, 1);
        } else {
            label->setFixedWidth(units.x(kWidths[static_cast<std::size_t>(i)]));
            bar->addPermanentWidget(label);
        }
    }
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
