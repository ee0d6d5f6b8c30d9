/*
 * Keeps procedures in one process-wide map from name to callable, which run() looks up and calls
 * on the caller's thread.
 */
#include "window/procedures.h"

namespace schemix::window {

ProcedureRegistry &ProcedureRegistry::instance()
{
    // Built on first use, so even static initialisers of other source files can register
    // procedures.
    static ProcedureRegistry registry;
    return registry;
}

void ProcedureRegistry::add(std::string_view name, Procedure procedure)
{
    m_procedures.insert_or_assign(std::string(name), std::move(procedure));
}

void ProcedureRegistry::remove(std::string_view name)
{
    if (auto found = m_procedures.find(name); found != m_procedures.end())
        m_procedures.erase(found);
}

bool ProcedureRegistry::contains(std::string_view name) const
{
    return m_procedures.find(name) != m_procedures.end();
}

bool ProcedureRegistry::run(std::string_view name, const ProcedureContext &context) const
{
    const auto found = m_procedures.find(name);
    // An empty function counts as absent here, although contains() reports its name.
    if (found == m_procedures.end() || !found->second)
        return false;
    // A copy, so that a procedure may re-register itself while it runs.
    const Procedure procedure = found->second;
    procedure(context);
    return true;
}

}  // namespace schemix::window
