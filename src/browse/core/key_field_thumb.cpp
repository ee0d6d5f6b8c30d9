#include "browse/core/key_field_thumb.h"

#include "store/globals.h"
#include "store/text.h"

#include <string>

namespace schemix::browse {

static_assert(ThumbTable::kText.size() == 2 * ThumbTable::kEntries);

std::string_view ThumbTable::entry(int i) { return kText.substr(static_cast<std::size_t>(i - 1) * 2, 2); }

int ThumbTable::positionFor(std::string_view text)
{
    for (int i = 1; i <= kEntries; ++i)
        if (!(entry(i) < text))  // goes on while the entry sorts before the text
            return i == 1 ? 0 : i;
    return 100;
}

long textToNumber(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    long value = 0;
    for (; at < text.size() && isAsciiDigit(text[at]) && value < 100000000; ++at)
        value = value * 10 + (text[at] - '0');
    return negative ? -value : value;
}

void KeyFieldThumbRule::afterNewSelection(BrowseList &list)
{
    if (list.sortOrder() == 1)
        list.setThumbPosition(ThumbTable::positionFor(std::to_string(KFI.ORDER)));
}

void KeyFieldThumbRule::draggedBetween(BrowseList &list, double position)
{
    if (list.sortOrder() != 1)
        return;
    const long order = textToNumber(ThumbTable::entry(static_cast<int>(position)));
    KFI.ORDER = static_cast<std::uint8_t>(order);
    // Positioned by the buffer, not on the view's last record: the page is rebuilt around the
    // component the order number finds, within the key in KFI:KEYID.
    list.view().forgetCurrent();
    list.locateOnBuffer();
}

}  // namespace schemix::browse
