// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>

#include "host/platform/child_process.h"
#include "host/platform/interrupt.h"
#include "host/platform/signal_steps.h"

extern char** environ;

namespace vortiga {

namespace {

constexpr int kFirstSpare = 64;  // above every descriptor the child is given

// Between fork and exec: async-signal-safe calls only. Any failure is sent
// back to the parent as an errno on `report`, which exec closes.
[[noreturn]] void BecomeChild(const char* program, char* const* argv,
                              std::span<const ChildDescriptor> descriptors, pid_t parent, int report) {
  // errno is copied before write() can change it. _exit is used because exit() would run the exit
  // handlers and flush the stdio buffers inherited from the parent.
  auto fail = [report] {
    const int error = errno;
    if (write(report, &error, sizeof error) < 0) _exit(127);
    _exit(127);
  };
  // This setting does not act on a parent that is already dead, so the parent's id is compared
  // right after it: an orphan has been given a new parent, and the ids differ.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail();
  if (getppid() != parent) _exit(127);  // we died before the line above
  setpgid(0, 0);
  RestoreSignalDefaults();
  // A blocked signal stays blocked across exec, so the mask is emptied here. That comes after the
  // defaults are restored, so a pending signal does not run the tool's handler in the child.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  // Copies first, so no target number overwrites a source still to come.
  int spares[16];
  const std::size_t count = descriptors.size() < 16 ? descriptors.size() : 16;
  for (std::size_t i = 0; i < count; ++i) {
    // Takes the lowest free number from 64 up. Given {child 5, ours 7} then {child 1, ours 5},
    // direct copying would overwrite our 5 before it reached 1. The spares close on exec.
    spares[i] = fcntl(descriptors[i].ours, F_DUPFD_CLOEXEC, kFirstSpare);
    if (spares[i] < 0) fail();
  }
  bool given[3] = {false, false, false};
  for (std::size_t i = 0; i < count; ++i) {
    // dup2 leaves close-on-exec off on the new number, so the copy outlives exec although its
    // spare does not.
    if (dup2(spares[i], descriptors[i].child) < 0) fail();
    if (descriptors[i].child < 3) given[descriptors[i].child] = true;
  }
  for (int standard = 0; standard < 3; ++standard) {
    if (given[standard]) continue;
    const int null = open("/dev/null", standard == 0 ? O_RDONLY : O_WRONLY);
    if (null < 0 || dup2(null, standard) < 0) fail();
    // If this standard number was closed, open() may return that very number; closing it then
    // would take away what was just set up.
    if (null != standard) close(null);
  }
  // execve returns only when it fails, so the lines after it are the failure path.
  execve(program, argv, environ);
  fail();
  _exit(127);
}

}  // namespace

int StartChild(const std::string& program, const std::vector<std::string>& arguments,
               std::span<const ChildDescriptor> descriptors, int& error) {
  // Built before the fork, because memory must not be allocated between fork and exec. The
  // pointers borrow the strings in `arguments`, and the null entry marks the end for execve.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    error = errno;
    return -1;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) BecomeChild(program.c_str(), argv.data(), descriptors, parent, report[1]);
  // Our copy of the write end must close before the read below, or that read would never reach end
  // of file.
  close(report[1]);
  if (pid > 0) setpgid(pid, pid);  // at once, so a kill of the group finds it either way
  if (pid < 0) {
    error = errno;
    close(report[0]);
    return -1;
  }
  // Nothing comes unless the child failed before exec.
  int childError = 0;
  ssize_t got;
  do {
    got = read(report[0], &childError, sizeof childError);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  // A whole int means the child gave up before exec; it is reaped here, so no zombie stays behind
  // and the caller gets no id to wait for. After a successful exec the read ends with 0 bytes.
  if (got == sizeof childError) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    error = childError;
    return -1;
  }
  return pid;
}

bool MakeChildPipe(ChildPipe& pipe, std::size_t room) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  pipe.theirs = ends[0];
  pipe.ours = ends[1];
  fcntl(pipe.ours, F_SETPIPE_SZ, int(room));  // refused past /proc/sys/fs/pipe-max-size, which is fine
  fcntl(pipe.ours, F_SETFL, O_NONBLOCK);
  return true;
}

long WriteWithoutWaiting(int descriptor, const void* data, std::size_t size) {
  const ssize_t written = write(descriptor, data, size);
  // A full pipe and an interrupted write both count as 0 bytes taken, leaving the retry to the
  // caller; other errors return -1 with errno untouched.
  if (written < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  return long(written);
}

bool AwaitWritable(std::span<const int> pipes) {
  pollfd waits[8] = {};
  nfds_t count = 0;
  for (int pipe : pipes) {
    if (count < std::size(waits)) waits[count++] = {pipe, POLLOUT, 0};
  }
  const WaitingCall waiting;
  if (waiting.Interrupted()) return true;  // the caller sees the signal
  // There is no time limit. poll also returns for a pipe whose reader has gone, though only
  // POLLOUT is asked for, so the next write can report EPIPE.
  return poll(waits, count, -1) >= 0 || errno == EINTR;
}

ChildEnd WaitForChild(int processId) {
  int status = 0;
  {
    const WaitingCall waiting;
    // `ended` stays false: the child has not been reaped, so its process id is still in use.
    if (waiting.Interrupted()) return {false, false, "not waited for"};  // the caller sees the signal
    while (waitpid(processId, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (WIFEXITED(status))
    return {true, WEXITSTATUS(status) == 0, "exit status " + std::to_string(WEXITSTATUS(status))};
  if (WIFSIGNALED(status)) return {true, false, std::string("killed by ") + strsignal(WTERMSIG(status))};
  return {true, false, "status " + std::to_string(status)};
}

void KillChild(int processId) {
  // The group goes first, to take the child's own children along; the second kill covers a child
  // whose group does not exist. The id cannot pass to another process before waitpid reaps the
  // child, so call this only for a child not yet waited for.
  kill(-processId, SIGKILL);
  kill(processId, SIGKILL);
  while (waitpid(processId, nullptr, 0) < 0 && errno == EINTR) {
  }
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // An empty entry in PATH means the current folder: "/usr/bin::/bin" tries "./name" second.
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    struct stat info {};
    // A folder that may be searched also passes the X_OK check, so only regular files are
    // accepted.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return "";
}

}  // namespace vortiga
