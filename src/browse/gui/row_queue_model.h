// The rows of one list's page, as the Qt view reads them: one model row per row of the list's
// RowQueue, one model column per column of the format string. Cells are decoded as the import
// stores texts (UTF-8 when valid, else Windows-1252) and cut by their column's picture when the
// queue changes, not at every paint.
#pragma once

#include "browse/core/browse_list.h"
#include "browse/core/column_format.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

namespace schemix::browse {

class RowQueueModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RowQueueModel(std::vector<ColumnFormat> columns, QObject *parent = nullptr);

    // The queue shown; read again at every reload(). May be null (no rows).
    void setRows(const RowQueue *rows) { m_rows = rows; }
    void reload();  // the queue changed: take its rows again

    const std::vector<ColumnFormat> &columns() const { return m_columns; }
    QString cellText(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    std::vector<ColumnFormat> m_columns;
    const RowQueue *m_rows = nullptr;
    std::vector<QStringList> m_cells;  // per row, one text per column
};

Qt::Alignment qtAlignment(ColumnAlignment alignment);

}  // namespace schemix::browse
