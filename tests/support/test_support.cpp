/*
 * Isolates a test from its surroundings: the current directory, the program's prompts and stray Qt
 * warnings. The scratch directory and the prompts take effect in their constructors and are undone
 * in their destructors, so their scope decides how long they last. Golden files are compared byte
 * for byte, and a mismatch leaves the actual text on disk.
 */
#include "support/test_support.h"

#include <QRegularExpression>
#include <QTest>

#include <fstream>
#include <random>
#include <sstream>

namespace schemix::test {

ScratchDirectory::ScratchDirectory() : m_previous(std::filesystem::current_path())
{
    // Two random numbers keep tests that run at the same time out of each other's directories;
    // create_directories() would not fail on one that exists.
    std::random_device random;
    m_path = std::filesystem::temp_directory_path()
             / ("schemix-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(m_path);
    std::filesystem::current_path(m_path);
}

ScratchDirectory::~ScratchDirectory()
{
    // Errors are collected here and dropped, because an exception leaving a destructor would end
    // the test program.
    std::error_code ignored;
    // Leaves the directory before removing it, since some platforms refuse to delete a current
    // directory.
    std::filesystem::current_path(m_previous, ignored);
    // A test may have taken rights off the directory; without write and search rights its entries
    // could not be removed.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

void ScratchDirectory::write(const std::string &name, const std::string &bytes) const
{
    std::ofstream out(file(name), std::ios::binary);
    out << bytes;
}

ScriptedPrompts::ScriptedPrompts() { runtime::setPrompts(this); }
ScriptedPrompts::~ScriptedPrompts() { runtime::setPrompts(nullptr); }

int ScriptedPrompts::message(const runtime::MessageBox &box)
{
    shown.push_back(box);
    if (answers.empty())
        return box.defaultButton;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

void ScriptedPrompts::haltProgram(const std::string &exitMessage)
{
    exits.push_back(exitMessage);
    // Throwing keeps the promise of [[noreturn]]: control goes to whoever catches ProgramHalted
    // and never back to the caller.
    throw runtime::ProgramHalted{exitMessage};
}

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

namespace {

// The first line (from 1) where the two texts differ, with both versions of it.
std::string firstDifference(const std::string &expected, const std::string &actual)
{
    std::istringstream want(expected), got(actual);
    std::string wanted, seen;
    for (int number = 1;; ++number) {
        const bool moreWanted = static_cast<bool>(std::getline(want, wanted));
        const bool moreSeen = static_cast<bool>(std::getline(got, seen));
        // Reached when no line differs although the texts do: "a" and "a\n" both read as the
        // single line "a", so the difference is the final line end.
        if (!moreWanted && !moreSeen)
            return "only in the line ends";
        if (!moreWanted || !moreSeen || wanted != seen)
            return "line " + std::to_string(number) + ": expected "
                   + (moreWanted ? "\"" + wanted + "\"" : std::string("no line")) + ", got "
                   + (moreSeen ? "\"" + seen + "\"" : std::string("no line"));
    }
}

}  // namespace

bool matchesGoldenFile(const std::string &actual, const std::filesystem::path &expected, std::string *why)
{
    std::filesystem::path actualPath = expected;
    // The extension is replaced, not added to: x.sql and x.txt would both use x.actual, so golden
    // files in one directory need different stems.
    actualPath.replace_extension(".actual");
    const bool exists = std::filesystem::exists(expected);
    const std::string golden = exists ? readFile(expected) : std::string();
    if (exists && actual == golden) {
        std::error_code ignored;
        std::filesystem::remove(actualPath, ignored);
        return true;
    }
    std::ofstream(actualPath, std::ios::binary) << actual;
    // why may be null; the .actual file is written either way.
    if (why) {
        const std::string fault = exists ? "differs from " + expected.string() + " at "
                                               + firstDifference(golden, actual)
                                         : expected.string() + " is missing";
        *why = fault + "; the text is in " + actualPath.string();
    }
    return false;
}

const std::vector<std::string> &expectedPlatformWarnings()
{
    static const std::vector<std::string> warnings = {
        "This plugin does not support propagateSizeHints()",
        "This plugin does not support raise()",
        "This plugin does not support grabbing the keyboard",
    };
    return warnings;
}

void failOnUnexpectedWarnings()
{
    // Any message but the expected ones, each matched as a whole.
    QStringList expected;
    // Escaped because the messages contain parentheses, which a pattern would read as groups.
    for (const std::string &warning : expectedPlatformWarnings())
        expected << QRegularExpression::escape(QString::fromStdString(warning));
    // The negative lookahead matches, and so fails the test, unless the message is one of the
    // alternatives from start to end: "This plugin does not support raise()" passes, the same text
    // with a word added does not.
    static const QRegularExpression unexpected(QStringLiteral("^(?!(?:%1)$)").arg(expected.join(QLatin1Char('|'))),
                                               QRegularExpression::DotMatchesEverythingOption);
    QTest::failOnWarning(unexpected);
}

}  // namespace schemix::test
