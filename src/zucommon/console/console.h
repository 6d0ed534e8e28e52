#pragma once

#include <chrono>
#include <exception>
#include <future>
#include <iosfwd>
#include <string>
#include <string_view>

#include "zucommon/util/error.h"

// Terminal helpers of the command-line options. They write to std::cout and
// read std::cin, never the logs.
namespace zucommon::console {

/// Prints `text` coloured by the foreground and background names (black, red,
/// green, yellow, blue, fuchsia, ultramarine, white; others mean none), then a
/// newline when `newline` is set.
void ColorPrint(std::string_view text, std::string_view foreground, std::string_view background,
                bool newline);

/// Prints `text` in red with a newline and returns it as an error.
util::Error OutputError(std::string_view text);
/// Prints the error's message in red with a newline and returns the error unchanged.
const std::exception& OutputError(const std::exception& error);

/// Shows "\r<text><frame>" every `interval` until `stop` is ready (a value set
/// or its promise dropped); returns at most one interval after that.
void SpinnerEx(std::chrono::milliseconds interval, std::shared_future<void> stop, std::string_view text);

/// One line of `in` without its line end ("\n" or "\r\n"). A line of 64 KiB or
/// more, and the end of input, read as the empty line.
std::string ReadLine(std::istream& in);

/// The dialogues that encipher and decipher a typed text or a file's content
/// with the string cipher under `string_key`.
void CmdEncrypt(std::string_view string_key);
void CmdDecrypt(std::string_view string_key);

}  // namespace zucommon::console
