// SPDX-License-Identifier: GPL-2.0-or-later
// host/platform: a program run as our child, never through a shell, that
// cannot outlive us: it is killed when the tool ends, even by SIGKILL, so no
// orphan goes on writing a file nothing will remove. It runs in a process
// group of its own (a Ctrl-C at the terminal reaches only us, and we decide
// what becomes of it), with the signals we catch or ignore at their defaults.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace vortiga {

struct ChildDescriptor {
  int child;  // the number it has in the child
  int ours;   // the descriptor of ours it is a copy of
};

// Starts `program` with `arguments` (argument 0 included). Standard input,
// output and error not given are /dev/null. Returns the child's process id,
// or -1 with `error` set to why it could not start. Call it from the
// thread that stays for the child's life: the child dies with that thread.
int StartChild(const std::string& program, const std::vector<std::string>& arguments,
               std::span<const ChildDescriptor> descriptors, int& error);

// A pipe to feed a child: `ours` to write, never blocking, and `theirs` to
// hand it as a ChildDescriptor (and close once it has started); both close
// on exec. The pipe is asked to hold `room` bytes; the kernel may give less.
struct ChildPipe {
  int ours = -1, theirs = -1;
};
bool MakeChildPipe(ChildPipe& pipe, std::size_t room);  // false with errno set

// Writes what the pipe takes now: how many bytes, 0 when it is full, or -1
// with errno set (EPIPE: the child closed its end).
long WriteWithoutWaiting(int descriptor, const void* data, std::size_t size);

// Waits until one of the pipes takes more, or a signal comes; a signal
// that ends the tool ends it (a WaitingCall). False with errno set when
// the wait itself failed.
bool AwaitWritable(std::span<const int> pipes);

// How a child ended: "exit status 1", "killed by Killed".
struct ChildEnd {
  bool ended = false;      // waited for: its process id is free again
  bool succeeded = false;  // exit status 0
  std::string how;
};
// Waits for the child to end; a signal that ends the tool ends the wait,
// and one noted before it keeps it from starting.
ChildEnd WaitForChild(int processId);

// Kills the child and its process group, and waits for it.
void KillChild(int processId);

// The executable file `name` in a folder of PATH, or "".
std::string FindProgram(const std::string& name);

}  // namespace vortiga
