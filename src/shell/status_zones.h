// The frame's status bar: four zones, left to right, edge to edge. Zone 1 takes the remaining width
// of the bar (no gaps, no size grip) and shows the help message of the item under the pointer;
// zones 2, 3 and 4 have fixed widths in dialog units (80, 120, 45) and show the TXD file's name,
// the date and the time. A text wider than its zone is shortened with "…": a path in its middle,
// so that the file's name stays, any other text at its end; the whole text is then its tip.
#pragma once

#include <QString>

#include <array>

class QLabel;
class QStatusBar;

namespace schemix::shell {

class StatusZones {
public:
    static constexpr int kZoneCount = 4;
    static constexpr std::array<int, kZoneCount> kWidths{0, 80, 120, 45};  // 0: the remaining width

    // Puts the four zones into `bar`; their labels are named "statusZone1" to "statusZone4".
    explicit StatusZones(QStatusBar *bar);

    void setText(int zone, const QString &text);  // zone 1 to 4
    QString text(int zone) const;                 // the whole text, as set
    QLabel *label(int zone) const;                // shows it, shortened to fit
    void fitTexts();                              // after the zones changed their widths

private:
    void fitText(int zone);
    std::array<QLabel *, kZoneCount> m_labels{};
    std::array<QString, kZoneCount> m_texts{};
};

}  // namespace schemix::shell
