/*
 * Turns a filter text into a tree of nodes and evaluates it against live record buffers. The lexer
 * hands out one token at a time to a recursive descent parser, which resolves names while it
 * reads, so an unknown name fails the parse and not a later evaluation. Names come first from a
 * process-wide registry with counted entries, then from the columns of the given tables. The
 * finished tree holds operands that fetch their values anew at each evaluation, so one parsed
 * filter serves row after row. The same tree can be searched for an equality that pins a column to
 * a value fixed across rows.
 */
#include "store/view_filter.h"

#include "store/fixed_text.h"
#include "store/text.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace schemix::store {

namespace {

// What a registered name stands for: a field of a record buffer or a value read on demand.
struct NameBinding {
    // Counts the registrations still held under this name; the entry is erased when it drops to
    // zero.
    int registrations = 0;
    std::function<FilterValue()> value;
    // Set for a field binding, null for a function binding; resolve() tells the two kinds apart by
    // this pointer alone.
    const Table *table = nullptr;
    int column = -1;
};

// Built on first call, so registering from another file's static initialiser works too. Keys are
// upper case, and each lookup must fold its name the same way.
std::map<std::string, NameBinding> &registeredNames()
{
    static std::map<std::string, NameBinding> names;
    return names;
}

// Finds or creates the entry and counts one registration. The caller must then set all three
// binding fields, because an existing entry still carries the previous binding.
NameBinding &bindingFor(const std::string &name)
{
    NameBinding &binding = registeredNames()[upperedAscii(name)];
    ++binding.registrations;
    return binding;
}

// Bad fits no grammar rule and is not End, so any unreadable character makes the whole parse fail.
enum class Token { End, Name, Number, Text, Compare, Open, Close, And, Or, Not, Bad };
enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

struct Lexeme {
    Token kind = Token::End;
    std::string text;  // a name, a number's digits or a text literal's value
    Op op = Op::Eq;
};

class Lexer {
public:
    explicit Lexer(std::string_view text) : m_text(text) {}

    // Skips blanks and reads the longest token from m_at on. At the end of the text it keeps
    // returning End, so the parser may look ahead freely.
    Lexeme next()
    {
        while (m_at < m_text.size() && isWhiteSpace(m_text[m_at]))
            ++m_at;
        if (m_at == m_text.size())
            return {Token::End, {}, Op::Eq};
        const char c = m_text[m_at];
        if (c == '(' || c == ')') {
            ++m_at;
            return {c == '(' ? Token::Open : Token::Close, {}, Op::Eq};
        }
        if (c == '\'' || c == '"')
            return quotedText(c);
        if (c == '=' || c == '<' || c == '>')
            return comparison();
        // A minus belongs to the number only when a digit follows directly. There is no
        // arithmetic: "5-3" reads as 5 and then -3, and the parse fails on the second number.
        if (isAsciiDigit(c) || (c == '-' && m_at + 1 < m_text.size() && isAsciiDigit(m_text[m_at + 1]))) {
            const std::size_t start = m_at++;
            while (m_at < m_text.size() && isAsciiDigit(m_text[m_at]))
                ++m_at;
            return {Token::Number, std::string(m_text.substr(start, m_at - start)), Op::Eq};
        }
        if (isAsciiLetter(c) || c == '_') {
            const std::size_t start = m_at;
            // The colon counts as part of a word, so "FIE:FILEID" is one name.
            while (m_at < m_text.size()
                   && (isAsciiLetterOrDigit(m_text[m_at]) || m_text[m_at] == '_' || m_text[m_at] == ':'))
                ++m_at;
            std::string word(m_text.substr(start, m_at - start));
            // Keywords are matched on the whole word: "ORDER" stays a name, while "or" is the
            // keyword even if a field is called that.
            const std::string keyword = upperedAscii(word);
            if (keyword == "AND")
                return {Token::And, {}, Op::Eq};
            if (keyword == "OR")
                return {Token::Or, {}, Op::Eq};
            if (keyword == "NOT")
                return {Token::Not, {}, Op::Eq};
            return {Token::Name, std::move(word), Op::Eq};
        }
        return {Token::Bad, {}, Op::Eq};
    }

private:
    // Only the quote that opened the text closes it, so "it's" and 'it''s' both give it's, and ''
    // gives an empty text.
    Lexeme quotedText(char quote)
    {
        std::string value;
        for (++m_at; m_at < m_text.size(); ++m_at) {
            if (m_text[m_at] == quote) {
                if (m_at + 1 < m_text.size() && m_text[m_at + 1] == quote) {
                    value += quote;  // a doubled quote stands for itself
                    ++m_at;
                    continue;
                }
                ++m_at;
                return {Token::Text, std::move(value), Op::Eq};
            }
            value += m_text[m_at];
        }
        return {Token::Bad, {}, Op::Eq};  // unterminated
    }

    // Takes the first sign, then a second one only if the pair is <>, <= or >=. "==" therefore
    // gives two Compare tokens, and the parse fails where the second operand should be.
    Lexeme comparison()
    {
        const char c = m_text[m_at++];
        const char after = m_at < m_text.size() ? m_text[m_at] : '\0';
        if (c == '<' && after == '>') {
            ++m_at;
            return {Token::Compare, {}, Op::Ne};
        }
        if (c == '<' && after == '=') {
            ++m_at;
            return {Token::Compare, {}, Op::Le};
        }
        if (c == '>' && after == '=') {
            ++m_at;
            return {Token::Compare, {}, Op::Ge};
        }
        return {Token::Compare, {}, c == '=' ? Op::Eq : c == '<' ? Op::Lt : Op::Gt};
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

// Where an operand's value comes from.
struct Operand {
    enum class Kind { Literal, Field, Registered } kind = Kind::Literal;
    FilterValue literal;
    // Not owned: the table has to outlive each filter, and each bound function, that holds this
    // operand.
    const Table *table = nullptr;
    int column = -1;
    std::function<FilterValue()> registered;

    // Nothing is cached. A field is read from the table's buffer as it stands at the call, and a
    // registered function is called again each time.
    FilterValue value() const
    {
        switch (kind) {
        case Kind::Literal: return literal;
        case Kind::Registered: return registered();
        case Kind::Field: {
            const ColumnDef &c = table->def().columns[column];
            FilterValue v;
            if (c.kind == ColumnKind::Text) {
                v.isText = true;
                v.text = std::string(clipped(textValue(c, table->buffer())));
            } else {
                v.number = intValue(c, table->buffer());
            }
            return v;
        }
        }
        return {};
    }
};

std::string asText(const FilterValue &v)
{
    return v.isText ? std::string(clipped(v.text)) : std::to_string(v.number);
}

// Reduces both sides to -1, 0 or 1 and then applies the operator. One text side is enough to make
// it a text comparison: the number 10 is less than '9', and 5 equals '5' but not '05'.
bool compare(const FilterValue &a, const FilterValue &b, Op op)
{
    int order;
    if (!a.isText && !b.isText) {
        order = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    } else {
        const int c = asText(a).compare(asText(b));
        order = c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    switch (op) {
    case Op::Eq: return order == 0;
    case Op::Ne: return order != 0;
    case Op::Lt: return order < 0;
    case Op::Gt: return order > 0;
    case Op::Le: return order <= 0;
    case Op::Ge: return order >= 0;
    }
    return false;
}

}  // namespace

// Or and And use left and right, Not uses left only, Compare uses a, b and op, and Truth uses a
// alone. The default kind is Truth, which is what parseComparison() leaves for a lone operand.
struct Filter::Node {
    enum class Kind { Or, And, Not, Compare, Truth } kind = Kind::Truth;
    std::unique_ptr<Node> left, right;
    Operand a, b;
    Op op = Op::Eq;

    // And and Or stop as soon as the left side decides, so a registered function on the right may
    // not be called for a given row.
    bool holds() const
    {
        switch (kind) {
        case Kind::Or: return left->holds() || right->holds();
        case Kind::And: return left->holds() && right->holds();
        case Kind::Not: return !left->holds();
        case Kind::Compare: return compare(a.value(), b.value(), op);
        case Kind::Truth: {
            const FilterValue v = a.value();
            return v.isText ? !clipped(v.text).empty() : v.number != 0;
        }
        }
        return false;
    }
};

namespace {

class Parser {
public:
    Parser(std::string_view text, const std::vector<const Table *> &tables) : m_lexer(text), m_tables(tables)
    {
        // Each parse method expects its first token already in m_current and leaves the first
        // token it did not use there.
        advance();
    }

    std::unique_ptr<Filter::Node> parseAll()
    {
        auto node = parseOr();
        // A readable start is not enough: in "A = 1 B" the leftover name rejects the whole text.
        if (!node || m_current.kind != Token::End) {
            // Only an unknown name sets its own message; other failures share this one.
            if (m_error.empty())
                m_error = "not a filter";
            return nullptr;
        }
        return node;
    }

    const std::string &error() const { return m_error; }

private:
    using Node = Filter::Node;

    void advance() { m_current = m_lexer.next(); }

    std::unique_ptr<Node> join(Node::Kind kind, std::unique_ptr<Node> left, std::unique_ptr<Node> right)
    {
        // Chains of AND and OR nest as deep as they are long; evaluation recurses through them.
        if (++m_joins > kMaxDepth)
            return nullptr;
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    // OR binds loosest and groups to the left: "a OR b AND c" becomes Or(a, And(b, c)), and "a OR
    // b OR c" becomes Or(Or(a, b), c).
    std::unique_ptr<Node> parseOr()
    {
        auto left = parseAnd();
        while (left && m_current.kind == Token::Or) {
            advance();
            auto right = parseAnd();
            if (!right)
                return nullptr;
            left = join(Node::Kind::Or, std::move(left), std::move(right));
        }
        return left;
    }

    std::unique_ptr<Node> parseAnd()
    {
        auto left = parseNot();
        while (left && m_current.kind == Token::And) {
            advance();
            auto right = parseNot();
            if (!right)
                return nullptr;
            left = join(Node::Kind::And, std::move(left), std::move(right));
        }
        return left;
    }

    // NOT covers a whole comparison, so "NOT A = 1" means NOT (A = 1), but it ends before an AND.
    // Each NOT or parenthesis recurses one level deeper, which m_depth bounds to protect the
    // stack.
    std::unique_ptr<Node> parseNot()
    {
        if (++m_depth > kMaxDepth)
            return nullptr;  // nesting this deep is no filter anyone writes
        std::unique_ptr<Node> node;
        if (m_current.kind == Token::Not) {
            advance();
            if (auto inner = parseNot())
                node = join(Node::Kind::Not, std::move(inner), nullptr);
        } else if (m_current.kind == Token::Open) {
            advance();
            node = parseOr();
            if (node && m_current.kind == Token::Close)
                advance();
            else
                node = nullptr;
        } else {
            node = parseComparison();
        }
        // Failing returns above may skip this, which does no harm since a null node ends the whole
        // parse.
        --m_depth;
        return node;
    }

    std::unique_ptr<Node> parseComparison()
    {
        auto node = std::make_unique<Node>();
        if (!parseOperand(node->a))
            return nullptr;
        if (m_current.kind != Token::Compare)
            return node;  // an operand alone: Truth
        node->kind = Node::Kind::Compare;
        node->op = m_current.op;
        advance();
        if (!parseOperand(node->b))
            return nullptr;
        return node;
    }

    bool parseOperand(Operand &operand)
    {
        switch (m_current.kind) {
        case Token::Number: {
            operand.kind = Operand::Kind::Literal;
            const std::string &digits = m_current.text;
            // from_chars reports a value beyond 64 bits as an error, so 9223372036854775808 is
            // refused instead of wrapping.
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(),
                                                      operand.literal.number);
            if (error != std::errc() || end != digits.data() + digits.size())
                return false;
            break;
        }
        case Token::Text:
            operand.kind = Operand::Kind::Literal;
            operand.literal.isText = true;
            operand.literal.text = m_current.text;
            break;
        case Token::Name:
            if (!resolve(m_current.text, operand)) {
                m_error = "unknown name " + m_current.text;
                return false;
            }
            break;
        default: return false;
        }
        // Moves on only after success, as the cases above still read m_current.text.
        advance();
        return true;
    }

    // A registered name hides a field of the same name, and among the tables the first match wins.
    // The binding is copied into the operand, so registering the name again later does not alter
    // filters already read.
    bool resolve(const std::string &name, Operand &operand) const
    {
        const std::string key = upperedAscii(name);
        const auto &names = registeredNames();
        if (auto found = names.find(key); found != names.end()) {
            if (found->second.table) {
                operand.kind = Operand::Kind::Field;
                operand.table = found->second.table;
                operand.column = found->second.column;
            } else {
                operand.kind = Operand::Kind::Registered;
                operand.registered = found->second.value;
            }
            return true;
        }
        for (const Table *table : m_tables) {
            for (std::size_t i = 0; i < table->def().columns.size(); ++i) {
                if (upperedAscii(table->def().columns[i].name) == key) {
                    operand.kind = Operand::Kind::Field;
                    operand.table = table;
                    operand.column = static_cast<int>(i);
                    return true;
                }
            }
        }
        return false;
    }

    // Bounds nesting and, separately, the total of AND, OR and NOT in one filter: 200 ANDs over
    // 201 operands pass, one more fails.
    static constexpr int kMaxDepth = 200;
    Lexer m_lexer;
    const std::vector<const Table *> &m_tables;
    Lexeme m_current;
    std::string m_error;
    int m_depth = 0;
    int m_joins = 0;
};

}  // namespace

Filter::Filter(std::unique_ptr<Node> root) : m_root(std::move(root)) {}
// Defined here because destroying m_root needs the complete Node, which the header only declares.
Filter::~Filter() = default;

std::unique_ptr<Filter> Filter::parse(std::string_view text, const std::vector<const Table *> &tables,
                                      std::string *error)
{
    Parser parser(text, tables);
    auto root = parser.parseAll();
    if (!root) {
        if (error)
            *error = parser.error();
        return nullptr;
    }
    // The constructor is private, so make_unique could not call it.
    return std::unique_ptr<Filter>(new Filter(std::move(root)));
}

bool Filter::holds() const { return m_root->holds(); }

std::function<FilterValue()> Filter::equalityBound(const Table &table, int column,
                                                   const std::vector<const Table *> &tables) const
{
    const auto isColumn = [&](const Operand &o) {
        return o.kind == Operand::Kind::Field && o.table == &table && o.column == column;
    };
    // A registered function may read any buffer, so only fields and literals are known not to
    // change from one row of the view to the next.
    const auto isFixed = [&](const Operand &o) {
        if (o.kind == Operand::Kind::Literal)
            return true;
        return o.kind == Operand::Kind::Field
               && std::find(tables.begin(), tables.end(), o.table) == tables.end();
    };
    // Walks down through And nodes only, since both their sides must hold. An equality below Or or
    // Not does not bind the column: "A = 1 OR B = 2" yields nothing, while "A = 1 AND (B = 2 OR B
    // = 3)" yields 1 for A.
    std::vector<const Node *> todo{m_root.get()};
    while (!todo.empty()) {
        const Node *node = todo.back();
        todo.pop_back();
        if (node->kind == Node::Kind::And) {
            todo.push_back(node->left.get());
            todo.push_back(node->right.get());
        } else if (node->kind == Node::Kind::Compare && node->op == Op::Eq) {
            // The lambda owns a copy of the operand, so it stays usable after the filter is gone,
            // and it reads the value when called, not now.
            if (isColumn(node->a) && isFixed(node->b))
                return [operand = node->b] { return operand.value(); };
            if (isColumn(node->b) && isFixed(node->a))
                return [operand = node->a] { return operand.value(); };
        }
    }
    return {};
}

void registerFilterName(const std::string &name, std::function<FilterValue()> value)
{
    NameBinding &binding = bindingFor(name);
    binding.value = std::move(value);
    binding.table = nullptr;
    binding.column = -1;
}

void registerFilterName(const std::string &name, const Table &table, std::string_view column)
{
    // Looked up before the entry is touched: a throw must not leave a counted registration that
    // nobody will release.
    const int index = table.def().columnIndex(column);
    if (index < 0)
        throw std::invalid_argument("no field " + std::string(column) + " in " + table.def().tableName);
    NameBinding &binding = bindingFor(name);
    binding.value = nullptr;
    binding.table = &table;
    binding.column = index;
}

void unregisterFilterName(const std::string &name)
{
    auto &names = registeredNames();
    // With two registrations the first call only lowers the count to 1 and the second erases the
    // entry. An unknown name is ignored.
    if (auto found = names.find(upperedAscii(name)); found != names.end() && --found->second.registrations <= 0)
        names.erase(found);
}

bool isFilterNameRegistered(const std::string &name)
{
    return registeredNames().count(upperedAscii(name)) != 0;
}

FilterNameRegistration::FilterNameRegistration(std::string name, const Table &table, std::string_view column)
    : m_name(std::move(name))
{
    // If this throws, the destructor does not run, which fits, since nothing was registered.
    registerFilterName(m_name, table, column);
}

FilterNameRegistration::FilterNameRegistration(std::string name, std::function<FilterValue()> value)
    : m_name(std::move(name))
{
    registerFilterName(m_name, std::move(value));
}

FilterNameRegistration::~FilterNameRegistration()
{
    if (!m_name.empty())
        unregisterFilterName(m_name);
}

FilterNameRegistration::FilterNameRegistration(FilterNameRegistration &&other) noexcept
    : m_name(std::exchange(other.m_name, {}))
{
}

FilterNameRegistration &FilterNameRegistration::operator=(FilterNameRegistration &&other) noexcept
{
    // Without this test, assigning an object to itself would give up its registration yet keep the
    // name.
    if (this != &other) {
        if (!m_name.empty())
            unregisterFilterName(m_name);
        m_name = std::exchange(other.m_name, {});
    }
    return *this;
}

}  // namespace schemix::store
