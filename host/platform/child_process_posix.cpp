#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "host/platform/child_process.h"

extern char** environ;

namespace vortiga {

namespace {

constexpr int kFirstSpare = 64;  // above every descriptor the child is given

// Between fork and exec: async-signal-safe calls only. Any failure is sent
// back to the parent as an errno on `report`, which exec closes.
[[noreturn]] void BecomeChild(const char* program, char* const* argv,
                              std::span<const ChildDescriptor> descriptors, pid_t parent, int report) {
  auto fail = [report] {
    const int error = errno;
    if (write(report, &error, sizeof error) < 0) _exit(127);
    _exit(127);
  };
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail();
  if (getppid() != parent) _exit(127);  // we died before the line above
  setpgid(0, 0);
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaction(signal, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  // Copies first, so no target number overwrites a source still to come.
  int spares[16];
  const std::size_t count = descriptors.size() < 16 ? descriptors.size() : 16;
  for (std::size_t i = 0; i < count; ++i) {
    spares[i] = fcntl(descriptors[i].ours, F_DUPFD_CLOEXEC, kFirstSpare);
    if (spares[i] < 0) fail();
  }
  bool given[3] = {false, false, false};
  for (std::size_t i = 0; i < count; ++i) {
    if (dup2(spares[i], descriptors[i].child) < 0) fail();
    if (descriptors[i].child < 3) given[descriptors[i].child] = true;
  }
  for (int standard = 0; standard < 3; ++standard) {
    if (given[standard]) continue;
    const int null = open("/dev/null", standard == 0 ? O_RDONLY : O_WRONLY);
    if (null < 0 || dup2(null, standard) < 0) fail();
    if (null != standard) close(null);
  }
  execve(program, argv, environ);
  fail();
  _exit(127);
}

}  // namespace

int StartChild(const std::string& program, const std::vector<std::string>& arguments,
               std::span<const ChildDescriptor> descriptors, int& error) {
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
  if (got == sizeof childError) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    error = childError;
    return -1;
  }
  return pid;
}

}  // namespace vortiga
