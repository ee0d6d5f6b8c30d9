/*
 * Finds the files, fields and keys that texts name, and trims and splits the labels.
 * resolveNames() enters the whole dictionary into one DictionaryNames object, with positions in
 * the vectors as handles, and shares it with the files. The lookups ask that object for a handle
 * and turn it into a pointer into their own vector. As handles are positions and not addresses, a
 * copied dictionary finds its own records through the same shared names.
 */
#include "model/dictionary.h"

#include "store/ascii_case.h"
#include "store/fixed_text.h"

namespace schemix::model {

std::string_view trimmedLabel(std::string_view text) { return trimmed(text); }

bool sameLabel(std::string_view a, std::string_view b)
{
    return equalsIgnoringCase(trimmedLabel(a), trimmedLabel(b));
}

std::string_view withoutPrefix(std::string_view label, std::string_view prefix)
{
    label = trimmedLabel(label);
    const auto colon = label.find(':');
    if (colon == std::string_view::npos || prefix.empty())
        return label;
    // The part before the colon must match as a whole: "CUR1:Date" with the prefix "CUR" is
    // returned unchanged.
    if (!equalsIgnoringCase(label.substr(0, colon), trimmedLabel(prefix)))
        return label;
    return label.substr(colon + 1);
}

std::string_view componentLabel(std::string_view component)
{
    component = trimmedLabel(component);
    if (!component.empty() && (component.front() == '-' || component.front() == '+'))
        component.remove_prefix(1);
    // Trimmed again for blanks between sign and name: "- City" gives "City". One sign at most is
    // taken off.
    return trimmedLabel(component);
}

bool isDescending(std::string_view component)
{
    component = trimmedLabel(component);
    return !component.empty() && component.front() == '-';
}

const Key *File::keyNamed(std::string_view name) const
{
    // The handle dates from the last resolveNames(). Should the vector have shrunk since, the
    // range check gives nullptr instead of reading past its end.
    const auto found = names ? names->key(handle, name) : std::nullopt;
    return found && *found < keys.size() ? &keys[*found] : nullptr;
}

const Field *File::fieldNamed(std::string_view component) const
{
    const auto found = names ? names->field(handle, component) : std::nullopt;
    return found && *found < fields.size() ? &fields[*found] : nullptr;
}

void Dictionary::resolveNames(const std::vector<KeptPrefix> &kept)
{
    auto resolved = std::make_shared<DictionaryNames>();
    std::size_t fields = 0, keys = 0;
    for (const File &file : files) {
        fields += file.fields.size();
        keys += file.keys.size();
    }
    resolved->reserve(files.size(), fields, keys);
    for (std::size_t f = 0; f < files.size(); ++f) {
        File &file = files[f];
        // Taken before the end of this function replaces `prefix` with the whole one, and left
        // alone when already set, so that a second call does not derive it anew. "CUR1" gives
        // "CUR"; a shorter prefix is taken as it is.
        if (file.storedPrefix.empty())
            file.storedPrefix = std::string(trimmedLabel(std::string_view(file.prefix).substr(0, 3)));
        resolved->addFile(file.id, static_cast<DictionaryNames::Handle>(f), file.label, file.storedPrefix);
    }
    // Before the fields and components: a file whose prefix was kept needs no witnesses of it.
    for (const KeptPrefix &prefix : kept)
        resolved->addKeptPrefix(prefix.fileId, prefix.prefix);
    for (const File &file : files) {
        for (std::size_t i = 0; i < file.fields.size(); ++i)
            resolved->addField(file.id, static_cast<DictionaryNames::Handle>(i), file.fields[i].label);
        for (std::size_t i = 0; i < file.keys.size(); ++i)
            resolved->addKey(file.id, file.keys[i].id, static_cast<DictionaryNames::Handle>(i),
                             file.keys[i].label);
    }
    // A pass of its own, so that the fields and keys of all files are entered before the first
    // component.
    for (const File &file : files)
        for (const Key &key : file.keys)
            for (const std::string &component : key.components)
                resolved->addComponent(key.id, component);
    resolved->complete();
    // Handed out only once complete: if building throws, the former names stay in use.
    names = resolved;
    for (std::size_t f = 0; f < files.size(); ++f) {
        files[f].names = resolved;
        files[f].handle = static_cast<DictionaryNames::Handle>(f);
        files[f].prefix = std::string(resolved->wholePrefix(files[f].handle));
    }
}

const File *Dictionary::fileNamed(std::string_view label) const
{
    const auto found = names ? names->file(label) : std::nullopt;
    return found && *found < files.size() ? &files[*found] : nullptr;
}

std::vector<const File *> Dictionary::filesWithPrefix(std::string_view prefix) const
{
    std::vector<const File *> named;
    if (names)
        for (const DictionaryNames::Handle handle : names->filesWithPrefix(prefix))
            if (handle < files.size())
                named.push_back(&files[handle]);
    return named;
}

}  // namespace schemix::model
