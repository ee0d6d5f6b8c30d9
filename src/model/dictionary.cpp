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
    if (!equalsIgnoringCase(label.substr(0, colon), trimmedLabel(prefix)))
        return label;
    return label.substr(colon + 1);
}

std::string_view componentLabel(std::string_view component)
{
    component = trimmedLabel(component);
    if (!component.empty() && (component.front() == '-' || component.front() == '+'))
        component.remove_prefix(1);
    return trimmedLabel(component);
}

bool isDescending(std::string_view component)
{
    component = trimmedLabel(component);
    return !component.empty() && component.front() == '-';
}

const Key *File::keyNamed(std::string_view name) const
{
    const std::string_view wanted = withoutPrefix(name, prefix);
    for (const Key &key : keys)
        if (sameLabel(key.label, wanted))
            return &key;
    return nullptr;
}

const Field *File::fieldNamed(std::string_view component) const
{
    const std::string_view wanted = withoutPrefix(componentLabel(component), prefix);
    for (const Field &field : fields)
        if (sameLabel(withoutPrefix(field.label, prefix), wanted))
            return &field;
    return nullptr;
}

const File *Dictionary::fileNamed(std::string_view label) const
{
    for (const File &file : files)
        if (sameLabel(file.label, label))
            return &file;
    return nullptr;
}

} // namespace schemix::model
