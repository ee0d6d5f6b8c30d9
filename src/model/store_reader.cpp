#include "model/store_reader.h"

#include "store/file_prefixes.h"
#include "store/fixed_text.h"
#include "store/records.h"
#include "store/table_def.h"
#include "store/text_codec.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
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
        return m_snapshot.forEach<FilesRecord>(
            [&](const FilesRecord &r) {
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
                m_fileAt.insert_or_assign(file.id, dictionary.files.size());
                dictionary.files.push_back(std::move(file));
            },
            m_problem);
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
            for (std::size_t k = 0; k < dictionary.files[f].keys.size(); ++k)
                m_keyAt[dictionary.files[f].keys[k].id] = {f, k};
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
            if (m_keyAt.find(r.KEYID) == m_keyAt.end()) {
                ++dictionary.strayRecords;
                return;
            }
            components.push_back({{r.KEYID, r.ORDER, r.SYSID}, shown(r.FIELDNAME)});
        };
        if (onlyOfKeysRead) {
            std::vector<std::int64_t> keys;
            keys.reserve(m_keyAt.size());
            for (const auto &[id, at] : m_keyAt)
                keys.push_back(id);
            if (!m_snapshot.forEachWhere<KeyFieldsRecord>(*tables::keyFields().key("KFI:KEYFOREIGNKEY"),
                                                          std::move(keys), onComponent, m_problem))
                return false;
        } else if (!m_snapshot.forEach<KeyFieldsRecord>(onComponent, m_problem)) {
            return false;
        }
        std::sort(components.begin(), components.end(),
                  [](const Component &a, const Component &b) { return a.place < b.place; });
        for (Component &component : components) {
            const auto [file, key] = m_keyAt.at(std::get<0>(component.place));
            dictionary.files[file].keys[key].components.push_back(std::move(component.name));
        }
        return true;
    }

    bool relations()
    {
        return m_snapshot.forEach<RelationsRecord>(
            [&](const RelationsRecord &r) {
                dictionary.relations.push_back(Relation{r.SYSID, shown(r.PARENTFILE), shown(r.CHILDFILE),
                                                        shown(r.PARENTKEY), shown(r.CHILDKEY),
                                                        ruleLetter(r.UPDATE), ruleLetter(r.DELETE)});
            },
            m_problem);
    }

    // The whole prefixes and the names resolved, and the TXD file the import read.
    bool finish()
    {
        std::optional<std::vector<KeptPrefix>> kept = m_snapshot.keptPrefixes(m_problem);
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
        const auto at = m_fileAt.find(fileId);
        if (at == m_fileAt.end()) {
            ++dictionary.strayRecords;
            return nullptr;
        }
        return &dictionary.files[at->second];
    }

    store::Snapshot &m_snapshot;
    std::string *m_problem;
    std::unordered_map<int, std::size_t> m_fileAt;                         // FIL:SYSID -> index in files
    std::unordered_map<int, std::pair<std::size_t, std::size_t>> m_keyAt;  // KEY:SYSID -> (file, key)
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
    if (!reading.files() || !reading.relations()) {
        // A damaged file is told by the check's warning, whatever a read ran into.
        static_cast<void>(snapshot->sound(problem));
        return std::nullopt;
    }
    Dictionary &dictionary = reading.dictionary;
    // Which files the graph holds is found on the files and relations alone; their parents'
    // keys say how many of each child key's components are foreign keys.
    dictionary.resolveNames();
    const RelationMap map(dictionary);  // by the relations' texts: still true once the files are filled
    const File *file = dictionary.fileNamed(centre);
    std::vector<std::int64_t> wanted;
    if (file)
        for (const GraphNode &node : map.neighbourhood(*file, depth).nodes) {
            if (!node.file)
                continue;
            wanted.push_back(node.file->id);
            for (const Relation *relation : map.asChild(node.file->label))
                if (const File *parent = dictionary.fileNamed(relation->parentFile))
                    wanted.push_back(parent->id);
        }
    const bool filled = reading.fields(&wanted) && reading.keys(&wanted) && reading.components(true)
                        && reading.finish();
    if (!snapshot->sound(problem) || !filled)
        return std::nullopt;
    Neighbourhood read;
    read.found = file != nullptr;
    if (file)
        read.graph = map.neighbourhood(*file, depth);
    read.dictionary = std::move(dictionary);
    return read;
}

}  // namespace schemix::model
