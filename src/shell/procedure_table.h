// The one place where the windows of the program are plugged into the procedure registry that
// the frame's menu items and toolbar buttons run: the shell's own windows and the browses.
#pragma once

namespace schemix::shell {

// Registers every procedure of the program. Called once at start-up, before the frame opens.
void registerProcedures();

}  // namespace schemix::shell
