// SPDX-License-Identifier: GPL-2.0-or-later
#include <string>
#include <vector>

#include "host/cli/cli_tables.h"
#include "host/cli/manual.h"
#include "host/host_error.h"

namespace vortiga {

namespace {

// The names `vortiga sources` lists, one a line: each line is a mark ("*"
// for the default, else a space), a space, the name and its description.
constexpr char kSourcesSed[] = R"(sed -n 's/^[* ] \([^ ]*\).*/\1/p')";

std::string Join(const std::vector<std::string>& words, const std::string& between = " ") {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : between) + word;
  return out;
}

// Inside '...' in any of the three shells.
std::string SingleQuoted(const std::string& text) {
  // A quote cannot be escaped inside '...', so it closes the string, adds an escaped quote and
  // opens the string again: it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::vector<std::string> DashedNames(const OptionEntry& option) {
  std::vector<std::string> names;
  for (const std::string& name : option.shortNames) names.push_back("-" + name);
  for (const std::string& name : option.longNames) names.push_back("--" + name);
  return names;
}

// Decides whether Bash and Fish offer file names for a command's bare words. Zsh writes its
// positional arguments out itself.
bool HasPositionalFiles(const CommandEntry& command) {
  for (const OptionEntry& option : command.options) {
    if (!option.positional.empty() && option.kind == ValueKind::File) return true;
  }
  return false;
}

// Gathers four pieces and sets them into one script: first holds the words offered before a
// command is chosen, values the case arms for an option's value, options the dashed names of each
// command, and positional the commands that take files.
std::string Bash(const CLI::App& tool) {
  const std::vector<CommandEntry> commands = VisibleCommands(tool);
  std::vector<std::string> first;
  for (const CommandEntry& command : commands) first.push_back(command.name);
  for (const OptionEntry& option : ToolOptions(tool)) {
    for (const std::string& name : DashedNames(option)) first.push_back(name);
  }
  std::string values, options, positional;
  for (const CommandEntry& command : commands) {
    std::vector<std::string> names;
    for (const OptionEntry& option : command.options) {
      if (!option.positional.empty()) continue;
      for (const std::string& name : DashedNames(option)) {
        names.push_back(name);
        // The command and the option form one quoted case pattern, such as 'render --out', matched
        // against "$command $prev". Every spelling of an option gets an arm of its own, since prev
        // holds the one that was typed.
        const std::string when = "    " + SingleQuoted(command.name + " " + name) + ")\n      ";
        switch (option.kind) {
          case ValueKind::None:
            // A flag gets no arm, so the word after it is completed as an ordinary word of the
            // command.
            break;
          case ValueKind::Choices:
            values += when + "COMPREPLY=($(compgen -W " + SingleQuoted(Join(option.choices)) +
                      " -- \"$cur\"))\n      return ;;\n";
            break;
          case ValueKind::Sources:
            // Runs the tool as it was typed, at completion time, so the list shows the sources
            // there are at that moment; its error messages are dropped so they do not disturb the
            // prompt.
            values += when + "COMPREPLY=($(compgen -W \"$(\"${COMP_WORDS[0]}\" sources 2>/dev/null | " +
                      kSourcesSed + ")\" -- \"$cur\"))\n      return ;;\n";
            break;
          case ValueKind::File:
            values += when + "COMPREPLY=($(compgen -f -- \"$cur\"))\n      return ;;\n";
            break;
          case ValueKind::Text:
            // An empty reply that returns at once: without this arm the word would fall through to
            // the option names or files below.
            values += when + "COMPREPLY=()\n      return ;;\n";
            break;
        }
      }
    }
    options += "    " + command.name + ") words=" + SingleQuoted(Join(names)) + " ;;\n";
    // Joined with "|" to make one case pattern of several commands.
    if (HasPositionalFiles(command)) positional += (positional.empty() ? "" : "|") + command.name;
  }
  // The script takes the first word without a dash as the command and offers the first list until
  // there is one. The value arms come next and return, so an option awaiting its value is not
  // answered with more option names. The arm for files is left out when no command takes any,
  // because an empty case pattern is a syntax error in bash.
  return "# bash completion for vortiga, written by `vortiga completion bash` from its option tables\n"
         "_vortiga() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} command= words= i\n"
         "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    case ${COMP_WORDS[i]} in -*) ;; *) command=${COMP_WORDS[i]}; break ;; esac\n"
         "  done\n"
         "  if [ -z \"$command\" ]; then\n"
         "    COMPREPLY=($(compgen -W " +
         SingleQuoted(Join(first)) +
         " -- \"$cur\"))\n"
         "    return\n"
         "  fi\n"
         "  case \"$command $prev\" in\n" +
         values +
         "  esac\n"
         "  case $command in\n" +
         options +
         "    *) return ;;\n"
         "  esac\n"
         "  case $cur in\n"
         "    -*) COMPREPLY=($(compgen -W \"$words\" -- \"$cur\")) ;;\n" +
         (positional.empty() ? "" : "    *) case $command in " + positional + ") COMPREPLY=($(compgen -f -- \"$cur\")) ;; esac ;;\n") +
         "  esac\n"
         "}\n"
         "complete -o filenames -F _vortiga vortiga\n";
}

// An _arguments description: brackets and colons would end it early.
std::string ZshText(const std::string& text) {
  std::string out;
  for (char c : text) {
    // The backslash itself is escaped too, or one in the text would swallow the character after
    // it.
    if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Gives the ":message:action" tail of an _arguments entry. A flag has none, which tells zsh that
// it takes no value. Choices 16 and 24 of type TEXT give ":TEXT:(16 24)"; for free text the action
// is a single space, so zsh shows the message and offers no matches.
std::string ZshAction(const OptionEntry& option) {
  switch (option.kind) {
    case ValueKind::None:
      return "";
    case ValueKind::Choices:
      return ":" + option.typeName + ":(" + Join(option.choices) + ")";
    case ValueKind::Sources:
      // Names the helper function that Zsh writes at the head of the script.
      return ":source:_vortiga_sources";
    case ValueKind::File:
      return ":file:_files";
    case ValueKind::Text:
      return ":" + option.typeName + ": ";
  }
  return "";
}

std::string Zsh(const CLI::App& tool) {
  const std::vector<CommandEntry> commands = VisibleCommands(tool);
  std::string list, cases;
  for (const CommandEntry& command : commands) {
    list += "    " + SingleQuoted(command.name + ":" + command.description) + "\n";  // only a name ends at a colon
    cases += "    " + command.name + ")\n      _arguments -s";
    for (const OptionEntry& option : command.options) {
      if (!option.positional.empty()) {
        // The leading "*" lets the argument repeat, so files are offered for each remaining word.
        cases += " \\\n        " + SingleQuoted("*:" + option.positional + ":_files");
        continue;
      }
      const std::vector<std::string> names = DashedNames(option);
      // Appended piece by piece: GCC 12 warns falsely of overlapping copies in "[" + text + "]".
      std::string described(1, '[');
      // Only the description is escaped. The brackets around it and the colons of the action are
      // syntax and must stay bare.
      described.append(ZshText(option.description)).append(1, ']').append(ZshAction(option));
      cases += " \\\n        ";
      if (names.size() == 1) {
        cases += SingleQuoted(names[0] + described);
      } else {
        std::string exclusive(1, '(');
        exclusive.append(Join(names)).append(1, ')');
        // With several names the entry becomes '(-o --out)'{-o,--out}'[...]'. The braces stay
        // outside the quotes so that zsh expands them into one entry per name, and the list in
        // parentheses stops offering the other spelling once one is used.
        cases.append(SingleQuoted(exclusive)).append(1, '{').append(Join(names, ",")).append(1, '}');
        cases += SingleQuoted(described);
      }
    }
    cases += " ;;\n";
  }
  std::string toolOptions;
  for (const OptionEntry& option : ToolOptions(tool)) {
    for (const std::string& name : DashedNames(option)) {
      // _describe splits at the first unescaped colon, so the one between name and text is written
      // bare while those in the text are escaped.
      toolOptions += "    " + SingleQuoted(name + ":" + ZshText(option.description)) + "\n";
    }
  }
  // In the script, CURRENT == 2 is the word right after the tool, where commands and tool options
  // are offered. Past it the tool's name is saved before the shift drops it, because
  // _vortiga_sources reads it to run the same tool. CURRENT goes down by one to match, and
  // _arguments then sees the command as its first word.
  return std::string("#compdef vortiga\n")+
         "# zsh completion for vortiga, written by `vortiga completion zsh` from its option tables\n"
         "_vortiga_sources() {\n"
         "  local -a sources\n"
         "  sources=(${(f)\"$(\"${_vortiga_tool:-vortiga}\" sources 2>/dev/null | " +
         kSourcesSed +
         ")\"})\n"
         "  compadd -a sources\n"
         "}\n"
         "_vortiga() {\n"
         "  local -a commands options\n"
         "  commands=(\n" +
         list +
         "  )\n"
         "  options=(\n" +
         toolOptions +
         "  )\n"
         "  if (( CURRENT == 2 )); then\n"
         "    _describe command commands -- options\n"
         "    return\n"
         "  fi\n"
         "  local _vortiga_tool=${words[1]} command=${words[2]}\n"
         "  shift words\n"
         "  (( CURRENT-- ))\n"
         "  curcontext=\"${curcontext%:*:*}:vortiga-$command:\"\n"
         "  case $command in\n" +
         cases +
         "  esac\n"
         "}\n"
         "_vortiga \"$@\"\n";
}

// Writes one complete line per option or command, each with a condition for when it applies. The
// opening "-f" turns file names off for the whole tool, so the places that want them must ask
// again with -F.
std::string Fish(const CLI::App& tool) {
  const std::vector<CommandEntry> commands = VisibleCommands(tool);
  std::vector<std::string> names;
  for (const CommandEntry& command : commands) names.push_back(command.name);
  std::string out =
      "# fish completion for vortiga, written by `vortiga completion fish` from its option tables\n"
      "complete -c vortiga -f\n"
      "function __vortiga_sources\n"
      "    set -l tool (commandline -opc)[1]\n"
      "    $tool sources 2>/dev/null | " +
      std::string(kSourcesSed) +
      "\n"
      "end\n";
  // True until a command has been typed; it guards both the tool's own options and the list of
  // commands.
  const std::string none = "not __fish_seen_subcommand_from " + Join(names);
  for (const OptionEntry& option : ToolOptions(tool)) {
    out += "complete -c vortiga -n " + SingleQuoted(none);
    for (const std::string& name : option.shortNames) out += " -s " + name;
    for (const std::string& name : option.longNames) out += " -l " + name;
    out += " -d " + SingleQuoted(option.description) + "\n";
  }
  for (const CommandEntry& command : commands) {
    out += "complete -c vortiga -n " + SingleQuoted(none) + " -a " + command.name + " -d " +
           SingleQuoted(command.description) + "\n";
  }
  for (const CommandEntry& command : commands) {
    const std::string in = " -n " + SingleQuoted("__fish_seen_subcommand_from " + command.name);
    // Brings file names back for a command's bare words; the loop below can therefore skip the
    // positional arguments.
    if (HasPositionalFiles(command)) out += "complete -c vortiga" + in + " -F\n";
    for (const OptionEntry& option : command.options) {
      if (!option.positional.empty()) continue;
      out += "complete -c vortiga" + in;
      for (const std::string& name : option.shortNames) out += " -s " + name;
      for (const std::string& name : option.longNames) out += " -l " + name;
      // A flag adds nothing here. In the other cases -x means a value is required and files are
      // not offered, while -r with -F requires a value and offers files.
      switch (option.kind) {
        case ValueKind::None:
          break;
        case ValueKind::Choices:
          out += " -x -a " + SingleQuoted(Join(option.choices));
          break;
        case ValueKind::Sources:
          // The single quotes keep the call as text in the script, so fish runs it when completing
          // and not when it loads the file.
          out += " -x -a '(__vortiga_sources)'";
          break;
        case ValueKind::File:
          out += " -r -F";
          break;
        case ValueKind::Text:
          out += " -x";
          break;
      }
      out += " -d " + SingleQuoted(option.description) + "\n";
    }
  }
  return out;
}

}  // namespace

// The shell's name must match exactly, in lower case; any other, an empty one included, throws
// HostError.
std::string Completion(const CLI::App& tool, const std::string& shell) {
  if (shell == "bash") return Bash(tool);
  if (shell == "zsh") return Zsh(tool);
  if (shell == "fish") return Fish(tool);
  throw HostError("no completion for the shell '" + shell + "'; there are bash, zsh and fish");
}

}  // namespace vortiga
