// How schemix-cli answers the store's warnings. Messages go to standard error. The only question
// is an import's "rebuild the key?": asked on a terminal, answered Yes by --yes, and otherwise
// answered No, because nobody is there to agree to a change of the store. The end of the
// program after a warning exits with ExitStatus::Halted.
#pragma once

#include "platform/core/runtime.h"

#include <cstdio>

namespace schemix::cli {

class CliPrompts final : public runtime::Prompts {
public:
    // answerYes: --yes was given. interactive: standard input and standard error are a terminal.
    CliPrompts(bool answerYes, bool interactive, std::FILE *in = stdin, std::FILE *out = stderr);
    int message(const runtime::MessageBox &box) override;
    [[noreturn]] void haltProgram(const std::string &exitMessage) override;
    // The exit status of a halt: ExitStatus::Halted unless a command has its own (diff exits 2
    // on every error).
    void setHaltStatus(int status) { m_haltStatus = status; }

private:
    int m_haltStatus;
    bool m_answerYes;
    bool m_interactive;
    std::FILE *m_in;
    std::FILE *m_out;
};

}  // namespace schemix::cli
