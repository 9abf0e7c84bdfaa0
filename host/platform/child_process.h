// host/platform: a program run as our child, never through a shell, that
// cannot outlive us: it is killed when the tool ends, even by SIGKILL, so no
// orphan goes on writing a file nothing will remove. It runs in a process
// group of its own (a Ctrl-C at the terminal reaches only us, and we decide
// what becomes of it), with the signals we catch or ignore at their defaults.
#pragma once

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

}  // namespace vortiga
