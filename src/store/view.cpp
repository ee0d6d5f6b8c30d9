// Views are keyset cursors: the view remembers the key values and SYSID of its place and each
// read asks for the first row after (or before) that place in key order, so nothing is left
// mid-step between reads and a place whose record was deleted still has neighbours. The
// statements are prepared at their first use and kept while the table's connection lives.
#include "store/view.h"

#include "store/internal/store_schema.h"
#include "store/internal/table_storage.h"
#include "store/view_filter.h"

#include <charconv>
#include <limits>
#include <optional>

namespace schemix::store {

namespace {

// One value of a place in key order.
struct PlaceValue {
    bool isText = false;
    std::int64_t number = 0;
    std::string text;
};
using Place = std::vector<PlaceValue>;  // one per order column, SYSID last

constexpr char kHex[] = "0123456789ABCDEF";

// "T4F52.I12": texts as hex bytes, numbers in decimal, one item per order column.
std::string encode(const Place &place)
{
    std::string out;
    for (std::size_t i = 0; i < place.size(); ++i) {
        if (i)
            out += '.';
        if (place[i].isText) {
            out += 'T';
            for (unsigned char c : place[i].text) {
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
            }
        } else {
            out += 'I' + std::to_string(place[i].number);
        }
    }
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The place of a position text for a view of these order columns; nullopt when it is not one.
std::optional<Place> decode(std::string_view position, const TableDef &def, const std::vector<int> &columns)
{
    position = clipped(position);  // a list keeps positions blank-padded
    Place place;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::size_t end = std::min(position.find('.'), position.size());
        const std::string_view item = position.substr(0, end);
        position.remove_prefix(std::min(end + 1, position.size()));
        const bool isText = def.columns[columns[i]].kind == ColumnKind::Text;
        if (item.empty() || item[0] != (isText ? 'T' : 'I'))
            return std::nullopt;
        PlaceValue value;
        value.isText = isText;
        if (isText) {
            if ((item.size() - 1) % 2 != 0)
                return std::nullopt;
            for (std::size_t k = 1; k < item.size(); k += 2) {
                const int high = hexDigit(item[k]), low = hexDigit(item[k + 1]);
                if (high < 0 || low < 0)
                    return std::nullopt;
                value.text += static_cast<char>(high * 16 + low);
            }
        } else {
            const auto [ptr, error] = std::from_chars(item.data() + 1, item.data() + item.size(), value.number);
            if (error != std::errc() || ptr != item.data() + item.size())
                return std::nullopt;
        }
        place.push_back(std::move(value));
    }
    if (!position.empty())
        return std::nullopt;
    return place;
}

struct JoinSpec {
    Table *second;
    const KeyDef *key;
    std::vector<int> linkColumns;
    bool inner;
};

}  // namespace

class View::Impl {
public:
    Impl(Table &table, const KeyDef &key)
        : m_table(table), m_key(key), m_order(schema::orderColumns(table.def(), key))
    {
    }

    enum class Query { First, Last, After, AtOrAfter, Before, AtOrBefore, Exact, Count };
    enum class Mode { Start, End, Buffer, Current, ResetAt };

    Table &m_table;
    const KeyDef &m_key;
    std::vector<int> m_order;
    std::vector<JoinSpec> m_joins;
    std::unique_ptr<Filter> m_filter;
    bool m_open = false;
    Mode m_mode = Mode::Start;
    Place m_place;  // the place reads continue from (Current, ResetAt, Buffer)
    bool m_hasCurrent = false;
    // Set when the filter equates the key's leading column with a value that no row decides:
    // reads then keep to the rows of that value (see read()).
    std::function<FilterValue()> m_bound;
    std::shared_ptr<StoreConnection> m_connection;  // keeps the statements' connection alive
    sqlite::Statement m_statements[static_cast<int>(Query::Count)];
    sqlite::Statement m_boundStatements[static_cast<int>(Query::Count)];

    const std::string &name() const { return m_table.def().storedName; }

    bool usable() const
    {
        return m_open && m_table.isOpen() && m_table.storage()->sharedConnection() == m_connection;
    }

    std::string orderBy(bool descending) const
    {
        std::string sql;
        for (std::size_t i = 0; i < m_order.size(); ++i)
            sql += (i ? ", " : "") + schema::keyTerm(m_table.def(), m_order[i]) + (descending ? " DESC" : "");
        return sql;
    }

    // The statement of `query`; `bounded` adds "leading column = ?1" and compares the place on
    // the remaining order columns only, so that SQLite seeks inside that value's rows.
    std::string sqlFor(Query query, bool bounded = false) const
    {
        const TableDef &def = m_table.def();
        std::string terms, marks;
        for (std::size_t i = bounded ? 1 : 0; i < m_order.size(); ++i) {
            terms += (terms.empty() ? "" : ", ") + schema::keyTerm(def, m_order[i]);
            marks += marks.empty() ? "?" : ", ?";
        }
        const std::string head = "SELECT " + schema::columnList(def) + " FROM " + sqlite::quoted(def.tableName)
                                 + (bounded ? " WHERE " + schema::keyTerm(def, m_order[0]) + " = ?"
                                            : std::string());
        const std::string where = bounded ? " AND " : " WHERE ";
        const std::string row = "(" + terms + ") ";
        switch (query) {
        case Query::First: return head + " ORDER BY " + orderBy(false);
        case Query::Last: return head + " ORDER BY " + orderBy(true);
        case Query::After: return head + where + row + "> (" + marks + ") ORDER BY " + orderBy(false);
        case Query::AtOrAfter: return head + where + row + ">= (" + marks + ") ORDER BY " + orderBy(false);
        case Query::Before: return head + where + row + "< (" + marks + ") ORDER BY " + orderBy(true);
        case Query::AtOrBefore: return head + where + row + "<= (" + marks + ") ORDER BY " + orderBy(true);
        case Query::Exact: return head + where + row + "= (" + marks + ")";
        case Query::Count: break;
        }
        return {};
    }

    sqlite::Statement *statement(Query query, bool bounded = false)
    {
        sqlite::Statement &s = (bounded ? m_boundStatements : m_statements)[static_cast<int>(query)];
        if (!s.isPrepared() && !s.prepare(m_table.storage()->db(), sqlFor(query, bounded))) {
            failWith(s.status(), name());
            return nullptr;
        }
        return &s;
    }

    // The key values in the buffer, with the lowest SYSID: reading forward from it starts at the
    // first record whose key is equal or greater.
    Place bufferPlace() const
    {
        const TableDef &def = m_table.def();
        Place place;
        for (std::size_t i = 0; i < m_order.size(); ++i) {
            const ColumnDef &c = def.columns[m_order[i]];
            PlaceValue v;
            v.isText = c.kind == ColumnKind::Text;
            if (i >= m_key.columns.size())
                v.number = std::numeric_limits<std::int64_t>::min();  // the SYSID that completes the key
            else if (v.isText)
                v.text = std::string(clipped(textValue(c, m_table.buffer())));
            else
                v.number = intValue(c, m_table.buffer());
            place.push_back(std::move(v));
        }
        return place;
    }

    Place rowPlace(const sqlite::Statement &row) const
    {
        Place place;
        for (int column : m_order) {
            PlaceValue v;
            v.isText = m_table.def().columns[column].kind == ColumnKind::Text;
            if (v.isText)
                v.text = std::string(row.columnText(column));
            else
                v.number = row.columnInt(column);
            place.push_back(std::move(v));
        }
        return place;
    }

    // Fills the joined tables' buffers for the row just read; false when an inner join finds no
    // partner.
    bool fillJoins()
    {
        for (const JoinSpec &join : m_joins) {
            const TableDef &second = join.second->def();
            bool found = false;
            if (join.second->isOpen()) {
                std::vector<char> values(second.recordSize);
                clearRecord(second, values.data());
                for (std::size_t i = 0; i < join.linkColumns.size() && i < join.key->columns.size(); ++i) {
                    const ColumnDef &from = m_table.def().columns[join.linkColumns[i]];
                    const ColumnDef &to = second.columns[join.key->columns[i]];
                    if (from.kind == ColumnKind::Text)
                        setTextValue(to, values.data(), textValue(from, m_table.buffer()));
                    else
                        setIntValue(to, values.data(), intValue(from, m_table.buffer()));
                }
                found = join.second->storage()->fetch(*join.key, values.data(), join.second->buffer()) == 0;
            }
            if (!found) {
                if (join.inner)
                    return false;
                clearRecord(second, join.second->buffer());
            }
        }
        return true;
    }

    // The value the leading column must have for the read about to start, when the filter
    // fixes one: read afresh every time, because it is another table's buffer that the program
    // changes between reads (the parent list's highlighted record).
    std::optional<std::int64_t> boundNow() const
    {
        if (!m_bound)
            return std::nullopt;
        const FilterValue value = m_bound();
        if (value.isText)
            return std::nullopt;  // compared as texts: the filter alone decides
        return value.number;
    }

    // Reads the first row of `query` from `place` that passes the joins and the filter.
    int read(Query query, const Place *place)
    {
        if (!usable())
            return fail(ErrorCode::NotOpen, name());
        const std::optional<std::int64_t> bound = query == Query::Exact ? std::nullopt : boundNow();
        if (bound && place && (*place)[0].number != *bound) {
            // The place lies outside the bound's rows: reading on from it meets them from their
            // first (or last) row, or not at all.
            const bool forward = query == Query::After || query == Query::AtOrAfter;
            if (forward != ((*place)[0].number < *bound))
                return fail(ErrorCode::RecordNotAvailable, name());
            query = forward ? Query::First : Query::Last;
            place = nullptr;
        }
        sqlite::Statement *s = statement(query, bound.has_value());
        if (!s)
            return lastError().code;
        sqlite::StatementScope scope(*s);
        int parameter = 1;
        if (bound)
            s->bind(parameter++, *bound);
        if (place)
            for (std::size_t i = bound ? 1 : 0; i < place->size(); ++i) {
                const PlaceValue &v = (*place)[i];
                if (v.isText)
                    s->bind(parameter++, std::string_view(v.text));
                else
                    s->bind(parameter++, v.number);
            }
        for (;;) {
            switch (s->step()) {
            case sqlite::Step::Row:
                m_table.storage()->readRecord(*s, 0, m_table.buffer());
                if (!fillJoins() || (m_filter && query != Query::Exact && !m_filter->holds()))
                    continue;
                m_place = rowPlace(*s);
                m_mode = Mode::Current;
                m_hasCurrent = true;
                clearLastError(name());
                return ErrorCode::NoError;
            case sqlite::Step::Done:
                return fail(query == Query::Exact ? ErrorCode::RecordNotFound : ErrorCode::RecordNotAvailable,
                            name());
            case sqlite::Step::Error: return failWith(s->status(), name());
            }
        }
    }

    std::vector<const Table *> tables() const
    {
        std::vector<const Table *> all{&m_table};
        for (const JoinSpec &join : m_joins)
            all.push_back(join.second);
        return all;
    }
};

View::View(Table &table, const KeyDef &key) : m_impl(std::make_unique<Impl>(table, key)) {}

View::~View() = default;

void View::join(Table &second, const KeyDef &secondKey, std::vector<int> linkColumns, bool inner)
{
    m_impl->m_joins.push_back(JoinSpec{&second, &secondKey, std::move(linkColumns), inner});
}

int View::setFilter(std::string_view filter)
{
    m_impl->m_bound = nullptr;
    if (clipped(filter).empty()) {
        m_impl->m_filter.reset();
        clearLastError(m_impl->name());
        return ErrorCode::NoError;
    }
    std::string error;
    std::unique_ptr<Filter> parsed = Filter::parse(filter, m_impl->tables(), &error);
    if (!parsed)
        return fail(ErrorCode::BadFilter, m_impl->name(), 0, error);
    Impl &v = *m_impl;
    const int lead = v.m_order.front();
    if (v.m_order.size() >= 2 && v.m_table.def().columns[lead].kind != ColumnKind::Text)
        v.m_bound = parsed->equalityBound(v.m_table, lead, v.tables());
    v.m_filter = std::move(parsed);
    clearLastError(m_impl->name());
    return ErrorCode::NoError;
}

int View::open()
{
    Impl &v = *m_impl;
    if (!v.m_table.isOpen())
        return fail(ErrorCode::NotOpen, v.name());
    const auto &connection = v.m_table.storage()->sharedConnection();
    if (connection != v.m_connection) {
        for (sqlite::Statement &s : v.m_statements)
            s = sqlite::Statement();
        for (sqlite::Statement &s : v.m_boundStatements)
            s = sqlite::Statement();
        v.m_connection = connection;
    }
    v.m_open = true;
    v.m_hasCurrent = false;
    clearLastError(v.name());
    return ErrorCode::NoError;
}

void View::close()
{
    m_impl->m_open = false;
    m_impl->m_hasCurrent = false;
}

void View::setToStart()
{
    m_impl->m_mode = Impl::Mode::Start;
    m_impl->m_hasCurrent = false;
}

void View::setToEnd()
{
    m_impl->m_mode = Impl::Mode::End;
    m_impl->m_hasCurrent = false;
}

void View::setAtBuffer()
{
    m_impl->m_place = m_impl->bufferPlace();
    m_impl->m_mode = Impl::Mode::Buffer;
    m_impl->m_hasCurrent = false;
}

int View::next()
{
    Impl &v = *m_impl;
    switch (v.m_mode) {
    case Impl::Mode::Start: return v.read(Impl::Query::First, nullptr);
    case Impl::Mode::End:
        return v.usable() ? fail(ErrorCode::RecordNotAvailable, v.name()) : fail(ErrorCode::NotOpen, v.name());
    case Impl::Mode::Buffer:
    case Impl::Mode::ResetAt: {
        const Place from = v.m_place;
        return v.read(Impl::Query::AtOrAfter, &from);
    }
    case Impl::Mode::Current: {
        const Place from = v.m_place;
        return v.read(Impl::Query::After, &from);
    }
    }
    return ErrorCode::NoError;
}

int View::previous()
{
    Impl &v = *m_impl;
    switch (v.m_mode) {
    case Impl::Mode::Start:
    case Impl::Mode::End: return v.read(Impl::Query::Last, nullptr);
    case Impl::Mode::Buffer:
    case Impl::Mode::Current: {
        const Place from = v.m_place;
        return v.read(Impl::Query::Before, &from);
    }
    case Impl::Mode::ResetAt: {
        const Place from = v.m_place;
        return v.read(Impl::Query::AtOrBefore, &from);
    }
    }
    return ErrorCode::NoError;
}

std::string View::position() const { return m_impl->m_hasCurrent ? encode(m_impl->m_place) : std::string(); }

int View::reset(std::string_view position)
{
    Impl &v = *m_impl;
    v.m_hasCurrent = false;
    if (auto place = decode(position, v.m_table.def(), v.m_order)) {
        v.m_place = std::move(*place);
        v.m_mode = Impl::Mode::ResetAt;
    } else {
        v.m_mode = Impl::Mode::Start;  // blank or foreign: the order starts again
    }
    clearLastError(v.name());
    return ErrorCode::NoError;
}

int View::reget(std::string_view position)
{
    Impl &v = *m_impl;
    const std::optional<Place> place = decode(position, v.m_table.def(), v.m_order);
    if (!place)
        return fail(ErrorCode::RecordNotFound, v.name());
    return v.read(Impl::Query::Exact, &*place);
}

void View::forgetCurrent() { m_impl->m_hasCurrent = false; }

}  // namespace schemix::store
