#ifndef VELMORI_PLATFORM_SPREADSHEET_OFFICE_SOCKETS_H_
#define VELMORI_PLATFORM_SPREADSHEET_OFFICE_SOCKETS_H_

// The sockets an office listens on. The office's runtime makes them in
// /tmp (in /var/tmp when /tmp cannot be written), whatever TMPDIR says,
// as OSL_PIPE_<uid>_<name>: a folder every account may write to. So the
// program names its office's connection so that no other account can guess
// it, trusts the socket only once it has seen it is its account's alone,
// and removes what a killed office leaves there. Internal to the
// spreadsheet layer.

#include <filesystem>
#include <rtl/ustring.hxx>
#include <string>

namespace velmori::office {

// A fresh name for the connection of an office of this process: the
// process's id, which tells a later start whether the program still runs,
// and 128 random bits, so that no other account can make the socket before
// the office does.
std::string NewConnectionName();

// The socket of the connection named `name`. A Failure when the runtime
// has no folder for it.
std::filesystem::path ConnectionSocket(const std::string& name);

// The socket through which a second office started on the profile at
// `profile_url` would hand its work to the first one: named by a hash of
// the URL, so there is one per profile.
std::filesystem::path InstanceSocket(const ::rtl::OUString& profile_url);

// Removes the connection sockets that offices of this account left behind
// when they could not remove them themselves: those of programs that have
// ended, and that nothing answers on.
void RemoveLeftConnections();

}  // namespace velmori::office

#endif  // VELMORI_PLATFORM_SPREADSHEET_OFFICE_SOCKETS_H_
