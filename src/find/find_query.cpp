#include "find/find_query.h"

#include "find/text_fold.h"
#include "store/ascii_case.h"
#include "store/text_codec.h"

#include <algorithm>
#include <array>

namespace schemix::find {

namespace {

// One word of the query, folded.
struct Term {
    std::string text;  // what the names must match: the label part of a prefix:label word
    bool hasPrefix = false;
    std::string prefix;                      // the part before the colon
    std::vector<std::uint32_t> prefixFiles;  // the file entries it names, sorted
    std::string whole;                       // the whole word, for the other texts
};

std::vector<Term> parseTerms(std::string_view query)
{
    std::vector<Term> terms;
    std::size_t at = 0;
    while (at < query.size()) {
        while (at < query.size() && (query[at] == ' ' || query[at] == '\t'))
            ++at;
        std::size_t end = at;
        while (end < query.size() && query[end] != ' ' && query[end] != '\t')
            ++end;
        if (end == at)
            break;
        const std::string_view word = query.substr(at, end - at);
        Term term;
        term.whole = folded(word);
        const std::size_t colon = term.whole.find(':');
        if (colon != std::string::npos) {
            term.hasPrefix = true;
            term.prefix = term.whole.substr(0, colon);
            term.text = term.whole.substr(colon + 1);
        } else {
            term.text = term.whole;
        }
        terms.push_back(std::move(term));
        at = end;
    }
    return terms;
}

bool startsWith(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

// "CUS:Number" written as the name itself, as some dictionaries write their field labels.
bool namedWithPrefix(std::string_view name, std::string_view prefix)
{
    if (name.size() <= prefix.size() || name[prefix.size()] != ':')
        return false;
    return equalsIgnoringCase(name.substr(0, prefix.size()), prefix);
}

bool holds(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

class QueryRun {
public:
    QueryRun(const FindIndex &index, std::vector<Term> terms, std::size_t limit)
        : m_index(index), m_terms(std::move(terms)), m_limit(limit), m_takenEntries()
    {
        for (Term &term : m_terms)
            if (term.hasPrefix) {
                term.prefixFiles = m_index.names().filesWithPrefix(term.prefix);
                std::sort(term.prefixFiles.begin(), term.prefixFiles.end());
            }
    }

    std::vector<FindResult> run();

private:
    // A result found, made into a FindResult only once the page is complete and grouped.
    struct Hit {
        std::uint32_t text;
        std::size_t at, length;
        FindRank rank;
    };
    bool full() const { return m_hits.size() >= m_limit; }
    IndexEntry entryOf(std::uint32_t text) const { return m_index.entries()[m_index.texts()[text].entry]; }
    std::string_view foldedText(std::uint32_t text) const { return m_index.folded(m_index.texts()[text]); }
    bool prefixFits(const Term &term, const IndexEntry &entry) const;
    bool holdsAnywhere(const IndexEntry &entry, const Term &term) const;
    // Takes the entry of `text` when it is not taken yet and every further word occurs in it.
    void offer(std::uint32_t text, std::size_t at, std::size_t length, FindRank rank);
    FindResult resultOf(const IndexEntry &entry, const IndexText &matched, std::size_t at, std::size_t length,
                        FindRank rank) const;
    using Iterator = FindIndex::WordList::Iterator;
    using Run = std::pair<Iterator, Iterator>;
    Run startingWith(const FindIndex::WordList &words) const;
    void offerRun(Iterator first, Iterator last, FindRank rank);
    void nameWords();
    enum class Texts { Names, OtherColumns };
    void substrings(std::string_view text, Texts texts, FindRank rank);

    const FindIndex &m_index;
    std::vector<Term> m_terms;
    std::size_t m_limit;
    // Whether an entry is among the results already. A page is short, so its entries are looked
    // up in a short list; past kShortList results (a long listing) by a flag per entry.
    static constexpr std::size_t kShortList = 64;
    bool isTaken(std::uint32_t entry) const;
    void take(std::uint32_t entry);
    std::vector<std::uint32_t> m_takenEntries;
    std::vector<bool> m_taken;
    std::vector<Hit> m_hits;
};

bool QueryRun::isTaken(std::uint32_t entry) const
{
    if (!m_taken.empty())
        return m_taken[entry];
    return std::find(m_takenEntries.begin(), m_takenEntries.end(), entry) != m_takenEntries.end();
}

void QueryRun::take(std::uint32_t entry)
{
    if (m_taken.empty() && m_takenEntries.size() < kShortList) {
        m_takenEntries.push_back(entry);
        return;
    }
    if (m_taken.empty()) {
        m_taken.assign(m_index.entries().size(), false);
        for (const std::uint32_t taken : m_takenEntries)
            m_taken[taken] = true;
    }
    m_taken[entry] = true;
}

// A field or key of one of the files the word's prefix names (DictionaryNames::filesWithPrefix).
bool QueryRun::prefixFits(const Term &term, const IndexEntry &entry) const
{
    return (entry.kind == FindKind::Field || entry.kind == FindKind::Key) && entry.owner >= 0
           && std::binary_search(term.prefixFiles.begin(), term.prefixFiles.end(),
                                 static_cast<std::uint32_t>(entry.owner));
}

bool QueryRun::holdsAnywhere(const IndexEntry &entry, const Term &term) const
{
    for (std::uint32_t t = entry.firstText; t < entry.firstText + entry.textCount; ++t) {
        const bool isName = t < entry.firstText + entry.nameCount;
        if (holds(foldedText(t), term.whole))
            return true;
        if (term.hasPrefix && isName && prefixFits(term, entry) && holds(foldedText(t), term.text))
            return true;
    }
    if (term.hasPrefix || entry.owner < 0 || entry.kind == FindKind::File)
        return false;
    const IndexEntry &owner = m_index.entries()[entry.owner];
    return holds(foldedText(owner.firstText), term.whole) || holds(foldedText(owner.firstText + 1), term.whole);
}

void QueryRun::offer(std::uint32_t text, std::size_t at, std::size_t length, FindRank rank)
{
    const IndexText &matched = m_index.texts()[text];
    if (isTaken(matched.entry))
        return;
    const IndexEntry &entry = m_index.entries()[matched.entry];
    const Term &first = m_terms.front();
    // A prefix:label word ranks only the names of the fields and keys of the files it names.
    if (first.hasPrefix && rank != FindRank::OtherColumn && !prefixFits(first, entry))
        return;
    for (std::size_t i = 1; i < m_terms.size(); ++i)
        if (!holdsAnywhere(entry, m_terms[i]))
            return;
    take(matched.entry);
    m_hits.push_back({text, at, length, rank});
}

FindResult QueryRun::resultOf(const IndexEntry &entry, const IndexText &matched, std::size_t at,
                              std::size_t length, FindRank rank) const
{
    const auto &texts = m_index.texts();
    FindResult result;
    result.kind = entry.kind;
    result.id = entry.id;
    result.fileId = entry.fileId;
    result.column = matched.column;
    result.component = matched.column == FindColumn::KeyComponent ? matched.order : 0;
    result.rank = rank;
    const std::string_view name = m_index.display(texts[entry.firstText]);
    if (entry.owner >= 0)
        result.file = m_index.display(texts[m_index.entries()[entry.owner].firstText]);
    else if (entry.kind == FindKind::Relation)
        result.file = name;
    // The owner's whole prefix, as its key components write it.
    const std::string prefix = entry.kind != FindKind::File && entry.owner >= 0
                                   ? displayText(m_index.names().wholePrefix(
                                       static_cast<DictionaryNames::Handle>(entry.owner)))
                                   : std::string();
    if (entry.kind == FindKind::Relation) {
        const std::string_view child = entry.nameCount > 1 ? m_index.display(texts[entry.firstText + 1])
                                                           : std::string_view();
        result.label.reserve(name.size() + 4 + child.size());
        result.label.append(name).append(" -> ").append(child);
    } else if (!prefix.empty() && !namedWithPrefix(name, prefix)) {
        result.label.reserve(prefix.size() + 1 + name.size());
        result.label.append(prefix).append(1, ':').append(name);
    } else {
        result.label = name;
    }
    const std::string_view shown = m_index.display(matched);
    result.text = shown;
    if (matched.displayLength == matched.foldedLength && std::all_of(shown.begin(), shown.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x80;
        })) {
        result.matchStart = at;
        result.matchLength = length;
        return result;
    }
    // The match is found in the folded text; the origins of the folding map it back onto the text
    // as shown. A match that ends inside one character's folding ("s" of "ß") takes it whole.
    const FoldedText folding = foldText(shown);
    const std::size_t size = folding.folded.size();
    const std::size_t begin = std::min(at, size);
    std::size_t stop = std::min(at + length, size);
    if (stop > begin)
        while (stop < size && folding.origin[stop] == folding.origin[stop - 1])
            ++stop;
    result.matchStart = folding.origin[begin];
    result.matchLength = folding.origin[stop] - result.matchStart;
    return result;
}

// The words of one list that start with the first word: one run of the sorted list.
QueryRun::Run QueryRun::startingWith(const FindIndex::WordList &words) const
{
    const std::string_view text = m_terms.front().text;
    const auto first = std::lower_bound(words.begin(), words.end(), text,
                                        [&](const WordRef &word, std::string_view value) {
                                            return m_index.suffix(word) < value;
                                        });
    const auto last = std::partition_point(first, words.end(), [&](const WordRef &word) {
        return startsWith(m_index.suffix(word), text);
    });
    return {first, last};
}

void QueryRun::offerRun(Iterator first, Iterator last, FindRank rank)
{
    const std::size_t length = m_terms.front().text.size();
    for (auto it = first; it != last && !full(); ++it) {
        const WordRef word = *it;
        offer(m_index.entries()[word.entry].firstText + word.name, word.offset, length, rank);
    }
}

// Ranks 1 to 3, each kind in turn. An exact name sorts before the longer ones that start with
// it, so each run splits in two where the suffixes grow longer than the word.
void QueryRun::nameWords()
{
    const std::size_t length = m_terms.front().text.size();
    std::array<Run, FindIndex::kKinds> whole;
    for (std::size_t kind = 0; kind < whole.size(); ++kind)
        whole[kind] = startingWith(m_index.wholeNames(static_cast<FindKind>(kind)));
    std::array<Iterator, FindIndex::kKinds> longer;
    for (std::size_t kind = 0; kind < whole.size(); ++kind) {
        longer[kind] = std::partition_point(whole[kind].first, whole[kind].second, [&](const WordRef &word) {
            return m_index.suffix(word).size() == length;
        });
        offerRun(whole[kind].first, longer[kind], FindRank::ExactName);
    }
    for (std::size_t kind = 0; kind < whole.size(); ++kind)
        offerRun(longer[kind], whole[kind].second, FindRank::NamePrefix);
    if (length == 0)
        return;  // a prefix alone: every name "starts" with the empty label already
    for (std::size_t kind = 0; kind < whole.size(); ++kind) {
        const Run later = startingWith(m_index.laterWords(static_cast<FindKind>(kind)));
        offerRun(later.first, later.second, FindRank::WordStart);
    }
}

// Offers each entry not taken yet at the first of its texts that holds `text`: its names, or the
// texts after them.
void QueryRun::substrings(std::string_view text, Texts texts, FindRank rank)
{
    if (text.empty())
        return;
    const auto &entries = m_index.entries();
    for (std::uint32_t e = 0; e < entries.size() && !full(); ++e) {
        if (isTaken(e))
            continue;
        const IndexEntry &entry = entries[e];
        const std::uint32_t first = texts == Texts::Names ? entry.firstText : entry.firstText + entry.nameCount;
        const std::uint32_t end = entry.firstText + (texts == Texts::Names ? entry.nameCount : entry.textCount);
        for (std::uint32_t t = first; t < end; ++t) {
            const std::size_t at = foldedText(t).find(text);
            if (at != std::string_view::npos) {
                offer(t, at, text.size(), rank);
                break;
            }
        }
    }
}

std::vector<FindResult> QueryRun::run()
{
    if (m_terms.empty() || m_limit == 0)
        return {};
    m_hits.reserve(std::min<std::size_t>(m_limit, 256));
    m_takenEntries.reserve(kShortList);
    nameWords();
    if (!full())
        substrings(m_terms.front().text, Texts::Names, FindRank::NameSubstring);
    if (!full())
        substrings(m_terms.front().whole, Texts::OtherColumns, FindRank::OtherColumn);
    std::vector<FindResult> results;
    results.reserve(m_hits.size());
    for (const FindKind kind : {FindKind::File, FindKind::Field, FindKind::Key, FindKind::Relation})
        for (const Hit &hit : m_hits) {
            const IndexText &text = m_index.texts()[hit.text];
            const IndexEntry &entry = m_index.entries()[text.entry];
            if (entry.kind == kind)
                results.push_back(resultOf(entry, text, hit.at, hit.length, hit.rank));
        }
    return results;
}

}  // namespace

std::string_view rankName(FindRank rank)
{
    switch (rank) {
    case FindRank::ExactName: return "exact name";
    case FindRank::NamePrefix: return "name prefix";
    case FindRank::WordStart: return "word start";
    case FindRank::NameSubstring: return "name substring";
    case FindRank::OtherColumn: break;
    }
    return "other column";
}

std::vector<FindResult> runQuery(const FindIndex &index, const FindQuery &query)
{
    QueryRun run(index, parseTerms(query.text), query.limit);
    return run.run();
}

}  // namespace schemix::find
