/*
 * Gathers files, fields, keys and key components, then answers lookups by label and by prefix.
 * Each add resolves its owner at once and drops what has none, so files must precede their fields
 * and keys, and keys their components. Prefixed texts met on the way are saved as witnesses, from
 * which complete() settles the whole prefixes before it builds the two sets of chains that
 * filesWithPrefix() walks. The other lookups by file turn the caller's handle into an m_files
 * index through placeOf().
 */
#include "store/dictionary_names.h"

#include "store/ascii_case.h"
#include "store/fixed_text.h"

namespace schemix {

namespace {

constexpr std::size_t kStoredPrefixLength = 3;  // FIL:PRE

std::string_view withoutDirection(std::string_view text)
{
    // One sign at most is taken off, and trimming before and after it lets blanks stand on either
    // side: " - Date" gives "Date".
    text = trimmed(text);
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    return trimmed(text);
}

// A prefix a file line may have written when FIL:PRE holds `stored`: the same first three
// characters, and no shorter than what was kept of it.
bool mayBeCutTo(std::string_view candidate, std::string_view stored)
{
    // With "CUR" stored, "CUR1" passes and "CU" is too short. A stored prefix of under three
    // characters admits only itself, in any case: against "CU", the candidate "CU1" keeps its
    // three characters and differs in length.
    return !stored.empty() && candidate.size() >= stored.size()
           && equalsIgnoringCase(candidate.substr(0, kStoredPrefixLength),
                                 stored.substr(0, kStoredPrefixLength));
}

}  // namespace

// The first colon divides the text, so "A:B:C" has the label "B:C". The result is a view into
// `text` and must not outlive it.
std::string_view DictionaryNames::labelPart(std::string_view text)
{
    text = withoutDirection(text);
    const std::size_t colon = text.find(':');
    return colon == std::string_view::npos ? text : trimmed(text.substr(colon + 1));
}

std::string_view DictionaryNames::prefixPart(std::string_view text)
{
    text = withoutDirection(text);
    const std::size_t colon = text.find(':');
    return colon == std::string_view::npos ? std::string_view() : trimmed(text.substr(0, colon));
}

void DictionaryNames::reserve(std::size_t files, std::size_t fields, std::size_t keys)
{
    m_files.reserve(files);
    m_byLabel.reserve(files);
    m_byHandle.reserve(files);
    m_fields.reserve(fields);
    m_keys.reserve(keys);
}

// Links file `at` to the end of its prefix's chain, so that a walk meets the files in the order
// added. With files 0 and 2 under one prefix, its `first` is 0, next[0] is 2 and next[2] is kEnd.
// A place may be added only once: repeating the last one would link it to itself, and the walk
// would never end.
void DictionaryNames::PrefixChains::add(std::string_view prefix, std::size_t at)
{
    const auto place = static_cast<std::uint32_t>(at);
    if (next.size() <= at)
        next.resize(at + 1, kEnd);
    const auto [chain, added] = places.tryAdd(0, prefix, static_cast<std::uint32_t>(first.size()));
    if (added) {
        first.push_back(place);
        last.push_back(place);
    } else {
        next[last[chain]] = place;
        last[chain] = place;
    }
}

const std::uint32_t *DictionaryNames::PrefixChains::firstOf(std::string_view prefix) const
{
    const std::optional<std::uint32_t> chain = places.find(0, prefix);
    return chain ? &first[*chain] : nullptr;
}

void DictionaryNames::addFile(std::int32_t fileId, Handle handle, std::string_view label,
                              std::string_view storedPrefix)
{
    const std::size_t at = m_files.size();
    FileNames file;
    file.handle = handle;
    file.storedPrefix = std::string(trimmed(storedPrefix));
    m_files.push_back(std::move(file));
    m_byLabel.tryAdd(0, trimmed(label), handle);
    // Handles may come in any order and leave gaps, which hold npos. Widening before the + 1 keeps
    // the largest handle from wrapping to 0 where size_t has 64 bits.
    if (handle >= m_byHandle.size())
        m_byHandle.resize(std::size_t{handle} + 1, std::string::npos);
    if (m_byHandle[handle] == std::string::npos)
        m_byHandle[handle] = at;
    m_byId.tryAdd(fileId, at);
}

DictionaryNames::FileNames *DictionaryNames::owner(std::int32_t fileId)
{
    const std::optional<std::size_t> at = m_byId.find(fileId);
    return at ? &m_files[*at] : nullptr;
}

void DictionaryNames::addField(std::int32_t fileId, Handle handle, std::string_view label)
{
    const std::optional<std::size_t> at = m_byId.find(fileId);
    if (!at)
        return;
    m_fields.tryAdd(static_cast<std::uint32_t>(*at), labelPart(label), handle);
    if (!m_files[*at].prefixKept && !prefixPart(label).empty())
        m_files[*at].witnesses.emplace_back(trimmed(label));
}

void DictionaryNames::addKey(std::int32_t fileId, std::int32_t keyId, Handle handle, std::string_view label)
{
    const std::optional<std::size_t> at = m_byId.find(fileId);
    if (!at)
        return;
    m_keys.tryAdd(static_cast<std::uint32_t>(*at), labelPart(label), handle);
    m_keyOwner.tryAdd(keyId, *at);
}

void DictionaryNames::addComponent(std::int32_t keyId, std::string_view component)
{
    const std::optional<std::size_t> at = m_keyOwner.find(keyId);
    if (at && !m_files[*at].prefixKept && !prefixPart(component).empty())
        m_files[*at].witnesses.emplace_back(withoutDirection(component));
}

void DictionaryNames::addKeptPrefix(std::int32_t fileId, std::string_view wholePrefix)
{
    if (FileNames *file = owner(fileId)) {
        file->wholePrefix = std::string(trimmed(wholePrefix));
        file->prefixKept = true;
    }
}

bool DictionaryNames::hasField(std::size_t file, std::string_view label) const
{
    return m_fields.find(static_cast<std::uint32_t>(file), label).has_value();
}

// The prefix most of the file's witnesses are written with, among those that name one of its
// fields and may have been cut to its FIL:PRE; FIL:PRE itself when none does.
void DictionaryNames::inferPrefix(std::size_t at)
{
    FileNames &file = m_files[at];
    file.wholePrefix = file.storedPrefix;
    struct Candidate {
        std::string spelling;
        int count = 0;
    };
    std::vector<Candidate> candidates;  // in the order first met
    std::unordered_map<std::string, std::size_t, AsciiCaseHash, AsciiCaseEqual> candidateAt;
    for (const std::string &witness : file.witnesses) {
        const std::string_view prefix = prefixPart(witness);
        if (!mayBeCutTo(prefix, file.storedPrefix) || !hasField(at, labelPart(witness)))
            continue;
        // Spellings that differ only in case share one count, and the first met stands for them:
        // "CUR1", "cur1" and "CUR2" give "CUR1" a count of 2.
        const auto [found, added] = candidateAt.try_emplace(std::string(prefix), candidates.size());
        if (added)
            candidates.push_back({std::string(prefix), 0});
        ++candidates[found->second].count;
    }
    const Candidate *best = nullptr;
    // The strict > leaves a tie to the prefix met first. Walking the vector instead of the map
    // keeps that choice independent of the hash order.
    for (const Candidate &candidate : candidates)
        if (!best || candidate.count > best->count)
            best = &candidate;
    if (best)
        file.wholePrefix = best->spelling;
}

void DictionaryNames::complete()
{
    m_byWholePrefix.clear();
    m_byStoredPrefix.clear();
    m_byWholePrefix.places.reserve(m_files.size());
    m_byStoredPrefix.places.reserve(m_files.size());
    for (std::size_t at = 0; at < m_files.size(); ++at) {
        FileNames &file = m_files[at];
        if (!file.prefixKept)
            inferPrefix(at);
        // With the witnesses gone, a second complete() would have nothing to infer from and would
        // put FIL:PRE back for every file without a kept prefix.
        file.witnesses = {};
        m_byWholePrefix.add(trimmed(file.wholePrefix), at);
        m_byStoredPrefix.add(trimmed(file.storedPrefix), at);
    }
}

std::optional<DictionaryNames::Handle> DictionaryNames::file(std::string_view label) const
{
    return m_byLabel.find(0, trimmed(label));
}

std::optional<std::size_t> DictionaryNames::placeOf(Handle file) const
{
    if (file >= m_byHandle.size() || m_byHandle[file] == std::string::npos)
        return std::nullopt;
    return m_byHandle[file];
}

std::optional<DictionaryNames::Handle> DictionaryNames::field(Handle file, std::string_view component) const
{
    // Fields are stored under the m_files index, not the handle, so the handle is translated
    // first. A second file of a repeated SYSID has an index of its own, but no fields under it.
    const std::optional<std::size_t> at = placeOf(file);
    if (!at)
        return std::nullopt;
    return m_fields.find(static_cast<std::uint32_t>(*at), labelPart(component));
}

std::optional<DictionaryNames::Handle> DictionaryNames::key(Handle file, std::string_view name) const
{
    const std::optional<std::size_t> at = placeOf(file);
    if (!at)
        return std::nullopt;
    return m_keys.find(static_cast<std::uint32_t>(*at), labelPart(name));
}

std::string_view DictionaryNames::wholePrefix(Handle file) const
{
    // The view points into m_files, so it holds only while no file is added and no prefix is
    // settled anew.
    const std::optional<std::size_t> at = placeOf(file);
    return at ? std::string_view(m_files[*at].wholePrefix) : std::string_view();
}

std::vector<DictionaryNames::Handle> DictionaryNames::filesWithPrefix(std::string_view prefix) const
{
    const std::string_view wanted = trimmed(prefix);
    const PrefixChains *chains = &m_byWholePrefix;
    const std::uint32_t *first = m_byWholePrefix.firstOf(wanted);
    if (!first) {
        chains = &m_byStoredPrefix;
        // Files sharing the first three characters all answer here: if CUR1 and CUR3 are both
        // stored as "CUR", a search for "CUR2" finds the two of them.
        first = m_byStoredPrefix.firstOf(wanted.substr(0, kStoredPrefixLength));
    }
    std::vector<Handle> files;
    if (first)
        for (std::uint32_t at = *first; at != PrefixChains::kEnd; at = chains->next[at])
            files.push_back(m_files[at].handle);
    return files;
}

}  // namespace schemix
