#include "cli/cli_prompts.h"

#include "cli/cli_commands.h"
#include "store/store_error.h"
#include "store/table.h"

#include <cstdlib>

namespace schemix::cli {

namespace {

bool asksYesOrNo(const runtime::MessageBox &box)
{
    return (box.buttons & runtime::Button::Yes) && (box.buttons & runtime::Button::No);
}

}  // namespace

CliPrompts::CliPrompts(bool answerYes, bool interactive, std::FILE *in, std::FILE *out)
    : m_haltStatus(ExitStatus::Halted), m_answerYes(answerYes), m_interactive(interactive), m_in(in),
      m_out(out)
{
}

int CliPrompts::message(const runtime::MessageBox &box)
{
    std::fprintf(m_out, "%s: %s\n", box.caption.c_str(), box.text.c_str());
    if (!asksYesOrNo(box))
        return box.defaultButton;
    if (m_answerYes) {
        std::fputs("Yes (--yes)\n", m_out);
        return runtime::Button::Yes;
    }
    if (!m_interactive) {
        std::fputs("No: nobody is there to answer (give --yes to agree)\n", m_out);
        return runtime::Button::No;
    }
    std::fputs("[y/N] ", m_out);
    std::fflush(m_out);
    char answer[16] = {};
    if (!std::fgets(answer, sizeof answer, m_in))
        return runtime::Button::No;
    return answer[0] == 'y' || answer[0] == 'Y' ? runtime::Button::Yes : runtime::Button::No;
}

void CliPrompts::haltProgram(const std::string &exitMessage)
{
    std::fprintf(m_out, "%s\n", exitMessage.c_str());
    // The keys were rebuilt, yet the table still reads as damaged: its pages are, which only a
    // new store file mends. The store holds nothing an import did not put there.
    if (exitMessage == "Disk Error" && store::lastError().code == store::ErrorCode::BadKeys)
        std::fprintf(m_out,
                     "The store file %s is damaged beyond what a key rebuild mends: move it away and "
                     "import the TXD file again.\n",
                     store::storeFileName().c_str());
    runtime::runHaltHook();  // closes the stores, rolling back what was not committed
    std::fflush(stdout);
    std::_Exit(m_haltStatus);
}

}  // namespace schemix::cli
