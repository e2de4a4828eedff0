#ifndef VELMORI_PLATFORM_PROCESS_SPAWN_H_
#define VELMORI_PLATFORM_PROCESS_SPAWN_H_

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velmori {

// How a started program gets SIGTERM, SIGINT and SIGHUP in the moments
// before it catches them.
enum class StopsAtStart {
  // As any other signal: one that comes first ends the program outright,
  // before it can log or take anything down.
  kDefault,
  // Held (blocked) until the program catches them: CatchStopSignals lets
  // them in once its handlers are there, so a stop that came meanwhile is
  // taken as any later one. Only for the programs of this build, which
  // all catch them first thing; any other would never see them.
  kHeldUntilCaught,
};

// Starts a program of this installation by a command line of the form the
// programs have always built, such as
//   <program folder>\集計.exe 2024/01/05 07:00:00
// The first token (in double quotes when it holds blanks) names the
// program: only its file name counts, after the last '\' or '/', without a
// trailing ".exe"; it is looked for in the program folder, letters compared
// without regard to ASCII case. Everything after the token and one blank is
// handed to the program as one argument, as the programs read their whole
// command line as one text; nothing after the token means no argument.
//
// The program runs detached in a session of its own and is not waited for;
// it inherits no descriptor beyond standard input, output and error, and no
// zombie is left behind. Returns false, without running anything, when no
// such program is found or it cannot be started. No shell is involved.
bool StartProgram(const std::string& command_line, StopsAtStart stops = StopsAtStart::kDefault);

// Whether the file name `file` is the program `name` as StartProgram looks
// for it: letters compared without regard to ASCII case.
bool NamesProgram(std::string_view file, std::string_view name);

// The same start for a caller that must know when the program has ended:
// the program is our child, in a session of its own, and the caller waits
// for it with WaitChildProgram (or leaves a zombie until it ends itself).
// Its process id, or -1, without running anything, when no such program is
// found or it cannot be started.
pid_t StartChildProgram(const std::string& command_line,
                        StopsAtStart stops = StopsAtStart::kDefault);

// Waits until a child that StartChildProgram started has ended. Its exit
// status, 128 + the signal that ended it, or -1 when `child` is no child
// of ours (or was already waited for).
int WaitChildProgram(pid_t child);

// What WaitChildProgramFor gives for a child that has not ended yet.
constexpr int kChildRunning = -2;

// Waits at most `limit` for a child that StartChildProgram started: its
// status as WaitChildProgram gives it, or kChildRunning when it still runs
// by then (a stopped child still runs).
int WaitChildProgramFor(pid_t child, std::chrono::milliseconds limit);

// Ends a child that StartChildProgram started and waits until it has gone;
// its status as WaitChildProgram gives it. First SIGTERM, which the
// programs take as a request to stop where nothing is half written (with
// SIGCONT, so that a stopped child acts on it too); when it is still there
// after `grace`, SIGKILL to its process group, which it leads: what it
// started without a session of its own goes with it.
int StopChildProgram(pid_t child, std::chrono::milliseconds grace);

// Runs the program argv[0], looked for on PATH as a shell would, with the
// arguments argv[1...], its standard streams ours, and waits until it has
// ended: its status as WaitChildProgram gives it, or -1 (errno set) when it
// could not be started. No shell is involved: no argument is read as one.
int RunProgramWaited(const std::vector<std::string>& argv);

// Sleeps the calling thread for `pause` (nothing for 0 or less).
void SleepFor(std::chrono::milliseconds pause);

// Whether some process runs the program file `program`. A program that a
// started program started in turn is no child of ours, so this looks at
// every process.
bool ProgramRunning(const std::filesystem::path& program);

// The program's command line after its name, as the programs expect to
// read it: the arguments joined by single blanks ("" without any).
std::string CommandLineArgument(int argc, char** argv);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_PROCESS_SPAWN_H_
