#include "support/test_support.h"

#include <fstream>
#include <random>
#include <sstream>

namespace schemix::test {

ScratchDirectory::ScratchDirectory() : m_previous(std::filesystem::current_path())
{
    std::random_device random;
    m_path = std::filesystem::temp_directory_path()
        / ("schemix-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(m_path);
    std::filesystem::current_path(m_path);
}

ScratchDirectory::~ScratchDirectory()
{
    std::error_code ignored;
    std::filesystem::current_path(m_previous, ignored);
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
    throw runtime::ProgramHalted{exitMessage};
}

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace schemix::test
