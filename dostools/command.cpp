/*
 * Turns a command line into a Command and works out the names that copies get. CommandLineOf
 * strips the /C, then ParseCommand takes off the command word, has Tokenize cut the rest into
 * words, pluses and switches, and passes these to ParseCopy or ParsePattern, which check their
 * order. Bad arguments come back as an Invalid command with its message, not as an exception. For
 * a copy, PlanCopyTarget settles the form of the destination once and CopyTargetPath applies it to
 * each source name.
 */
#include "dostools/command.h"

#include "dos/drives.h"
#include "dos/text.h"
#include "dostools/common.h"

namespace dostools {
namespace {

struct Token {
  enum class Kind { Word, Plus, Switch };
  Kind kind;
  std::string text;  // a switch without its "/", upper case
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// "/" starts a switch when one letter (or "-" and one letter) follows and then
// the end of the word; otherwise it is a path separator.
std::size_t SwitchLength(std::string_view s, std::size_t at) {
  // The length counts the slash: 2 for "/B", 3 for "/-Y". "/GT" gives 0 because another letter
  // follows the G, so it stays part of a path.
  std::size_t i = at + 1;
  if (i < s.size() && s[i] == '-') ++i;
  if (i >= s.size() || !dos::IsLetter(s[i])) return 0;
  ++i;
  if (i < s.size() && !IsBlank(s[i]) && s[i] != '/' && s[i] != '+') return 0;
  return i - at;
}

std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> tokens;
  std::string word;
  // Ends the word being gathered, if there is one. Each separator calls it before adding its own
  // token, which keeps the tokens in the order typed and means that no Word token is empty.
  auto flush = [&] {
    if (!word.empty()) tokens.push_back({Token::Kind::Word, word});
    word.clear();
  };
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (IsBlank(c)) {
      flush();
      ++i;
    } else if (c == '+') {
      flush();
      tokens.push_back({Token::Kind::Plus, "+"});
      ++i;
    } else if (c == '/' && SwitchLength(s, i) > 0) {
      flush();
      const std::size_t n = SwitchLength(s, i);
      // n includes the slash, so n - 1 characters follow it: "/-y" becomes "-Y".
      tokens.push_back({Token::Kind::Switch, dos::Upper(s.substr(i + 1, n - 1))});
      i += n;
    } else {
      word += c;
      ++i;
    }
  }
  // The last word has no separator after it to end it.
  flush();
  return tokens;
}

Command Invalid(std::string message) {
  Command c;
  c.kind = Command::Kind::Invalid;
  c.error = std::move(message);
  return c;
}

// Switches are taken out first, wherever they stand, so what remains must be a word, any number of
// "+ word" pairs and at most one more word: "A+B C" gives sources A and B and destination C. Of /A
// and /B the last one wins; /V, /Y and /-Y are accepted without effect.
Command ParseCopy(const std::vector<Token>& tokens) {
  Command c;
  c.kind = Command::Kind::Copy;
  std::vector<const Token*> items;
  for (const Token& t : tokens) {
    if (t.kind != Token::Kind::Switch) {
      items.push_back(&t);
    } else if (t.text == "B") {
      c.binary = true;
      c.text = false;
    } else if (t.text == "A") {
      c.text = true;
      c.binary = false;
    } else if (t.text != "V" && t.text != "Y" && t.text != "-Y") {
      return Invalid("Invalid switch - /" + t.text);
    }
  }
  if (items.empty()) return Invalid("Required parameter missing");
  std::size_t i = 0;
  if (items[i]->kind == Token::Kind::Plus) return Invalid("Invalid parameter - +");
  c.sources.push_back(items[i++]->text);
  while (i < items.size() && items[i]->kind == Token::Kind::Plus) {
    ++i;
    if (i >= items.size() || items[i]->kind != Token::Kind::Word)
      return Invalid("Invalid parameter - +");
    c.sources.push_back(items[i++]->text);
  }
  c.concatenate = c.sources.size() > 1;
  if (i < items.size()) {
    if (items[i]->kind != Token::Kind::Word) return Invalid("Invalid parameter - +");
    c.destination = items[i++]->text;
  }
  if (i < items.size()) return Invalid("Too many parameters - " + items[i]->text);
  return c;
}

Command ParsePattern(Command::Kind kind, const std::vector<Token>& tokens, bool required) {
  Command c;
  c.kind = kind;
  for (const Token& t : tokens) {
    if (t.kind == Token::Kind::Switch) return Invalid("Invalid switch - /" + t.text);
    if (t.kind == Token::Kind::Plus) return Invalid("Invalid parameter - +");
    // Words are never empty, so a filled pattern means that one was already given.
    if (!c.pattern.empty()) return Invalid("Too many parameters - " + t.text);
    c.pattern = t.text;
  }
  if (required && c.pattern.empty()) return Invalid("Required parameter missing");
  return c;
}

// Builds one part, base or extension. A "?" beyond the end of the source adds nothing, so "A?C"
// gives AYC for XYZ but AC for X. Whatever follows a "*" in the pattern is ignored.
std::string MapPart(std::string_view pattern, std::string_view part) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '*') {
      if (i < part.size()) out += part.substr(i);
      break;
    }
    if (pattern[i] == '?') {
      if (i < part.size()) out += part[i];
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> CommandLineOf(const std::vector<std::string>& words) {
  if (words.empty() || words[0].size() < 2 || words[0][0] != '/' || dos::UpCase(words[0][1]) != 'C')
    return std::nullopt;
  std::string line = words[0].substr(2);
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (!line.empty()) line += ' ';
    line += words[i];
  }
  return line;
}

Command ParseCommand(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  // A slash or plus also ends the command word, so "COPY/B X Y" is read as COPY with the switch
  // /B.
  std::size_t end = i;
  while (end < line.size() && !IsBlank(line[end]) && line[end] != '/' && line[end] != '+') ++end;
  const std::string name = dos::Upper(line.substr(i, end - i));
  const std::vector<Token> tokens = Tokenize(line.substr(end));
  if (name.empty() && tokens.empty()) return Command{};
  if (name == "COPY") return ParseCopy(tokens);
  if (name == "DEL") return ParsePattern(Command::Kind::Del, tokens, true);
  if (name == "DIR") return ParsePattern(Command::Kind::Dir, tokens, false);
  Command c;
  c.kind = Command::Kind::Unknown;
  return c;
}

CopyTarget PlanCopyTarget(std::string_view destination, bool namesDirectory) {
  CopyTarget t;
  t.namePattern = "*.*";
  if (destination.empty()) return t;
  const char last = destination.back();
  // Such an ending marks a directory by its spelling alone; whether it exists is for the caller to
  // check.
  if (namesDirectory || last == '\\' || last == '/' || last == ':') {
    t.directory = std::string(destination);
    return t;
  }
  const std::string name = dos::NamePart(destination);
  if (HasWildcards(name)) {
    t.directory = dos::DirectoryPart(destination);
    t.namePattern = name;
    return t;
  }
  t.toFile = true;
  t.file = std::string(destination);
  return t;
}

std::string CopyTargetPath(const CopyTarget& target, std::string_view sourceName) {
  if (target.toFile) return target.file;
  return JoinDos(target.directory, MapWildcardName(target.namePattern, sourceName));
}

std::string MapWildcardName(std::string_view pattern, std::string_view name) {
  // Without this the extension pattern would be empty, and GT.LOG would become GT.
  if (pattern == "*") pattern = "*.*";
  std::string pbase, pext, nbase, next;
  SplitName(pattern, pbase, pext);
  SplitName(name, nbase, next);
  std::string out = MapPart(pbase, nbase);
  const std::string ext = MapPart(pext, next);
  // The dot comes only with an extension, so "*.*" leaves README as README.
  if (!ext.empty()) out += "." + ext;
  return out;
}

}  // namespace dostools
