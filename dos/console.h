// The console: standard output, line input from standard input, and the key
// interface that onekey's keyboard reads through. Tests install a fake.
#pragma once

#include <string>
#include <string_view>

namespace dos {

class Console {
 public:
  virtual ~Console() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual void Flush() = 0;
  // One input line without its LF (and a CR before it); false at end of input.
  virtual bool ReadLine(std::string& line) = 0;
  // Keys: true while a byte waits on the input (end of input is no key).
  virtual bool KeyWaiting() = 0;
  // The next key byte; 0 for an extended key (an escape sequence).
  virtual int ReadKey() = 0;
};

Console& TheConsole();
// Installs a fake (nullptr restores standard input and output). Tests only.
void SetConsole(Console* console);

void Write(std::string_view text);
void WriteLn(std::string_view text = {});
void FlushConsole();

// One line on standard error, "PROGRAM: text", after what the console
// holds: for the notes a program gives beside its own console texts (a file
// passed over), which batch files must not read as its output.
void WriteErrorLine(std::string_view program, std::string_view text);

// Reads one line, cut to capacity; an empty line at end of input.
std::string ReadLn(std::size_t capacity = 255);
// True once a read found the end of input.
bool InputEnded();
// Run-time error 100 at place when input has ended: for prompts that would
// ask again, so a script that runs out of answers never loops.
void StopIfInputEnded(const char* place);
// A one-character answer: the line's first byte, 13 for an empty line, 26 at
// end of input.
int ReadAnswerChar();
// A whole number: optional sign, blanks around; 106 for anything else, 100 at
// end of input.
long ReadWholeNumber(const char* place);
// The answer's first character is y or Y.
bool ReadYes();

}  // namespace dos
