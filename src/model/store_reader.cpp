#include "model/store_reader.h"

#include "store/file_prefixes.h"
#include "store/fixed_text.h"
#include "store/records.h"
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
    const std::unique_ptr<store::Snapshot> snapshot = store::Snapshot::open(storePath, problem, use);
    if (!snapshot)
        return std::nullopt;
    return readDictionary(*snapshot, problem);
}

std::optional<Dictionary> readDictionary(store::Snapshot &snapshot, std::string *problem)
{
    std::string ignored;
    if (!problem)
        problem = &ignored;
    Dictionary dictionary;
    std::unordered_map<int, std::size_t> fileAt;  // FIL:SYSID -> index in dictionary.files
    const bool filesRead = snapshot.forEach<FilesRecord>(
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
            fileAt.insert_or_assign(file.id, dictionary.files.size());
            dictionary.files.push_back(std::move(file));
        },
        problem);
    if (!filesRead)
        return std::nullopt;

    const bool fieldsRead = snapshot.forEach<FieldsRecord>(
        [&](const FieldsRecord &r) {
            const auto at = fileAt.find(r.FILEID);
            if (at == fileAt.end()) {
                ++dictionary.strayRecords;
                return;
            }
            dictionary.files[at->second].fields.push_back(Field{r.SYSID, shown(r.FIELDNAME), shown(r.TYPE),
                                                                shown(r.SCREENPICTURE), shown(r.MESSAGE),
                                                                shown(r.HELP)});
        },
        problem);
    if (!fieldsRead)
        return std::nullopt;

    std::unordered_map<int, std::pair<std::size_t, std::size_t>> keyAt;  // KEY:SYSID -> (file, key)
    const bool keysRead = snapshot.forEach<KeysRecord>(
        [&](const KeysRecord &r) {
            const auto at = fileAt.find(r.FILEID);
            if (at == fileAt.end()) {
                ++dictionary.strayRecords;
                return;
            }
            Key key;
            key.id = r.SYSID;
            key.label = shown(r.KEYNAME);
            key.kind = shown(r.TYPE);
            key.autonumber = flag(r.AUTONUMBER);
            key.unique = flag(r.UNIQUE);
            key.caseSensitive = flag(r.CASESENSITIVE);
            key.excludeNulls = flag(r.EXCLUDENULLS);
            key.primary = flag(r.PRIMARY);
            auto &keys = dictionary.files[at->second].keys;
            keyAt[key.id] = {at->second, keys.size()};
            keys.push_back(std::move(key));
        },
        problem);
    if (!keysRead)
        return std::nullopt;

    // Components in the order of the key, whatever the order of their serial numbers.
    struct Component {
        std::tuple<int, int, int> place;  // KEYID, ORDER, SYSID
        std::string name;
    };
    std::vector<Component> components;
    const bool componentsRead = snapshot.forEach<KeyFieldsRecord>(
        [&](const KeyFieldsRecord &r) {
            if (keyAt.find(r.KEYID) == keyAt.end()) {
                ++dictionary.strayRecords;
                return;
            }
            components.push_back({{r.KEYID, r.ORDER, r.SYSID}, shown(r.FIELDNAME)});
        },
        problem);
    if (!componentsRead)
        return std::nullopt;
    std::sort(components.begin(), components.end(),
              [](const Component &a, const Component &b) { return a.place < b.place; });
    for (Component &component : components) {
        const auto [file, key] = keyAt.at(std::get<0>(component.place));
        dictionary.files[file].keys[key].components.push_back(std::move(component.name));
    }

    const bool relationsRead = snapshot.forEach<RelationsRecord>(
        [&](const RelationsRecord &r) {
            dictionary.relations.push_back(Relation{r.SYSID, shown(r.PARENTFILE), shown(r.CHILDFILE),
                                                    shown(r.PARENTKEY), shown(r.CHILDKEY),
                                                    ruleLetter(r.UPDATE), ruleLetter(r.DELETE)});
        },
        problem);
    if (!relationsRead)
        return std::nullopt;
    std::optional<std::vector<KeptPrefix>> kept = snapshot.keptPrefixes(problem);
    if (!kept)
        return std::nullopt;
    for (KeptPrefix &prefix : *kept)
        prefix.prefix = displayText(prefix.prefix);
    dictionary.resolveNames(*kept);
    std::optional<ImportSource> source = snapshot.importSource(problem);
    if (!source)
        return std::nullopt;
    dictionary.source = {displayText(source->txdName), displayText(source->imported)};
    return dictionary;
}

}  // namespace schemix::model
