// The command interpreter's command line: the tail after "/C", the command
// word and the arguments of copy, del and dir.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dostools {

struct Command {
  enum class Kind {
    None,  // an empty command line
    Copy,
    Del,
    Dir,
    Unknown,  // "Bad command or file name"
    Invalid,  // a known command with bad arguments; error holds the message
  };
  Kind kind = Kind::None;
  std::string error;

  // copy: sources joined by "+" (one without), and the destination when given.
  std::vector<std::string> sources;
  bool concatenate = false;
  std::string destination;
  bool binary = false;  // /B: whole files
  bool text = false;    // /A: each file up to its first Ctrl-Z

  // del and dir: the pattern (empty for dir without one).
  std::string pattern;
};

// The command line after "/C" (or "/Cword"), the words joined by blanks;
// empty when the words do not start with /C.
std::optional<std::string> CommandLineOf(const std::vector<std::string>& words);

Command ParseCommand(std::string_view line);

// Where a single-source copy goes, from its destination word: into a
// directory under a name pattern (the current directory when the word is
// empty), or to one file.
struct CopyTarget {
  bool toFile = false;
  std::string directory;    // DOS path; empty: the current directory
  std::string namePattern;  // "*.*", "*.BAK"
  std::string file;
};
// namesDirectory: the word names an existing directory.
CopyTarget PlanCopyTarget(std::string_view destination, bool namesDirectory);
// The DOS path a source file of that name is copied to.
std::string CopyTargetPath(const CopyTarget& target, std::string_view sourceName);

// A copy's target name for a source name and a wildcard destination name,
// position by position in base and extension as DOS does: "?" takes the
// source's character, "*" the rest of the source's part ("*.BAK" for
// GT.LOG gives GT.BAK).
std::string MapWildcardName(std::string_view pattern, std::string_view name);

}  // namespace dostools
