/*
 * Keeps a ready-made copy of the page's texts and answers the view's questions from it. Only
 * reload() looks into the queue, so after setRows() or a change to the queue the view goes on
 * showing the old copy until reload() runs. The columns are fixed at construction and supply the
 * alignments and the headings.
 */
#include "browse/gui/row_queue_model.h"

#include "store/text_codec.h"

namespace schemix::browse {

Qt::Alignment qtAlignment(ColumnAlignment alignment)
{
    switch (alignment) {
    case ColumnAlignment::Left: return Qt::AlignLeft | Qt::AlignVCenter;
    case ColumnAlignment::Centre: return Qt::AlignHCenter | Qt::AlignVCenter;
    case ColumnAlignment::Right: return Qt::AlignRight | Qt::AlignVCenter;
    }
    // Reached only by a value outside the three enumerators; it keeps the function returning
    // something defined.
    return Qt::AlignLeft | Qt::AlignVCenter;
}

RowQueueModel::RowQueueModel(std::vector<ColumnFormat> columns, QObject *parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns))
{
}

void RowQueueModel::reload()
{
    // The replacement of m_cells stays between begin and end of the reset, because attached views
    // drop their indexes and selection here and ask for everything again afterwards.
    beginResetModel();
    m_cells.clear();
    if (m_rows) {
        m_cells.reserve(m_rows->size());
        for (const BrowseRow &row : *m_rows) {
            QStringList texts;
            texts.reserve(static_cast<int>(m_columns.size()));
            for (std::size_t column = 0; column < m_columns.size(); ++column) {
                // A row with fewer cells than there are columns is filled up with empty strings
                // and surplus cells are dropped, so each stored list has exactly one text per
                // column. cellText() relies on this: it checks the column against m_columns, not
                // against the list.
                const std::string cell = column < row.cells.size() ? row.cells[column] : std::string();
                texts << QString::fromStdString(m_columns[column].cellText(visibleText(cell)));
            }
            m_cells.push_back(std::move(texts));
        }
    }
    endResetModel();
}

QString RowQueueModel::cellText(int row, int column) const
{
    if (row < 0 || row >= static_cast<int>(m_cells.size()) || column < 0
        || column >= static_cast<int>(m_columns.size()))
        return {};
    return m_cells[static_cast<std::size_t>(row)][column];
}

int RowQueueModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_cells.size());
}

int RowQueueModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant RowQueueModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole: return cellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return static_cast<int>(qtAlignment(m_columns[static_cast<std::size_t>(index.column())].dataAlignment));
    default: return {};
    }
}

QVariant RowQueueModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers get no text from here; sections outside the columns are refused before m_columns
    // is indexed.
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(m_columns.size()))
        return {};
    const ColumnFormat &column = m_columns[static_cast<std::size_t>(section)];
    switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(displayText(column.heading));
    case Qt::TextAlignmentRole: return static_cast<int>(qtAlignment(column.headingAlignment));
    default: return {};
    }
}

Qt::ItemFlags RowQueueModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace schemix::browse
