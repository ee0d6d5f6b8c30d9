// Helpers shared by the tests: a scratch directory that becomes the current directory, prompts
// that answer message boxes from a script and record them, golden files, and the one list of the
// Qt warnings a test may see.
#pragma once

#include "platform/core/runtime.h"

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace schemix::test {

// A fresh temporary directory, made current for the lifetime of the object; the previous current
// directory comes back and the directory is removed afterwards.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    const std::filesystem::path &path() const { return m_path; }
    std::filesystem::path file(const std::string &name) const { return m_path / name; }
    void write(const std::string &name, const std::string &bytes) const;

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_path;
};

// Answers each message box with the next scripted button (the default button when the script is
// empty), records every box, and turns the end of the program into a ProgramHalted exception.
class ScriptedPrompts : public runtime::Prompts {
public:
    ScriptedPrompts();            // installs itself
    ~ScriptedPrompts() override;  // restores the default prompts
    int message(const runtime::MessageBox &box) override;
    [[noreturn]] void haltProgram(const std::string &exitMessage) override;

    std::deque<int> answers;
    std::vector<runtime::MessageBox> shown;
    std::vector<std::string> exits;
};

std::string readFile(const std::filesystem::path &path);

// Whether `actual` is the text of the golden file `expected`. When it is not, or the golden file
// is missing, `actual` is written beside it as <name>.actual (to compare, or to become the new
// golden file) and *why names both files and the first line that differs; an .actual left by an
// earlier run goes when they match.
bool matchesGoldenFile(const std::string &actual, const std::filesystem::path &expected, std::string *why);

// The warnings the offscreen platform gives for what it cannot do (size hints, raising a window,
// grabbing the keyboard). They say nothing about the program; every other warning is a fault.
const std::vector<std::string> &expectedPlatformWarnings();

// Makes the running test function fail on every Qt warning but the expected ones. Every test
// class calls it first thing in its init(), which runs before each test function.
void failOnUnexpectedWarnings();

}  // namespace schemix::test
