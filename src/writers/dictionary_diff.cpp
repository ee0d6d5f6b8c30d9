/*
 * Works out what changed from one dictionary to another and writes the result as text, Markdown or
 * JSON. Items of the two sides are paired by normalized label; a pair is then compared property by
 * property as text, and an item without a partner becomes a removal or an addition. Fields take a
 * longer way: after the labels, their places are tried for renames, and the places of the paired
 * fields then show which ones moved. All of it lands in one list whose order is that of the
 * comparison, and the writing step goes through that list without sorting or filtering it.
 */
#include "writers/dictionary_diff.h"

#include "writers/doc_writer.h"

#include "store/ascii_case.h"
#include "store/json_text.h"

#include <algorithm>
#include <map>

namespace schemix::writers {

namespace {

// The key under which two labels that name the same thing meet.
std::string lowered(std::string_view text) { return loweredAscii(model::trimmedLabel(text)); }

// A Difference holds nothing but text, so a boolean has to become a word before compare() can take
// it; the writers print that word as it stands.
std::string flag(bool value) { return value ? "yes" : "no"; }

// The separator is left out while the text is still empty, so one item gives no comma and an empty
// list gives an empty string.
std::string joined(const std::vector<std::string> &items)
{
    std::string text;
    for (const std::string &item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

// Stands for "no partner" in the list of partners; a real index cannot reach it, since it is the
// largest std::size_t.
constexpr std::size_t npos = std::size_t(-1);

// A blank letter means no rule and becomes empty text, so a rule that was set for the first time
// shows as "" -> "R".
std::string rule(char letter) { return letter == ' ' ? std::string() : std::string(1, letter); }

// Compares exactly, unlike the pairing, which goes by lowered labels: "customer" and "Customer"
// meet as one file and are still reported here as a changed label.
void compare(std::vector<Difference> &differences, const char *property, const std::string &before,
             const std::string &after)
{
    if (before != after)
        differences.push_back({property, before, after});
}

// The order of these calls is the order in which the differences are printed. The two files were
// paired by lowered label, so their labels can differ here only in what lowered() levels out.
std::vector<Difference> fileDifferences(const model::File &a, const model::File &b)
{
    std::vector<Difference> d;
    compare(d, "label", a.label, b.label);
    compare(d, "prefix", a.prefix, b.prefix);
    compare(d, "driver", a.driver, b.driver);
    compare(d, "name", a.fullPath, b.fullPath);
    compare(d, "create", flag(a.create), flag(b.create));
    compare(d, "reclaim", flag(a.reclaim), flag(b.reclaim));
    compare(d, "thread", flag(a.threaded), flag(b.threaded));
    compare(d, "bindable", flag(a.bindable), flag(b.bindable));
    compare(d, "OEM", flag(a.oem), flag(b.oem));
    return d;
}

// The label is not compared here: fields paired by label need no such entry, and for a renamed one
// compareFields puts it in front itself.
std::vector<Difference> fieldDifferences(const model::Field &a, const model::Field &b)
{
    std::vector<Difference> d;
    compare(d, "type", a.type, b.type);
    compare(d, "picture", a.picture, b.picture);
    compare(d, "message", a.message, b.message);
    compare(d, "help", a.help, b.help);
    return d;
}

// The components are compared as one joined text, so the same fields in another order count as a
// difference, and so does a component written with another prefix or in another case.
std::vector<Difference> keyDifferences(const model::Key &a, const model::Key &b)
{
    std::vector<Difference> d;
    compare(d, "kind", a.kind, b.kind);
    compare(d, "components", joined(a.components), joined(b.components));
    compare(d, "unique", flag(a.unique), flag(b.unique));
    compare(d, "case-sensitive", flag(a.caseSensitive), flag(b.caseSensitive));
    compare(d, "excludes empty values", flag(a.excludeNulls), flag(b.excludeNulls));
    compare(d, "primary", flag(a.primary), flag(b.primary));
    compare(d, "autonumbered", flag(a.autonumber), flag(b.autonumber));
    return d;
}

// Pairs the items of two lists by a key (each side's own), each item of `after` used once, in
// the order of `before` and then the rest of `after`; calls matched(a, b), removed(a), added(b).
template <typename Item, typename KeyBefore, typename KeyAfter, typename Matched, typename Removed, typename Added>
void pairUp(const std::vector<Item> &before, const std::vector<Item> &after, KeyBefore keyBefore,
            KeyAfter keyAfter, Matched matched, Removed removed, Added added)
{
    // A multimap, because two items may have the same key: each stays available on its own. With
    // two equal items before and one after, the first is matched and the second reported as
    // removed.
    std::multimap<std::string, std::size_t> waiting;
    for (std::size_t i = 0; i < after.size(); ++i)
        waiting.emplace(keyAfter(after[i]), i);
    // The map is sorted by key, so these flags are what lets the leftovers be reported in the
    // order of `after`.
    std::vector<bool> used(after.size(), false);
    for (const Item &item : before) {
        const auto found = waiting.find(keyBefore(item));
        if (found == waiting.end()) {
            removed(item);
            continue;
        }
        used[found->second] = true;
        matched(item, after[found->second]);
        // The entry goes only after its index has been read twice above, since erasing makes the
        // iterator invalid. Once it is gone, no later item can match the same partner.
        waiting.erase(found);
    }
    for (std::size_t i = 0; i < after.size(); ++i)
        if (!used[i])
            added(after[i]);
}

// The positions in `after` of the fields both versions have, in the order of `before`: true for
// each of them outside one longest increasing run, the fields that moved (fewest moves that give
// the new order).
std::vector<bool> outOfOrder(const std::vector<std::size_t> &positions)
{
    // Trace for {1, 2, 0}: 1 starts a run, 2 extends it, and 0 becomes the lowest end of a run of
    // length one, which leaves tails = {2, 1}. The longest run ends at index 1 and leads back to
    // index 0, so only the last element counts as moved.
    std::vector<std::size_t> tails;  // tails[k]: index of the run of length k+1 ending lowest
    std::vector<std::size_t> previous(positions.size(), 0);  // the run's element before each, + 1 (0: none)
    for (std::size_t i = 0; i < positions.size(); ++i) {
        // The positions that tails points to rise with the run length, which is what allows a
        // binary search. It ends at the first run whose end is not below this position, or past
        // the last run.
        std::size_t low = 0, high = tails.size();
        while (low < high) {
            const std::size_t middle = (low + high) / 2;
            if (positions[tails[middle]] < positions[i])
                low = middle + 1;
            else
                high = middle;
        }
        // The stored index is one too high so that 0 is free to mean "no element before", which an
        // unsigned index could not say otherwise.
        previous[i] = low == 0 ? 0 : tails[low - 1] + 1;
        if (low == tails.size())
            tails.push_back(i);
        else
            tails[low] = i;
    }
    // All start as moved, and the walk back from the end of the longest run clears its members.
    // With no positions, tails is empty, the loop does not run and the result is empty.
    std::vector<bool> moved(positions.size(), true);
    for (std::size_t i = tails.empty() ? 0 : tails.back() + 1; i != 0; i = previous[i - 1])
        moved[i - 1] = false;
    return moved;
}

// Fields meet by label without the file's prefix; what is left may pair as renamed by position,
// then the order of the fields both have is compared.
void compareFields(std::vector<Change> &changes, const model::File &a, const model::File &b)
{
    // Each side drops its own prefix, so a file whose prefix went from CUS to CLI still pairs
    // CUS:City with CLI:City.
    std::multimap<std::string, std::size_t> waiting;
    for (std::size_t i = 0; i < b.fields.size(); ++i)
        waiting.emplace(lowered(model::withoutPrefix(b.fields[i].label, b.prefix)), i);
    std::vector<std::size_t> partner(a.fields.size(), npos);  // each field of `a` to its field of `b`
    std::vector<bool> used(b.fields.size(), false);
    for (std::size_t i = 0; i < a.fields.size(); ++i) {
        const auto found = waiting.find(lowered(model::withoutPrefix(a.fields[i].label, a.prefix)));
        if (found == waiting.end())
            continue;
        partner[i] = found->second;
        used[found->second] = true;
        waiting.erase(found);
    }
    // A field gone and one new at the same place, alike in type and picture.
    std::vector<bool> renamed(a.fields.size(), false);
    // This pass needs the label pairing to be complete: otherwise a field whose label lives on at
    // another place could be taken for a rename. With Id, City, Zip before and Id, Town, Zip
    // after, City and Town share place 1 and pair if type and picture agree. A field inserted
    // ahead of them shifts the place, and they are reported as removed and added.
    for (std::size_t i = 0; i < a.fields.size() && i < b.fields.size(); ++i) {
        if (partner[i] != npos || used[i] || a.fields[i].type != b.fields[i].type
            || a.fields[i].picture != b.fields[i].picture)
            continue;
        partner[i] = i;
        used[i] = true;
        renamed[i] = true;
    }
    // Gets an entry for each paired field only, renamed ones included, in the order of `a`. No
    // npos gets in, and no value occurs twice because a field of `b` has at most one partner.
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < a.fields.size(); ++i) {
        const model::Field &x = a.fields[i];
        if (partner[i] == npos) {
            changes.push_back({Change::Kind::Removed, "field", b.label, x.label, {}, {}});
            continue;
        }
        const model::Field &y = b.fields[partner[i]];
        positions.push_back(partner[i]);
        auto fd = fieldDifferences(x, y);
        if (renamed[i]) {
            // The label goes first so that a reader sees the rename before anything else. Type and
            // picture are equal by the way the pair was found, so only message and help can
            // follow.
            fd.insert(fd.begin(), {"label", x.label, y.label});
            changes.push_back({Change::Kind::Renamed, "field", b.label, y.label, std::move(fd), {}});
        } else if (!fd.empty()) {
            changes.push_back({Change::Kind::Changed, "field", b.label, y.label, std::move(fd), {}});
        }
    }
    // Additions wait until all fields of `a` are done; they come in the order of the new file.
    for (std::size_t i = 0; i < b.fields.size(); ++i)
        if (!used[i])
            changes.push_back({Change::Kind::Added, "field", b.label, b.fields[i].label, {}, {}});

    // A renamed field kept its index, yet it takes part here, since its neighbours may have moved
    // around it.
    const std::vector<bool> moved = outOfOrder(positions);
    if (std::find(moved.begin(), moved.end(), true) == moved.end())
        return;
    // Both orders of the fields both versions have, with the labels of the new version.
    std::vector<std::string> oldOrder;
    // The place in the new file with the mark whether that field moved; sorting the pairs puts
    // them in the new order because the places are distinct.
    std::vector<std::pair<std::size_t, bool>> byNewPlace;
    // Counts paired fields, not all fields of `a`: `moved` has no entry for a removed field, so
    // indexing it by i would go wrong after the first removal.
    std::size_t common = 0;
    for (std::size_t i = 0; i < a.fields.size(); ++i) {
        if (partner[i] == npos)
            continue;
        oldOrder.push_back(b.fields[partner[i]].label);
        byNewPlace.emplace_back(partner[i], moved[common++]);
    }
    std::sort(byNewPlace.begin(), byNewPlace.end());
    std::vector<std::string> newOrder;
    std::vector<std::string> movedLabels;
    for (const auto &[place, hasMoved] : byNewPlace) {
        newOrder.push_back(b.fields[place].label);
        if (hasMoved)
            movedLabels.push_back(b.fields[place].label);
    }
    // The members of a braced list are initialized from left to right, so joined(movedLabels) is
    // read before the last member moves the vector away. With Id, City, Zip turned into Zip, Id,
    // City, the name is "Zip" and the difference holds both orders in full.
    changes.push_back({Change::Kind::Moved,
                       "fields",
                       b.label,
                       joined(movedLabels),
                       {{"field order", joined(oldOrder), joined(newOrder)}},
                       std::move(movedLabels)});
}

// Trims the labels but keeps their case, since this is for the reader; pairing uses the lowered
// key built in compareDictionaries.
std::string relationName(const model::Relation &relation)
{
    return std::string(model::trimmedLabel(relation.parentFile)) + "("
           + std::string(model::trimmedLabel(relation.parentKey)) + ") -> "
           + std::string(model::trimmedLabel(relation.childFile)) + "("
           + std::string(model::trimmedLabel(relation.childKey)) + ")";
}

// Changes are filed under the label of the new version, even for a removed field or key. The order
// of the three steps (file, fields, keys) is what the output shows.
void compareFiles(std::vector<Change> &changes, const model::File &a, const model::File &b)
{
    auto d = fileDifferences(a, b);
    if (!d.empty())
        changes.push_back({Change::Kind::Changed, "file", b.label, {}, std::move(d), {}});
    compareFields(changes, a, b);
    // Both key functions strip a prefix, but each that of its own file, so a new file prefix alone
    // does not turn every key into a removal and an addition.
    pairUp(
        a.keys, b.keys,
        [&](const model::Key &key) { return lowered(model::withoutPrefix(key.label, a.prefix)); },
        [&](const model::Key &key) { return lowered(model::withoutPrefix(key.label, b.prefix)); },
        [&](const model::Key &x, const model::Key &y) {
            auto kd = keyDifferences(x, y);
            if (!kd.empty())
                changes.push_back({Change::Kind::Changed, "key", b.label, y.label, std::move(kd), {}});
        },
        [&](const model::Key &x) {
            changes.push_back({Change::Kind::Removed, "key", b.label, x.label, {}, {}});
        },
        [&](const model::Key &y) {
            changes.push_back({Change::Kind::Added, "key", b.label, y.label, {}, {}});
        });
}

const char *kindWord(Change::Kind kind)
{
    // There is no default, so a compiler can warn when a new kind has no case here. Changed leaves
    // the switch and takes its word from the last line.
    switch (kind) {
    case Change::Kind::Added: return "added";
    case Change::Kind::Removed: return "removed";
    case Change::Kind::Renamed: return "renamed (probably)";
    case Change::Kind::Moved: return "moved";
    case Change::Kind::Changed: break;
    }
    return "changed";
}

// JSON names a kind in one word; a rename, only ever probable, says so in "probable".
const char *jsonKindWord(Change::Kind kind)
{
    return kind == Change::Kind::Renamed ? "renamed" : kindWord(kind);
}

// "file Customer", "field Customer.City", "relation Customer(Key) -> Orders(Key)".
std::string subjectText(const Change &change)
{
    if (change.subject == "file")
        return "file " + change.file;
    if (change.subject == "relation")
        return "relation " + change.name;
    // What remains is a field, a key or the moved fields; for the latter the name is a list, as in
    // "fields Customer.Zip, City".
    return change.subject + " " + change.file + "." + change.name;
}

// The quotes keep an empty value visible: a picture that was added reads "" -> "@s30".
std::string quotedText(const std::string &text) { return "\"" + text + "\""; }

}  // namespace

std::vector<Change> compareDictionaries(const model::Dictionary &before, const model::Dictionary &after)
{
    std::vector<Change> changes;
    pairUp(
        before.files, after.files, [](const model::File &file) { return lowered(file.label); },
        [](const model::File &file) { return lowered(file.label); },
        [&](const model::File &a, const model::File &b) { compareFiles(changes, a, b); },
        [&](const model::File &a) {
            changes.push_back({Change::Kind::Removed, "file", a.label, {}, {}, {}});
        },
        [&](const model::File &b) {
            changes.push_back({Change::Kind::Added, "file", b.label, {}, {}, {}});
        });
    auto relationKey = [](const model::Relation &r) {
        // The line break keeps the four labels apart; without it the parents "AB" and "A" with the
        // children "C" and "BC" would give the same key. Key labels keep their prefix here, so a
        // relation whose key was written with another prefix is removed and added.
        return lowered(r.parentFile) + '\n' + lowered(r.childFile) + '\n' + lowered(r.parentKey) + '\n'
               + lowered(r.childKey);
    };
    pairUp(
        before.relations, after.relations, relationKey, relationKey,
        [&](const model::Relation &a, const model::Relation &b) {
            // The pair agrees in files and keys already, so the two rules are all that can be
            // reported.
            std::vector<Difference> d;
            compare(d, "update rule", rule(a.updateRule), rule(b.updateRule));
            compare(d, "delete rule", rule(a.deleteRule), rule(b.deleteRule));
            if (!d.empty())
                changes.push_back({Change::Kind::Changed,
                                   "relation",
                                   std::string(model::trimmedLabel(b.parentFile)),
                                   relationName(b),
                                   std::move(d),
                                   {}});
        },
        [&](const model::Relation &a) {
            changes.push_back({Change::Kind::Removed,
                               "relation",
                               std::string(model::trimmedLabel(a.parentFile)),
                               relationName(a),
                               {},
                               {}});
        },
        [&](const model::Relation &b) {
            changes.push_back({Change::Kind::Added,
                               "relation",
                               std::string(model::trimmedLabel(b.parentFile)),
                               relationName(b),
                               {},
                               {}});
        });
    return changes;
}

// Each format returns from its own case. The changes are written in the order given, so a caller
// that wants another order has to sort them first.
void writeDiff(std::ostream &out, const std::vector<Change> &changes, DiffFormat format)
{
    switch (format) {
    case DiffFormat::Text:
        for (const Change &change : changes) {
            out << kindWord(change.kind) << ' ' << subjectText(change);
            for (std::size_t i = 0; i < change.differences.size(); ++i) {
                const Difference &d = change.differences[i];
                // A whole line reads: changed field Customer.City: type "STRING(20)" ->
                // "STRING(30)"; further differences follow after a semicolon.
                out << (i == 0 ? ": " : "; ") << d.property << ' ' << quotedText(d.before) << " -> "
                    << quotedText(d.after);
            }
            out << '\n';
        }
        return;
    case DiffFormat::Markdown:
        if (changes.empty()) {
            out << "No differences.\n";
            return;
        }
        for (const Change &change : changes) {
            // The subject and the values come from the dictionary and are escaped; the word for
            // the kind is a fixed text and needs none.
            out << "- **" << kindWord(change.kind) << "** " << markdownText(subjectText(change));
            for (std::size_t i = 0; i < change.differences.size(); ++i) {
                const Difference &d = change.differences[i];
                out << (i == 0 ? ": " : "; ") << markdownText(d.property) << " "
                    << markdownText(quotedText(d.before)) << " → " << markdownText(quotedText(d.after));
            }
            out << '\n';
        }
        return;
    case DiffFormat::Json:
        out << "{\"equal\":" << (changes.empty() ? "true" : "false") << ",\"changes\":[";
        for (std::size_t c = 0; c < changes.size(); ++c) {
            const Change &change = changes[c];
            // The kind and the subject go out without escaping because both are fixed words set in
            // this code; names and values pass through writeJsonString.
            out << (c ? "," : "") << "\n{\"change\":\"" << jsonKindWord(change.kind) << "\",\"subject\":\""
                << change.subject << "\",\"file\":";
            writeJsonString(out, change.file);
            // A change of a whole file has no name, so the member is left out instead of being
            // written empty; "fields" and "differences" below follow the same rule.
            if (!change.name.empty()) {
                out << ",\"name\":";
                writeJsonString(out, change.name);
            }
            if (change.kind == Change::Kind::Renamed)
                out << ",\"probable\":true";
            if (!change.moved.empty()) {
                out << ",\"fields\":[";
                for (std::size_t i = 0; i < change.moved.size(); ++i) {
                    out << (i ? "," : "");
                    writeJsonString(out, change.moved[i]);
                }
                out << ']';
            }
            if (!change.differences.empty()) {
                out << ",\"differences\":[";
                for (std::size_t i = 0; i < change.differences.size(); ++i) {
                    const Difference &d = change.differences[i];
                    out << (i ? "," : "") << "{\"property\":";
                    writeJsonString(out, d.property);
                    out << ",\"old\":";
                    writeJsonString(out, d.before);
                    out << ",\"new\":";
                    writeJsonString(out, d.after);
                    out << '}';
                }
                out << ']';
            }
            out << '}';
        }
        // With no changes the brackets close on the same line: {"equal":true,"changes":[]}.
        out << (changes.empty() ? "" : "\n") << "]}\n";
        return;
    }
}

}  // namespace schemix::writers
