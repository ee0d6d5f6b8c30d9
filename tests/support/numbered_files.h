// The file names of the list tests that fill Files themselves: F01, F02, ..., whose name order
// is their number's.
#pragma once

#include <QLatin1Char>
#include <QString>
#include <QStringList>

#include <string>

namespace schemix::test {

inline std::string numberedFileName(int n)
{
    return QStringLiteral("F%1").arg(n, 2, 10, QLatin1Char('0')).toStdString();
}

// The names of the files numbered `first` to `last`; none when `first` is 0.
inline QStringList numberedFileNames(int first, int last)
{
    QStringList names;
    for (int n = first; first > 0 && n <= last; ++n)
        names << QString::fromStdString(numberedFileName(n));
    return names;
}

}  // namespace schemix::test
