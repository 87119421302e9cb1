// How the BBS launched the door, as the host machine reads it before the kit
// runs: the caller's connection that the command line names ("/C"), beside
// the environment's MX_COM<n> and MX_COM. The host machine and the check
// machine keep the command line here once, first thing; the FOSSIL driver,
// the console's choice of terminal and the check read the settings through
// SettingsEnv.
#pragma once

#include <optional>
#include <string>

namespace platform {

// "/C<value>" (or "/c"), the value in any form MX_COM1 takes: the caller's
// connection for a BBS that can pass arguments but not set the environment.
// The last one on the command line counts.
std::optional<std::string> ConnectionParam(int argc, char** argv);

// Keeps the command line's /C for SettingsEnv (once, when the machine is
// installed).
void SetLaunchCommandLine(int argc, char** argv);

// The settings' lookup: the environment's variables, and kConnectionParam
// (connection.h) answered with the kept /C value.
std::optional<std::string> SettingsEnv(const std::string& name);

}  // namespace platform
