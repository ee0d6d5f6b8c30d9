/*
 * Builds a window of five text lines and an Ok button and runs it as a direct call. The
 * constructor makes every control, taking positions from one table and texts from another, matched
 * by index. AUTHORNOTE hands a new window to runModal, and the button's click ends it through
 * closeWindow.
 */
#include "shell/author_note_window.h"

#include "platform/core/build_info.h"

#include <QLabel>
#include <QPushButton>

namespace schemix::shell {

namespace {

struct NoteLine {
    const char *objectName;
    int left, top;  // dialog units; the text takes its natural size
};

// Row i belongs to texts[i] in the constructor, and the loop there counts the rows of this table.
// A row added here without its text would read past the end of that array, so change both together
// and keep their order.
constexpr NoteLine kLines[] = {
    {"buildNote", 47, 4},     {"requestLine", 3, 16},   {"contactLine", 51, 32},
    {"addressLine1", 41, 48}, {"addressLine2", 25, 57},
};

}  // namespace

AuthorNoteWindow::AuthorNoteWindow(QWidget *parent) : ProcedureWindow(146, 98, parent)
{
    setObjectName(QStringLiteral("AUTHORNOTE"));
    setWindowTitle(tr("Authornote"));

    const QString texts[] = {
        buildNote(),
        tr("Please send me suggestions or comments."),
        tr("Schemix project"),
        tr("The issue tracker"),
        tr("of the Schemix repository"),
    };
    for (std::size_t i = 0; i < std::size(kLines); ++i) {
        auto *line = new QLabel(texts[i], this);
        line->setObjectName(QLatin1String(kLines[i].objectName));
        line->setTextFormat(Qt::PlainText);
        line->move(units().x(kLines[i].left), units().y(kLines[i].top));
        // No layout manages these labels, so each takes its size from its text here, after the
        // text is set; a longer translation widens its label.
        line->adjustSize();
    }

    m_okButton = new QPushButton(tr("Ok"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setGeometry(units().rect(63, 80, 20, 14));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &AuthorNoteWindow::closeWindow);
}

AuthorNoteWindow::~AuthorNoteWindow() = default;

QString AuthorNoteWindow::buildNote()
{
    // Both macros have to be string literals, which QStringLiteral requires. The two-argument arg
    // fills %1 and %2 in one pass, so a percent sign in the version cannot be taken for the second
    // place.
    return tr("Build %1, %2").arg(QStringLiteral(SCHEMIX_VERSION), QStringLiteral(SCHEMIX_BUILD_DATE));
}

void AuthorNoteWindow::windowOpened()
{
    update();
    m_okButton->setFocus();
}

void AuthorNoteWindow::windowGainedFocus()
{
    m_refreshPending = true;
    update();
}

void AUTHORNOTE(const window::ProcedureContext &context)
{
    window::ProcedureWindow::runModal(new AuthorNoteWindow, context.frame);
}

}  // namespace schemix::shell
