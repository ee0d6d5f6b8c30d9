/*
 * Presents a flat list of find results as a tree of two levels. setResults cuts the list into runs
 * of one kind and keeps only where each run starts and how long it is; the results themselves are
 * not moved. The internal id of an index tells the levels apart, and groupOf turns either sort of
 * index back into its run. data uses that to pass a request to groupData or resultData, which make
 * the value when asked.
 */
#include "shell/find_results_model.h"

#include "find/find_index.h"

#include <QFont>

namespace schemix::shell {

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString groupTitle(find::FindKind kind, std::size_t count)
{
    // Indexed by the number of the kind, so the order has to follow the enumerators of FindKind,
    // and a new kind needs a title here.
    static const char *const titles[] = {"Files", "Fields", "Keys", "Relations"};
    return QStringLiteral("%1 (%2)").arg(QLatin1String(titles[static_cast<int>(kind)])).arg(count);
}

// Where a result was found, in the words of the browses' headings.
QString whereFound(find::FindColumn column)
{
    using find::FindColumn;
    switch (column) {
    case FindColumn::FileName: return QObject::tr("file name");
    case FindColumn::FilePrefix: return QObject::tr("prefix");
    case FindColumn::FileDriver: return QObject::tr("driver");
    case FindColumn::FilePath: return QObject::tr("full path");
    case FindColumn::FieldName: return QObject::tr("field name");
    case FindColumn::FieldType: return QObject::tr("type");
    case FindColumn::FieldPicture: return QObject::tr("screen picture");
    case FindColumn::FieldMessage: return QObject::tr("message");
    case FindColumn::FieldHelp: return QObject::tr("help");
    case FindColumn::KeyName: return QObject::tr("key name");
    case FindColumn::KeyComponent: return QObject::tr("key component");
    case FindColumn::RelationParentFile: return QObject::tr("parent file");
    case FindColumn::RelationChildFile: return QObject::tr("child file");
    case FindColumn::RelationParentKey: return QObject::tr("parent key");
    // Leaves the switch for the return below, which also gives the function a value for a number
    // outside the enumeration. Without a default label the compiler can warn when a new column is
    // not handled.
    case FindColumn::RelationChildKey: break;
    }
    return QObject::tr("child key");
}

}  // namespace

void FindResultsModel::setResults(std::vector<find::FindResult> results)
{
    // Announced before the data changes, so that views drop their indexes: a row or group number
    // from the old results could name something else in the new ones.
    beginResetModel();
    m_results = std::move(results);
    m_groups.clear();
    for (std::size_t i = 0; i < m_results.size(); ++i) {
        // A group starts with a count of 0 and the line below counts its first result. Kinds File,
        // File, Field give {File, 0, 2} and {Field, 2, 1}. Results of one kind have to arrive next
        // to each other, or the kind gets a second group.
        if (m_groups.empty() || m_results[i].kind != m_groups.back().kind)
            m_groups.push_back({m_results[i].kind, i, 0});
        ++m_groups.back().count;
    }
    endResetModel();
}

QModelIndex FindResultsModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount || parent.column() > 0)
        return {};
    if (!parent.isValid())
        return static_cast<std::size_t>(row) < m_groups.size() ? createIndex(row, column, quintptr(0))
                                                               : QModelIndex();
    const Group *group = groupOf(parent);
    // A parent with an id other than 0 is itself a result, and results have no children.
    if (!group || parent.internalId() != 0 || static_cast<std::size_t>(row) >= group->count)
        return {};
    // One more than the group's number, since 0 marks a group row: children of group 0 carry 1,
    // those of group 2 carry 3.
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex FindResultsModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // Undoes the plus one of index(). The parent is given in column 0, the only column that has
    // children here.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr(0));
}

int FindResultsModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return static_cast<int>(m_groups.size());
    if (parent.column() > 0 || parent.internalId() != 0)
        return 0;
    const Group *group = groupOf(parent);
    return group ? static_cast<int>(group->count) : 0;
}

int FindResultsModel::columnCount(const QModelIndex &) const { return ColumnCount; }

const FindResultsModel::Group *FindResultsModel::groupOf(const QModelIndex &index) const
{
    // A group row is its own number; a result row carries its group in the id, and its row counts
    // only within that group.
    const std::size_t number = index.internalId() == 0 ? static_cast<std::size_t>(index.row())
                                                       : index.internalId() - 1;
    return number < m_groups.size() ? &m_groups[number] : nullptr;
}

QVariant FindResultsModel::data(const QModelIndex &index, int role) const
{
    const Group *group = index.isValid() ? groupOf(index) : nullptr;
    if (!group)
        return {};
    if (index.internalId() == 0)
        return groupData(*group, index.column(), role);
    if (static_cast<std::size_t>(index.row()) >= group->count)
        return {};
    // From the row in the group to the place in m_results: with a group that starts at 2, its row
    // 0 is result 2.
    return resultData(group->first + static_cast<std::size_t>(index.row()), index.column(), role);
}

QVariant FindResultsModel::groupData(const Group &group, int column, int role) const
{
    if (column != NameColumn)
        return {};
    if (role == Qt::DisplayRole)
        return groupTitle(group.kind, group.count);
    if (role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}

QVariant FindResultsModel::resultData(std::size_t number, int column, int role) const
{
    const find::FindResult &result = m_results[number];
    if (role == Qt::DisplayRole) {
        switch (column) {
        case NameColumn: return fromUtf8(result.label);
        case FileColumn: return fromUtf8(result.file);
        case WhereColumn: return whereFound(result.column);
        case TextColumn: return fromUtf8(result.text);
        default: return {};
        }
    }
    // Only the name column answers this role, so a caller holding another cell has to go to that
    // sibling first, as FindWindow::currentResult does.
    if (role == ResultRole && column == NameColumn)
        return static_cast<int>(number);
    // The match is kept in bytes of UTF-8; the delegate draws QString characters.
    if (role == MatchStartRole && column == TextColumn)
        return static_cast<int>(fromUtf8(std::string_view(result.text).substr(0, result.matchStart)).size());
    // Counted on the converted text. In "Größe" a match on "ß" has start 4 and length 2 in bytes,
    // but start 3 and length 1 in characters. matchStart must not lie past the end of the text,
    // where substr throws.
    if (role == MatchLengthRole && column == TextColumn)
        return static_cast<int>(
            fromUtf8(std::string_view(result.text).substr(result.matchStart, result.matchLength)).size());
    return {};
}

QVariant FindResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn: return tr("Name");
    case FileColumn: return tr("File");
    case WhereColumn: return tr("Found in");
    case TextColumn: return tr("Text");
    default: return {};
    }
}

Qt::ItemFlags FindResultsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.internalId() == 0)
        return Qt::ItemIsEnabled;  // a group's title is not a result to open
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace schemix::shell
