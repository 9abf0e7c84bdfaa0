// SPDX-License-Identifier: GPL-2.0-or-later
#include <CLI/CLI.hpp>
#include <cctype>
#include <string>

#include "host/cli/cli_tables.h"
#include "host/cli/commands.h"
#include "host/cli/exit_status.h"
#include "host/cli/manual.h"
#include "host/platform/module_loader.h"
#if defined(VORTIGA_HAVE_LIVE)
#include "host/live/live_keys.h"
#endif

namespace vortiga {

namespace {

// Text as roff reads it: a backslash escaped, a minus sign a minus (not a
// hyphen, so options can be copied), a line never opening with a request.
std::string Roff(const std::string& text) {
  // Options and prose both pass through here, so "-o" comes out as \-o and a C:\x as C:\ex. Font
  // switches such as \fB have to be added outside this function, or their backslash would be
  // escaped and printed.
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
    // The zero-width \& goes in after every newline, whatever follows, so "a\n.b" becomes a, then
    // \&.b, and the dot is printed rather than read as a request.
    if (c == '\n') out += "\\&";
  }
  // The first line has no newline before it and needs its own test. An empty text stays empty.
  return (out.empty() || (out[0] != '.' && out[0] != '\'')) ? out : "\\&" + out;
}

// The quotes make a text with spaces one argument of the macro it follows, as .TH and .SS need.
std::string Quoted(const std::string& text) { return "\"" + Roff(text) + "\""; }

// ".TP" and the option's names in bold, its value in italics.
std::string OptionItem(const OptionEntry& option) {
  // A positional is shown by its name alone. Any other option gets its label, then its choices or
  // its type name, and a flag of kind None gets neither.
  std::string item = ".TP\n";
  if (!option.positional.empty()) {
    item += "\\fI" + Roff(option.positional) + "\\fR";
  } else {
    item += "\\fB" + Roff(OptionLabel(option)) + "\\fR";
    if (option.kind == ValueKind::Choices) {
      std::string set;
      // Choices are joined with bars, the first without one: clear, fade and keep give
      // clear|fade|keep.
      for (const std::string& choice : option.choices) set += (set.empty() ? "" : "|") + Roff(choice);
      item += " \\fI" + set + "\\fR";
    } else if (option.kind != ValueKind::None) {
      item += " \\fI" + Roff(option.typeName) + "\\fR";
    }
  }
  // The notes are added to a plain copy of the description and the whole is escaped once at the
  // return, so a default such as -1 is escaped too and nothing is escaped twice.
  std::string text = option.description;
  if (option.required) text += " (required)";
  // The module's default is where this tool found it; the page says where any installed tool looks.
  if (option.defaultValue == DefaultModulePath()) {
    text += " (default: see FILES)";
  } else if (!option.defaultValue.empty()) {
    text += " (default: " + option.defaultValue + ")";
  }
  return item + "\n" + Roff(text) + "\n";
}

std::string Synopsis(const CommandEntry& command) {
  std::string line = ".B vortiga " + Roff(command.name) + "\n";
  std::string rest = "[\\fIoptions\\fR]";
  for (const OptionEntry& option : command.options) {
    // Named options are covered by the single [options] above; only positionals get a place of
    // their own, in the order of the table. A required one is followed by dots, an optional one
    // stands in brackets.
    if (option.positional.empty()) continue;
    rest += option.required ? " \\fI" + Roff(option.positional) + "\\fR..."
                            : " [\\fI" + Roff(option.positional) + "\\fR]";
  }
  return line + rest + "\n";
}

std::string Examples(const std::vector<Example>& examples) {
  std::string out;
  for (const Example& example : examples) {
    out += ".TP\n\\fB" + Roff(example.line) + "\\fR\n" + Roff(example.what) + "\n";
  }
  return out;
}

#if defined(VORTIGA_HAVE_LIVE)
// The keys of the live window, from the table its help shows.
std::string Keys() {
  std::string out = ".SH KEYS\nIn the window of \\fBplay\\fR and \\fBlisten\\fR:\n";
  for (const KeyHelp& line : KeyHelpLines()) {
    if (!line.keys.empty()) {
      out += ".TP\n\\fB" + Roff(std::string(line.keys)) + "\\fR\n" + Roff(std::string(line.what)) + "\n";
    } else if (!line.what.empty()) {  // a note under the keys: a sentence here
      std::string note(line.what);
      // The branch has checked that the text is not empty, so note[0] exists. The cast matters
      // because toupper is undefined for a negative char.
      note[0] = char(std::toupper(static_cast<unsigned char>(note[0])));
      out += ".PP\n" + Roff(note) + ".\n";
    }
  }
  return out;
}
#endif

}  // namespace

std::string ManPage(const CLI::App& tool) {
  const std::vector<CommandEntry> commands = VisibleCommands(tool);
  // The empty third argument is the date field of .TH, so the page carries the version but no
  // date.
  std::string page = ".TH VORTIGA 1 \"\" " + Quoted("vortiga " VORTIGA_VERSION) + " \"User Commands\"\n";
  page += ".SH NAME\nvortiga \\- draw, render and play the Vortiga audio visualization\n";
  page += ".SH SYNOPSIS\n.B vortiga\n.I command\n[\\fIoptions\\fR]\n.br\n.B vortiga\n\\fB\\-\\-version\\fR | "
          "\\fB\\-\\-help\\fR\n";
  page += ".SH DESCRIPTION\n" + Roff(tool.get_description()) + "\n";
  page += ".PP\nEvery frame is drawn by the module file, loaded at run time through its QueryModule export; "
          "\\fBvortiga\\fR itself holds none of its code.\n";
  page += ".SH OPTIONS\n";
  for (const OptionEntry& option : ToolOptions(tool)) page += OptionItem(option);
  page += ".PP\nEvery command also takes \\fB\\-h\\fR, \\fB\\-\\-help\\fR: its options and examples.\n";
  page += ".SH COMMANDS\n";
  for (const CommandEntry& command : commands) {
    page += ".SS " + Quoted(command.name) + "\n" + Synopsis(command) + ".PP\n" + Roff(command.description) + "\n";
    for (const OptionEntry& option : command.options) {
      // Only an option whose sole long name is help is skipped; one with a further long name would
      // still be listed.
      if (option.longNames != std::vector<std::string>{"help"}) page += OptionItem(option);  // said once above
    }
    // CLI11 throws when no subcommand has this name, so the table's name must be the one the
    // command was registered under.
    const CLI::App* app = tool.get_subcommand(command.name);
    // A command without examples gets no heading. The .RS and .RE around the list must stay
    // paired, or the indent would run on into the next command.
    if (const std::vector<Example> examples = ExamplesOf(*app); !examples.empty()) {
      page += ".PP\nExamples:\n.RS\n" + Examples(examples) + ".RE\n";
    }
  }
  page += ".SH EXIT STATUS\n";
  for (const ExitStatus& status : kExitStatuses) {
    page += ".TP\n.B " + std::to_string(status.status) + "\n" + Roff(status.meaning) + "\n";
  }
  page += ".SH EXAMPLES\n" + Examples(ExamplesOf(tool));
#if defined(VORTIGA_HAVE_LIVE)
  page += Keys();
#endif
  // This text does not pass through Roff: its backslashes are roff escapes already, and each minus
  // to be copied must be written \- by hand.
  page += R"(.SH FILES
.TP
\fIBIN\fB/Vortiga.so\fR, \fIBIN\fB/../lib/vortiga/Vortiga.so\fR
The module file every command draws with unless \fB\-\-module\fR names another: the one beside
the tool (a build tree), else the one in \fIlib/vortiga\fR beside the tool's \fIbin\fR folder
(an installed tool: \fI/usr/bin/vortiga\fR draws with \fI/usr/lib/vortiga/Vortiga.so\fR).
.TP
\fIBIN\fB/../lib/vortiga/Vortiga.svp\fR
The 32\-bit Windows DLL of the same build, whose version block \fBvortiga version\fR reads.
.TP
\fIBIN\fB/vortiga\-tool\fR, \fIBIN\fB/../lib/vortiga/vortiga\fR
The tool proper: \fBvortiga\fR holds back the signals that end it, then becomes the one beside
it (a build tree), else the one in \fIlib/vortiga\fR (installed), in the same process; so a
signal sent while the system still loads the tool's libraries ends it as later, with status 1.
It also runs by itself.
)";
  page += ".SH SEE ALSO\n.BR ffmpeg (1),\n.BR gst\\-inspect\\-1.0 (1)\n";
  return page;
}

}  // namespace vortiga
