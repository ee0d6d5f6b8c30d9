#include "shell/icons.h"

#include <QString>

#include <array>
#include <utility>

// The drawings are compiled into this static library; its resource initialiser must be called by
// name, or the linker leaves it out. Q_INIT_RESOURCE works only outside any namespace.
static void loadIconResources()
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)loaded;
}

namespace schemix::shell {

namespace {

// Declared picture name -> drawing in resources/icons/.
constexpr std::array<std::pair<std::string_view, const char *>, 11> pictures{{
    {"BOOK02", "book"},
    {"FILES07", "files"},
    {"SECUR06", "keys"},
    {"SECUR08", "files_keys"},
    {"TELELINE", "fields"},
    {"FILES09", "files_fields"},
    {"MISC28", "relationships"},
    {"FOLDER04", "folder_open"},
    {"MAIL06", "author_note"},
    {"TRFFC10A", "ok"},
    {"TRFFC10C", "exit"},
}};

}  // namespace

QIcon pictureIcon(std::string_view picture)
{
    loadIconResources();
    for (const auto &[name, file] : pictures)
        if (name == picture)
            return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(file)));
    return {};
}

}  // namespace schemix::shell
