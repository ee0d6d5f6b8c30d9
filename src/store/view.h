// An ordered cursor over one table in one key's order: the way lists read a table page by page.
// The key order is completed with the primary key, so every record has one place in it and a
// position names that place. Reads fill the table's record buffer (and the joined table's).
#pragma once

#include "store/table.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace schemix::store {

class View {
public:
    View(Table &table, const KeyDef &key);
    ~View();
    View(const View &) = delete;
    View &operator=(const View &) = delete;

    // Joins a second table through that table's key: each row read also fills the second table's
    // buffer with the record whose key components equal the given columns of the first table.
    // An inner join leaves out rows without a partner; an outer join leaves that buffer cleared.
    void join(Table &second, const KeyDef &secondKey, std::vector<int> linkColumns, bool inner = false);
    // Limits the rows to those for which the filter holds. The filter is an expression over
    // field names ("FIE:FILEID") and names registered with registerFilterName(), evaluated by the
    // store for each row; it is never pasted into SQL. 800 when it cannot be read.
    [[nodiscard]] int setFilter(std::string_view filter);

    [[nodiscard]] int open();
    void close();
    void setToStart();             // the next read is the first record of the order
    void setToEnd();               // the next previous() is the last record
    void setAtBuffer();            // the next read is the first record at or after the buffer's key value
    [[nodiscard]] int next();      // 33 past the end
    [[nodiscard]] int previous();  // 33 before the start
    std::string position() const;  // of the current record, <= 255 characters; "" when none
    // next() returns that record or the nearest following one. Always 0: a position the view
    // cannot read (blank, or of another order) starts the order again.
    [[nodiscard]] int reset(std::string_view position);
    [[nodiscard]] int reget(std::string_view position);  // re-reads exactly that record; 35 when gone
    void forgetCurrent();

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

// Registers a program variable for filter texts. The value is read each time a filter is
// evaluated; texts compare ignoring trailing blanks. Registrations are counted: two windows of
// one kind register the same names, and a name stays known until the last of them has let it
// go. The latest binding of a name is the one new filters use.
struct FilterValue {
    bool isText = false;
    std::int64_t number = 0;
    std::string text;
};
void registerFilterName(const std::string &name, std::function<FilterValue()> value);
// A name bound to a field of a table's record buffer ("FIE:FileID" to FIE:FILEID). A filter that
// equates the leading column of its view's key with such a name (or with the field itself) is
// read as a range of that key: the view then never reads rows outside it.
void registerFilterName(const std::string &name, const Table &table, std::string_view column);
void unregisterFilterName(const std::string &name);
bool isFilterNameRegistered(const std::string &name);

// A registration for as long as the object lives.
class FilterNameRegistration {
public:
    FilterNameRegistration(std::string name, const Table &table, std::string_view column);
    FilterNameRegistration(std::string name, std::function<FilterValue()> value);
    ~FilterNameRegistration();
    FilterNameRegistration(FilterNameRegistration &&other) noexcept;
    FilterNameRegistration &operator=(FilterNameRegistration &&other) noexcept;
    FilterNameRegistration(const FilterNameRegistration &) = delete;
    FilterNameRegistration &operator=(const FilterNameRegistration &) = delete;

private:
    std::string m_name;  // empty once moved from
};

}  // namespace schemix::store
