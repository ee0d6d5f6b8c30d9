#include "model/store_reader.h"

#include "store/file_prefixes.h"
#include "store/fixed_text.h"
#include "store/place_by_id.h"
#include "store/records.h"
#include "store/table_def.h"
#include "store/text_codec.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace schemix::model {

namespace {

template <std::size_t N>
std::string shown(const FixedText<N> &text)
{
    return visibleText(text.text());
}

template <std::size_t N>
bool flag(const FixedText<N> &text)
{
    return !text.isBlank();
}

char ruleLetter(const FixedText<1> &text) { return text.bytes[0]; }

}  // namespace

std::optional<Dictionary> readDictionary(const std::string &storePath, std::string *problem,
                                         store::Snapshot::Use use)
{
    // The whole-file check runs beside the reads (on a connection and thread of its own, where
    // the snapshot has its own connection), and nothing is handed out before it passed.
    const std::unique_ptr<store::Snapshot> snapshot = store::Snapshot::open(storePath, problem, use,
                                                                            TableOrder::Export,
                                                                            store::Snapshot::Check::Alongside);
    if (!snapshot)
        return std::nullopt;
    std::optional<Dictionary> dictionary = readDictionary(*snapshot, problem);
    // A damaged file is told by the check's warning, whatever a read ran into.
    if (!snapshot->sound(problem))
        return std::nullopt;
    return dictionary;
}

namespace {

// Reads the tables into one Dictionary, table by table. The fields, keys and key components of
// only some files may be read (`only`: their FIL:SYSIDs); each file's fields and keys then come
// in the order of their serial numbers all the same.
class DictionaryReading {
public:
    DictionaryReading(store::Snapshot &snapshot, std::string *problem)
        : m_snapshot(snapshot), m_problem(problem)
    {
    }

    Dictionary dictionary;

    bool files()
    {
        return m_snapshot.forEach<FilesRecord>([&](const FilesRecord &r) { addFile(r); }, m_problem);
    }
    void addFile(const FilesRecord &r)
    {
        File file;
        file.id = r.SYSID;
        file.label = shown(r.NAME);
        file.prefix = shown(r.PRE);
        file.driver = shown(r.DRIVER);
        file.fullPath = shown(r.FULLPATH);
        file.create = flag(r.CREATE);
        file.reclaim = flag(r.RECLAIM);
        file.threaded = flag(r.THREADED);
        file.bindable = flag(r.BINDABLE);
        file.oem = flag(r.OEM);
        m_fileAt.assign(file.id, dictionary.files.size());
        dictionary.files.push_back(std::move(file));
    }

    bool fields(const std::vector<std::int64_t> *only)
    {
        const auto onField = [&](const FieldsRecord &r) {
            if (File *file = fileOf(r.FILEID))
                file->fields.push_back(Field{r.SYSID, shown(r.FIELDNAME), shown(r.TYPE),
                                             shown(r.SCREENPICTURE), shown(r.MESSAGE), shown(r.HELP)});
        };
        if (!only)
            return m_snapshot.forEach<FieldsRecord>(onField, m_problem);
        return m_snapshot.forEachWhere<FieldsRecord>(*tables::fields().key("FIE:FILEFOREIGNKEY"), *only,
                                                     onField, m_problem);
    }

    bool keys(const std::vector<std::int64_t> *only)
    {
        const auto onKey = [&](const KeysRecord &r) {
            File *file = fileOf(r.FILEID);
            if (!file)
                return;
            Key key;
            key.id = r.SYSID;
            key.label = shown(r.KEYNAME);
            key.kind = shown(r.TYPE);
            key.autonumber = flag(r.AUTONUMBER);
            key.unique = flag(r.UNIQUE);
            key.caseSensitive = flag(r.CASESENSITIVE);
            key.excludeNulls = flag(r.EXCLUDENULLS);
            key.primary = flag(r.PRIMARY);
            file->keys.push_back(std::move(key));
        };
        if (only) {
            if (!m_snapshot.forEachWhere<KeysRecord>(*tables::keys().key("KEY:FILEFOREIGNKEY"), *only, onKey,
                                                     m_problem))
                return false;
        } else if (!m_snapshot.forEach<KeysRecord>(onKey, m_problem)) {
            return false;
        }
        for (std::size_t f = 0; f < dictionary.files.size(); ++f)
            for (std::size_t k = 0; k < dictionary.files[f].keys.size(); ++k) {
                m_keyAt.assign(dictionary.files[f].keys[k].id, m_keyPlaces.size());
                m_keyPlaces.push_back({dictionary.files[f].keys[k].id, f, k});
            }
        return true;
    }

    // Components in the order of the key, whatever the order of their serial numbers.
    bool components(bool onlyOfKeysRead)
    {
        struct Component {
            std::tuple<int, int, int> place;  // KEYID, ORDER, SYSID
            std::string name;
        };
        std::vector<Component> components;
        const auto onComponent = [&](const KeyFieldsRecord &r) {
            if (!m_keyAt.find(r.KEYID)) {
                ++dictionary.strayRecords;
                return;
            }
            components.push_back({{r.KEYID, r.ORDER, r.SYSID}, shown(r.FIELDNAME)});
        };
        if (onlyOfKeysRead) {
            std::vector<std::int64_t> keys;
            keys.reserve(m_keyPlaces.size());
            for (const KeyPlace &place : m_keyPlaces)
                keys.push_back(place.id);
            if (!m_snapshot.forEachWhere<KeyFieldsRecord>(*tables::keyFields().key("KFI:KEYFOREIGNKEY"),
                                                          std::move(keys), onComponent, m_problem))
                return false;
        } else if (!m_snapshot.forEach<KeyFieldsRecord>(onComponent, m_problem)) {
            return false;
        }
        std::sort(components.begin(), components.end(),
                  [](const Component &a, const Component &b) { return a.place < b.place; });
        for (Component &component : components) {
            const KeyPlace &at = m_keyPlaces[*m_keyAt.find(std::get<0>(component.place))];
            dictionary.files[at.file].keys[at.key].components.push_back(std::move(component.name));
        }
        return true;
    }

    bool relations()
    {
        return m_snapshot.forEach<RelationsRecord>([&](const RelationsRecord &r) { addRelation(r); },
                                                   m_problem);
    }
    void addRelation(const RelationsRecord &r)
    {
        dictionary.relations.push_back(Relation{r.SYSID, shown(r.PARENTFILE), shown(r.CHILDFILE),
                                                shown(r.PARENTKEY), shown(r.CHILDKEY), ruleLetter(r.UPDATE),
                                                ruleLetter(r.DELETE)});
    }

    // The whole prefixes and the names resolved, and the TXD file the import read. `onlyFiles`:
    // the prefixes of those files alone are read (the dictionary holds no others).
    bool finish(const std::vector<std::int32_t> *onlyFiles = nullptr)
    {
        std::optional<std::vector<KeptPrefix>> kept = onlyFiles
                                                          ? m_snapshot.keptPrefixes(*onlyFiles, m_problem)
                                                          : m_snapshot.keptPrefixes(m_problem);
        if (!kept)
            return false;
        for (KeptPrefix &prefix : *kept)
            prefix.prefix = displayText(prefix.prefix);
        dictionary.resolveNames(*kept);
        std::optional<ImportSource> source = m_snapshot.importSource(m_problem);
        if (!source)
            return false;
        dictionary.source = {displayText(source->txdName), displayText(source->imported)};
        return true;
    }

private:
    // The file a field or key points to; one that points to no file is counted as stray.
    File *fileOf(int fileId)
    {
        const std::optional<std::size_t> at = m_fileAt.find(fileId);
        if (!at) {
            ++dictionary.strayRecords;
            return nullptr;
        }
        return &dictionary.files[*at];
    }

    store::Snapshot &m_snapshot;
    std::string *m_problem;
    struct KeyPlace {
        int id;  // KEY:SYSID
        std::size_t file, key;
    };
    PlaceById m_fileAt;                 // FIL:SYSID -> index in files
    PlaceById m_keyAt;                  // KEY:SYSID -> index in m_keyPlaces
    std::vector<KeyPlace> m_keyPlaces;  // every key read
};

}  // namespace

std::optional<Dictionary> readDictionary(store::Snapshot &snapshot, std::string *problem)
{
    std::string ignored;
    DictionaryReading reading(snapshot, problem ? problem : &ignored);
    if (!reading.files() || !reading.fields(nullptr) || !reading.keys(nullptr) || !reading.components(false)
        || !reading.relations() || !reading.finish())
        return std::nullopt;
    return std::move(reading.dictionary);
}

namespace {

// The files and relations a neighbourhood needs, found by label through the indexes of Files and
// Relations (Snapshot::forEachLabelled) one ring at a time, so that it costs what it draws rather
// than what the dictionary holds: every file the graph holds and every relation that has one of
// them as its child, with those relations' parent files (their keys say how many of a child
// key's components are foreign keys). Labels meet as RelationMap meets them.
class NeighbourhoodWalk {
public:
    enum class Outcome {
        Walked,
        Unwalkable,  // a label the indexes cannot be searched for, or too many: read the tables whole
        Failed,      // a read failed: *problem says why
    };
    // Beyond so many labels the lookups come near what reading the two tables whole costs.
    static constexpr std::size_t kMostLabels = 512;

    NeighbourhoodWalk(store::Snapshot &snapshot, std::string *problem)
        : m_snapshot(snapshot), m_problem(problem)
    {
    }

    Outcome walk(std::string_view centre, int depth)
    {
        const std::optional<const FilesRecord *> first = fileNamed(centre);
        if (!first)
            return m_outcome;
        if (!*first)
            return Outcome::Walked;  // no such file: nothing to draw
        // Breadth first, as RelationMap::neighbourhood: a ring's relations as child and as parent
        // name the next ring; those of the last ring as child are wanted for its foreign keys.
        std::vector<std::string> ring{std::string(trimmedLabel(shown((*first)->NAME)))};
        std::unordered_set<std::string, AsciiCaseHash, AsciiCaseEqual> seen{ring.front()};
        for (int distance = 0; !ring.empty(); ++distance) {
            std::vector<std::string> next;
            const auto reach = [&](std::string label) {
                if (seen.insert(label).second)
                    next.push_back(std::move(label));
            };
            for (const std::string &label : ring) {
                if (seen.size() > kMostLabels)
                    return Outcome::Unwalkable;
                if (!fileNamed(label))
                    return m_outcome;
                const bool inner = distance < depth;
                if (!related(label, inner ? &reach : nullptr))
                    return m_outcome;
            }
            if (distance >= depth)
                break;
            ring = std::move(next);
        }
        // The parents of every relation kept: the relations' own files are already there.
        for (const auto &[id, relation] : relations)
            if (!fileNamed(shown(relation.PARENTFILE)))
                return m_outcome;
        return Outcome::Walked;
    }

    std::map<std::int32_t, FilesRecord> files;          // by FIL:SYSID
    std::map<std::int32_t, RelationsRecord> relations;  // by REL:SYSID

private:
    template <typename Reach>
    bool related(const std::string &label, const Reach *reach)
    {
        const auto keep = [&](const RelationsRecord &r, bool asChild) {
            const std::string parent(trimmedLabel(shown(r.PARENTFILE)));
            const std::string child(trimmedLabel(shown(r.CHILDFILE)));
            if (parent.empty() || child.empty())
                return;  // joins nothing, as in RelationMap
            if (asChild)
                relations.emplace(r.SYSID, r);
            if (reach)
                (*reach)(asChild ? parent : child);
        };
        if (!m_snapshot.forEachLabelled<RelationsRecord>(
                m_childKey, label, [&](const RelationsRecord &r) { keep(r, true); }, m_problem))
            return failed();
        // A ring's children are the next ring, whose relations as child are read with it.
        return !reach
               || m_snapshot.forEachLabelled<RelationsRecord>(
                   m_parentKey, label, [&](const RelationsRecord &r) { keep(r, false); }, m_problem)
               || failed();
    }

    // The first file of that label, as Dictionary::fileNamed() finds it: nullptr when there is
    // none, nullopt when it cannot be looked up (m_outcome says why).
    std::optional<const FilesRecord *> fileNamed(std::string_view label)
    {
        if (!store::Snapshot::seeksLabel(label)) {
            m_outcome = Outcome::Unwalkable;
            return std::nullopt;
        }
        const std::string key(trimmedLabel(label));
        if (const auto known = m_named.find(key); known != m_named.end())
            return known->second ? &files.at(*known->second) : nullptr;
        std::optional<FilesRecord> first;
        if (!m_snapshot.forEachLabelled<FilesRecord>(
                m_nameKey, key,
                [&](const FilesRecord &r) {
                    if (!first || r.SYSID < first->SYSID)
                        first = r;
                },
                m_problem)) {
            failed();
            return std::nullopt;
        }
        if (!first) {
            m_named.emplace(key, std::nullopt);
            return nullptr;
        }
        m_named.emplace(key, first->SYSID);
        return &files.emplace(first->SYSID, *first).first->second;
    }

    bool failed()
    {
        m_outcome = Outcome::Failed;
        return false;
    }

    store::Snapshot &m_snapshot;
    std::string *m_problem;
    Outcome m_outcome = Outcome::Failed;
    const KeyDef &m_nameKey = *tables::files().key("FIL:FILENAMEKEY");
    const KeyDef &m_childKey = *tables::relations().key("REL:CHILDFILEKEY");
    const KeyDef &m_parentKey = *tables::relations().key("REL:PARENTFILEKEY");
    // A label looked up: the SYSID of its first file, or none.
    std::unordered_map<std::string, std::optional<std::int32_t>, AsciiCaseHash, AsciiCaseEqual> m_named;
};

}  // namespace

std::optional<Neighbourhood> readNeighbourhood(const std::string &storePath, std::string_view centre,
                                               int depth, std::string *problem)
{
    std::string ignored;
    if (!problem)
        problem = &ignored;
    // Little of the file is read, so the whole-file check runs beside the reads.
    const std::unique_ptr<store::Snapshot> snapshot = store::Snapshot::open(storePath, problem,
                                                                            store::Snapshot::Use::Program,
                                                                            TableOrder::Export,
                                                                            store::Snapshot::Check::Alongside);
    if (!snapshot)
        return std::nullopt;
    DictionaryReading reading(*snapshot, problem);
    const auto unsound = [&] {
        // A damaged file is told by the check's warning, whatever a read ran into.
        static_cast<void>(snapshot->sound(problem));
        return std::nullopt;
    };
    NeighbourhoodWalk walk(*snapshot, problem);
    std::vector<std::int64_t> wanted;
    const NeighbourhoodWalk::Outcome outcome = walk.walk(centre, depth);
    if (outcome == NeighbourhoodWalk::Outcome::Failed)
        return unsound();
    if (outcome == NeighbourhoodWalk::Outcome::Walked) {
        for (const auto &[id, file] : walk.files) {
            reading.addFile(file);
            wanted.push_back(id);
        }
        for (const auto &[id, relation] : walk.relations)
            reading.addRelation(relation);
    }
    // The map of every relation, when they were all read; it holds by the relations' texts, so it
    // stays true once the files are filled.
    std::optional<RelationMap> whole;
    if (outcome == NeighbourhoodWalk::Outcome::Unwalkable) {
        // Which files the graph holds is found on the files and relations alone.
        if (!reading.files() || !reading.relations())
            return unsound();
        reading.dictionary.resolveNames();
        const RelationMap &map = whole.emplace(reading.dictionary);
        if (const File *file = reading.dictionary.fileNamed(centre))
            for (const GraphNode &node : map.neighbourhood(*file, depth).nodes) {
                if (!node.file)
                    continue;
                wanted.push_back(node.file->id);
                for (const Relation *relation : map.asChild(node.file->label))
                    if (const File *parent = reading.dictionary.fileNamed(relation->parentFile))
                        wanted.push_back(parent->id);
            }
    }
    // Only the drawn files and their parents need their whole prefixes.
    const std::vector<std::int32_t> wantedFiles(wanted.begin(), wanted.end());
    const bool filled = reading.fields(&wanted) && reading.keys(&wanted) && reading.components(true)
                        && reading.finish(&wantedFiles);
    if (!snapshot->sound(problem) || !filled)
        return std::nullopt;
    Neighbourhood read;
    // The files and relations are what they were: the same graph. Its pointers stay valid when
    // the dictionary is moved into `read`.
    std::optional<RelationMap> walked;
    const RelationMap &map = whole ? *whole : walked.emplace(reading.dictionary);
    if (const File *file = reading.dictionary.fileNamed(centre)) {
        read.found = true;
        read.graph = map.neighbourhood(*file, depth);
    }
    read.dictionary = std::move(reading.dictionary);
    return read;
}

}  // namespace schemix::model
