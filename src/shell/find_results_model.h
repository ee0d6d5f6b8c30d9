// The Find window's results as a read-only tree: one top-level row per run of results of one
// kind ("Files (3)", "Fields (12)"...), the results as its children, in four columns. It holds
// the results and is reset once per query; the texts are made only when a view asks for a cell,
// so that a keystroke costs what the rows on screen cost, not what all the results would.
#pragma once

#include "find/find_query.h"

#include <QAbstractItemModel>

#include <vector>

namespace schemix::shell {

class FindResultsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { NameColumn, FileColumn, WhereColumn, TextColumn, ColumnCount };
    enum Role {
        ResultRole = Qt::UserRole + 1,  // a result row's index in results()
        MatchStartRole,                 // the Text column's matched part, in QString characters
        MatchLengthRole,
    };

    using QAbstractItemModel::QAbstractItemModel;

    void setResults(std::vector<find::FindResult> results);
    const std::vector<find::FindResult> &results() const { return m_results; }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Group {
        find::FindKind kind;
        std::size_t first;  // its first result in m_results
        std::size_t count;
    };
    // A group row's internal id is 0; a result row's is its group's number plus one.
    const Group *groupOf(const QModelIndex &index) const;
    QVariant groupData(const Group &group, int column, int role) const;
    QVariant resultData(std::size_t result, int column, int role) const;

    std::vector<find::FindResult> m_results;
    std::vector<Group> m_groups;
};

}  // namespace schemix::shell
