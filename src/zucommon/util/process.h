#pragma once

#include <string>
#include <vector>

namespace zucommon::util {

/// The words of this process's command line, the program name first.
std::vector<std::string> CommandLine();

/// The decimal process id held by the file at `path`, nothing around it (a
/// trailing newline fails). Throws Error on a read or parse failure.
int ReadPID(const std::string& path);

/// Writes this process's id to `path` (mode 0644, no newline) and returns it.
/// Throws Error when the file cannot be written.
int WritePID(const std::string& path);

/// Writes `pid` to `path` as WritePID does. Throws Error.
void WritePIDFile(const std::string& path, int pid);

/// Starts the program file again, not waited for: same environment, working
/// folder, standard output and error; with `pass_args` the current arguments.
/// Besides the standard streams the new process receives `pass_fds`, as the
/// descriptors 3, 4 and on in their order, and `extra_env` ("NAME=value") added to
/// its environment. Returns its process id. Throws Error when it cannot be started.
int Reload(bool pass_args, const std::vector<int>& pass_fds = {},
            const std::vector<std::string>& extra_env = {});

/// Threads that run request handlers unless configured otherwise: 4 per hardware
/// thread, at least 16 (handlers block on the database and Redis).
/// The CPUs this process may run on (its affinity mask), at least 1.
unsigned UsableCpus();

/// Handler threads by default: 4 per usable CPU, at least 8.
unsigned DefaultHandlerThreads();

/// Whether process `pid` runs this program: it lives (a zombie has ended) and its program file
/// has the name of this process's own (" (deleted)" aside: a server whose binary was replaced
/// since it started still counts). A process that may not be inspected (another user's) counts,
/// so that the signal's own error answers it.
bool RunsThisProgram(int pid);

/// Sends signal `sig` to process `pid`. A pid of 0 or below (which would reach
/// a whole process group or every process) is refused. Throws Error.
void SendSignal(int pid, int sig);

}  // namespace zucommon::util
