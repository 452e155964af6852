// cli/report.h: the one way every zefs command reports trouble.
//
// A message names the tool and the command, then what it is about:
//   zefs CMD: FILE: reason            a file that cannot be read (silenced by -s)
//   zefs CMD: message                 anything else (bad arguments, a failed call)
//   zefs CMD: warning: message        the output was written, but the input had a flaw
// and a bad pattern or template shows where it went wrong:
//   zefs CMD: bad group at offset 4 of the pattern
//     ab(c
//         ^
// Tested through the transcripts in tests/cli/.
#pragma once

#include <string>

#include "zefch.h"

namespace zefs {

// The command the messages name ("grep", "hash", ...); set by main.
void setCommand(const char* name);
const char* command();

// -s: file errors are not shown (they still count for the exit status).
void silenceFileErrors(bool silent);

// How messages name a file: "(standard input)" for "-".
std::string displayName(const std::string& file);

// "zefs CMD: FILE: reason".
void fileError(const std::string& file, const std::string& reason);
// The same with strerror(err) as the reason.
void fileErrno(const std::string& file, int err);

// "zefs CMD: message"; returns 2, the exit status of an error.
int fail(const std::string& message);
// A usage mistake: the message, then "usage: zefs CMD USAGE"; returns 2.
int usageError(const std::string& message, const char* usage);

// "zefs CMD: warning: message".
void warn(const std::string& message);

// A pattern (or template: `what` names it) that did not compile, with the
// offset the library reported and a caret under that byte.
void patternError(const char* what, const std::string& text, ZefStatus status, Zef32s offset);

// A short text for a status of the library.
const char* statusText(ZefStatus status);

}  // namespace zefs
